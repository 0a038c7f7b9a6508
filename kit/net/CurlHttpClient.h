#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/net/HttpClient.h"

namespace kit {

// HttpClient on libcurl: one network thread drives every asynchronous
// transfer through a multi handle (connections are reused); synchronous sends
// run an easy handle on the calling thread. Redirects are followed (http and
// https only, at most 5). Destroying the client aborts what is in flight
// without calling back.
class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient();
  ~CurlHttpClient() override;

  std::unique_ptr<HttpTransfer> start(HttpRequest request, Handlers handlers) override;
  size_t transfersInFlight() const override { return inFlight_; }
  HttpResponse send(const HttpRequest& request, TimeDelta inactivityTimeout,
                    const std::atomic<bool>* cancelled = nullptr) override;

  // The header lines handed to libcurl for `headers`, in order: "Name: value",
  // or "Name;" for an empty value (libcurl drops "Name:" without a value).
  // Line breaks are removed, so outside text cannot add headers.
  static std::vector<std::string> headerLines(const std::vector<HttpHeader>& headers);

  // Called with the header lines of every request as they are handed to
  // libcurl, on the thread that configures the transfer.
  void setHeaderObserverForTesting(std::function<void(const std::vector<std::string>&)> observer);

  struct Job;
  struct Waker;

 private:
  void run();
  // Sets up the transfer on `reusedEasy` (a reset handle) or a new easy handle.
  void configure(Job& job, void* reusedEasy);
  // Counts a transfer out and takes it off the list of transfers on their
  // way; the last one wakes the main loop, so that a wait there for "nothing
  // in flight" sees the count drop (a dropped transfer posts nothing else,
  // and a delivered one posts just before it leaves).
  void transferLeft(Job& job);

  void* multi_ = nullptr;
  std::shared_ptr<Waker> waker_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Job>> incoming_;
  bool stopping_ = false;
  std::atomic<size_t> inFlight_{0};
  std::function<void(const std::vector<std::string>&)> headerObserver_;
  std::thread thread_;
};

}  // namespace kit
