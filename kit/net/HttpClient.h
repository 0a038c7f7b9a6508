#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/base/Time.h"
#include "kit/base/Value.h"

namespace kit {

enum class HttpMethod { kGet, kPost };

struct HttpHeader {
  std::string name;
  std::string value;  // may be empty: the header is still sent, with no value
  bool operator==(const HttpHeader&) const = default;
};

// One part of a multipart body: a file read at send time, or bytes.
struct HttpPart {
  std::string name;
  std::string filePath;  // a file part when not empty
  Value::Data data;      // the bytes of a data part
  std::string fileName;
  std::string contentType;

  // File name = the path's last component, content type from its extension.
  static HttpPart file(std::string name, std::string path);
  // File name "file", content type "application/octet-stream".
  static HttpPart bytes(std::string name, Value::Data data);
};

struct HttpRequest {
  HttpMethod method = HttpMethod::kGet;
  std::string url;  // complete, query included
  std::vector<HttpHeader> headers;  // sent in this order, after the transport's own
  // POST: the fields of a URL-encoded form body, or the text fields of a
  // multipart body when there are parts.
  std::vector<std::pair<std::string, std::string>> formFields;
  std::vector<HttpPart> parts;
  // When set, the body goes to this file: written to "<path>.part" and renamed
  // over the path only when the whole body arrived with a 2xx status.
  std::string downloadPath;
  // A transfer slower than kHttpLowSpeedBytesPerSecond for this long (real
  // time) fails as timed out, though a byte now and then still arrives; zero:
  // no floor. Whole seconds, rounded up.
  TimeDelta lowSpeedTime{0};
  // A body longer than this fails (kHttpTooLargeError) as soon as it
  // passes the limit; zero: the transport's own limit (64 MB for a body kept
  // in memory, none for a download).
  size_t maxBodyBytes = 0;
  // On a new connection, closed afterwards: the transport then never sends
  // the request a second time on its own (it may, on a reused connection that
  // died under it). For requests that must not be repeated blindly.
  bool freshConnection = false;
};

// The floor on a transfer's speed that lowSpeedTime enforces.
inline constexpr long kHttpLowSpeedBytesPerSecond = 10;

struct HttpResponse {
  // False on a transport failure (no connection, reset, truncated body, a
  // missing upload file, a download with an error status); `error` says why.
  bool succeeded = false;
  std::string error;
  int status = 0;  // the final HTTP status (after redirects); 0 when none arrived
  std::string body;  // empty for downloads
  // The headers of the final response (after redirects), in arrival order.
  std::vector<HttpHeader> headers;

  // The value of the first header named `name` (any case); empty when none.
  std::string header(std::string_view name) const;
};

// A transfer in flight. Destroying the handle cancels the transfer; after
// cancel() neither handler runs. Main thread.
class HttpTransfer {
 public:
  struct State {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> progressPending{false};
    // Set by the transport once the transfer has left it (its outcome posted,
    // or dropped): cancelling it then has nothing left to stop.
    std::atomic<bool> ended{false};
  };
  HttpTransfer(std::shared_ptr<State> state, std::function<void()> abort)
      : state_(std::move(state)), abort_(std::move(abort)) {}
  ~HttpTransfer() { cancel(); }
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  void cancel() {
    if (state_->cancelled.exchange(true)) return;
    if (abort_) abort_();
  }
  bool isCancelled() const { return state_->cancelled; }

 private:
  std::shared_ptr<State> state_;
  std::function<void()> abort_;
};

// The HTTP client: asynchronous transfers whose outcome lands on the main
// loop, and synchronous sends on the calling thread.
class HttpClient {
 public:
  struct Handlers {
    // The outcome, on the main loop.
    std::function<void(HttpResponse)> onFinish;
    // On the main loop when bytes moved (either way) since the last report, so
    // the caller can restart its inactivity time-out. Reports are coalesced.
    std::function<void()> onProgress;
  };

  virtual ~HttpClient() = default;

  // Starts a transfer on the network thread. No retries; the caller owns the
  // time-out (a main-loop timer restarted by onProgress).
  virtual std::unique_ptr<HttpTransfer> start(HttpRequest request, Handlers handlers) = 0;
  // Transfers started and not done yet. Once it reads 0, the outcomes of the
  // finished ones are already posted to the main loop.
  virtual size_t transfersInFlight() const = 0;

  // Sends on the calling thread (not the main thread) and returns the outcome.
  // Fails when no byte moves for `inactivityTimeout` of the installed clock;
  // zero means no time-out. When `cancelled` is given, the send fails with
  // kHttpCancelledError soon (within about a second) after it becomes true.
  virtual HttpResponse send(const HttpRequest& request, TimeDelta inactivityTimeout,
                            const std::atomic<bool>* cancelled = nullptr) = 0;

  // The current AppContext's client: the libcurl one unless another was installed.
  static HttpClient& current();
  // Installs `client` unless the context has one already; returns the installed one.
  static HttpClient& install(std::unique_ptr<HttpClient> client);
};

// The text of a transport failure that ran out of time.
inline constexpr char kHttpTimedOutError[] = "The request timed out";
// The text of a synchronous send ended by its caller.
inline constexpr char kHttpCancelledError[] = "The request was cancelled";
// The text of a transfer whose body passed its maxBodyBytes.
inline constexpr char kHttpTooLargeError[] = "The reply is too large";

// The content type of a file by its extension ("application/octet-stream" when unknown).
std::string contentTypeForPath(const std::string& path);

}  // namespace kit
