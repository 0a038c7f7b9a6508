#pragma once

#include <atomic>
#include <memory>

#include "kit/base/Time.h"
#include "kit/net/HttpClient.h"

namespace kit::testing {

// An HTTP client that hands every transfer to another one and counts the
// progress reports that reach the main loop. A test of a server that
// trickles its answer moves virtual time only after the latest byte has been
// seen there, so a time-out that bytes would restart is restarted every time.
//
//   ProgressCountingHttpClient http(realClient);
//   ... start a transfer through `http`, then per step:
//   const int seen = http.progressReports();
//   env.runUntil([&] { return http.progressReports() > seen; });
//   env.fastForwardBy(1s);
class ProgressCountingHttpClient final : public HttpClient {
 public:
  explicit ProgressCountingHttpClient(HttpClient& inner) : inner_(inner) {}

  // HttpClient:
  std::unique_ptr<HttpTransfer> start(HttpRequest request, Handlers handlers) override;
  size_t transfersInFlight() const override { return inner_.transfersInFlight(); }
  HttpResponse send(const HttpRequest& request, TimeDelta inactivityTimeout,
                    const std::atomic<bool>* cancelled = nullptr) override {
    return inner_.send(request, inactivityTimeout, cancelled);
  }

  // Reports handed on so far, of every transfer. Main thread.
  int progressReports() const { return *reports_; }

 private:
  HttpClient& inner_;
  std::shared_ptr<int> reports_ = std::make_shared<int>(0);
};

}  // namespace kit::testing
