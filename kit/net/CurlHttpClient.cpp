#include "kit/net/CurlHttpClient.h"

#include <curl/curl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "kit/base/AppContext.h"
#include "kit/base/Log.h"
#include "kit/base/RunLoop.h"
#include "kit/base/WorkerQueue.h"
#include "kit/net/HttpTransfersOnTheirWay.h"

namespace kit {
namespace {

// Replies are JSON documents; anything bigger than this is not one of ours.
constexpr size_t kMaxBodyBytes = 64 * 1024 * 1024;
// Easy handles kept for reuse by the network thread.
constexpr size_t kIdleEasyHandles = 16;
// How long the network thread stays awake after handing the main loop its last
// outcome. Bounded and only after a hand-off, so an idle app burns nothing.
constexpr std::chrono::microseconds kSpinAfterHandOff{40};

// The host of `url` when it lies under ".invalid", a name that never exists: an
// unconfigured app's placeholder servers live there, and asking the machine's
// resolver (or a proxy) about them would send the name out for nothing.
std::string reservedInvalidHost(const std::string& url) {
  std::string host;
  CURLU* parsed = curl_url();
  char* part = nullptr;
  if (parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
    host = part;
    curl_free(part);
  }
  curl_url_cleanup(parsed);
  std::string name = host;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  if (name.ends_with('.')) name.pop_back();
  return name == "invalid" || name.ends_with(".invalid") ? host : std::string();
}

void initializeCurlOnce() {
  static const bool initialized = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)initialized;
}

std::string withoutLineBreaks(std::string text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
  return text;
}

std::string lastPathComponent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string HttpResponse::header(std::string_view name) const {
  for (const HttpHeader& h : headers) {
    if (h.name.size() == name.size() &&
        std::equal(name.begin(), name.end(), h.name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      return h.value;
    }
  }
  return {};
}

HttpPart HttpPart::file(std::string name, std::string path) {
  HttpPart part;
  part.name = std::move(name);
  part.fileName = lastPathComponent(path);
  part.contentType = contentTypeForPath(path);
  part.filePath = std::move(path);
  return part;
}

HttpPart HttpPart::bytes(std::string name, Value::Data data) {
  HttpPart part;
  part.name = std::move(name);
  part.data = std::move(data);
  part.fileName = "file";
  part.contentType = "application/octet-stream";
  return part;
}

std::string contentTypeForPath(const std::string& path) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"png", "image/png"},   {"gif", "image/gif"},
      {"amr", "audio/amr"},  {"wav", "audio/wav"},   {"caf", "audio/x-caf"}, {"mp3", "audio/mpeg"},
      {"mp4", "video/mp4"},  {"txt", "text/plain"},  {"json", "application/json"},
      {"html", "text/html"}, {"zip", "application/zip"},
  };
  const std::string name = lastPathComponent(path);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) {
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [ext, type] : kTypes) {
      if (extension == ext) return type;
    }
  }
  return "application/octet-stream";
}

HttpClient& HttpClient::current() {
  return AppContext::current().singleton<HttpClient, CurlHttpClient>();
}

HttpClient& HttpClient::install(std::unique_ptr<HttpClient> client) {
  return AppContext::current().setSingleton<HttpClient>(std::move(client));
}

// One transfer: the request, the easy handle and everything libcurl reads from.
struct CurlHttpClient::Job {
  ~Job() {
    if (easy) curl_easy_cleanup(easy);
    if (headerList) curl_slist_free_all(headerList);
    if (mime) curl_mime_free(mime);
    if (file) {
      std::fclose(file);
      std::remove(partPath().c_str());
    }
  }

  // Each transfer writes a part file of its own: a cancelled download to the
  // same path, which removes its part file, never touches a newer one's.
  std::string partPath() const { return request.downloadPath + "." + std::to_string(serial) + ".part"; }

  HttpRequest request;
  Handlers handlers;
  const uint64_t serial = nextSerial.fetch_add(1);
  static inline std::atomic<uint64_t> nextSerial{1};
  std::shared_ptr<HttpTransfer::State> state = std::make_shared<HttpTransfer::State>();
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  curl_mime* mime = nullptr;
  std::string formBody;
  std::string body;
  std::vector<HttpHeader> headers;
  FILE* file = nullptr;
  size_t received = 0;  // body bytes so far
  bool tooLarge = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::string setupError;
  // Progress: the bytes seen last, and (synchronous sends) the time-out.
  curl_off_t lastBytes = 0;
  bool async = true;
  TimeDelta inactivityTimeout{0};
  TimeTicks lastActivity;
  bool timedOut = false;
  bool movedSinceReport = false;  // asynchronous transfers
  const std::atomic<bool>* callerCancelled = nullptr;  // synchronous sends
  bool cancelledByCaller = false;
  // Listed from the start until the outcome is posted or the transfer dropped.
  HttpTransferOnItsWay onItsWay;

  static int connected(void* user, char* /*serverIp*/, char* /*localIp*/, int serverPort, int localPort) {
    static_cast<Job*>(user)->onItsWay.connected(localPort, serverPort);
    return CURL_PREREQFUNC_OK;
  }

  static size_t write(char* data, size_t size, size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    const size_t bytes = size * count;
    const size_t limit = job->request.maxBodyBytes > 0 ? job->request.maxBodyBytes
                         : job->file                  ? SIZE_MAX
                                                      : kMaxBodyBytes;
    if (bytes > limit - std::min(limit, job->received)) {
      job->tooLarge = true;
      return 0;
    }
    job->received += bytes;
    if (job->file) return std::fwrite(data, 1, bytes, job->file);
    job->body.append(data, bytes);
    return bytes;
  }

  static size_t header(char* data, size_t size, size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    const size_t bytes = size * count;
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // Each response (a redirect's, an interim 100's) starts with its status
    // line; only the last one's headers are the reply's.
    if (line.starts_with("HTTP/")) {
      job->headers.clear();
      return bytes;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return bytes;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    // A reply's headers are small; a flood of them is not kept.
    if (job->headers.size() < 100) job->headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
    return bytes;
  }

  static int progress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto* job = static_cast<Job*>(user);
    if (job->state->cancelled) return 1;
    const curl_off_t bytes = downloaded + uploaded;
    const bool moved = bytes != job->lastBytes;
    job->lastBytes = bytes;
    if (!job->async) {
      // libcurl calls in about once a second even while nothing moves.
      if (job->callerCancelled && *job->callerCancelled) {
        job->cancelledByCaller = true;
        return 1;
      }
      const TimeTicks now = TimeTicks::now();
      if (moved) job->lastActivity = now;
      if (job->inactivityTimeout.count() > 0 && now - job->lastActivity >= job->inactivityTimeout) {
        job->timedOut = true;
        return 1;
      }
      return 0;
    }
    // Reported after the turn of the network thread, and only for a transfer
    // still running then: a reply that arrives whole in one turn costs the
    // main loop one wake-up (its outcome), not two.
    if (moved) job->movedSinceReport = true;
    return 0;
  }

  // Posts a progress report when bytes moved since the last one and none is
  // waiting on the main loop yet.
  void reportProgress() {
    if (!movedSinceReport) return;
    movedSinceReport = false;
    if (!handlers.onProgress || state->progressPending.exchange(true)) return;
    RunLoop::postToMainFromAnyThread([state = state, onProgress = handlers.onProgress] {
      state->progressPending = false;
      if (!state->cancelled) onProgress();
    });
  }

  // The outcome once libcurl is done with the transfer.
  HttpResponse finish(CURLcode code) {
    HttpResponse response;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    if (!setupError.empty()) {
      response.error = setupError;
    } else if (cancelledByCaller) {
      response.error = kHttpCancelledError;
    } else if (timedOut || code == CURLE_OPERATION_TIMEDOUT) {
      // The inactivity time-out, or the floor on the speed.
      response.error = kHttpTimedOutError;
    } else if (tooLarge) {
      response.error = kHttpTooLargeError;
    } else if (code != CURLE_OK) {
      response.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    } else if (file && (status < 200 || status > 299)) {
      response.error = "HTTP " + std::to_string(status);
    }
    if (file) {
      const bool closed = std::fclose(file) == 0;
      file = nullptr;
      if (response.error.empty() && !closed) response.error = "The file could not be written";
      if (response.error.empty() && std::rename(partPath().c_str(), request.downloadPath.c_str()) != 0) {
        response.error = "The file could not be written";
      }
      if (!response.error.empty()) std::remove(partPath().c_str());
    }
    response.succeeded = response.error.empty();
    if (response.succeeded) {
      response.body = std::move(body);
      response.headers = std::move(headers);
    }
    return response;
  }
};

std::vector<std::string> CurlHttpClient::headerLines(const std::vector<HttpHeader>& headers) {
  std::vector<std::string> lines;
  lines.reserve(headers.size());
  for (const HttpHeader& header : headers) {
    const std::string name = withoutLineBreaks(header.name);
    const std::string value = withoutLineBreaks(header.value);
    if (name.empty() || name.find(':') != std::string::npos || name.find(';') != std::string::npos) continue;
    lines.push_back(value.empty() ? name + ";" : name + ": " + value);
  }
  return lines;
}

void CurlHttpClient::setHeaderObserverForTesting(std::function<void(const std::vector<std::string>&)> observer) {
  std::lock_guard lock(mutex_);
  headerObserver_ = std::move(observer);
}

void CurlHttpClient::configure(Job& job, void* reusedEasy) {
  CURL* easy = job.easy = reusedEasy ? static_cast<CURL*>(reusedEasy) : curl_easy_init();
  const HttpRequest& request = job.request;
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  if (const std::string host = reservedInvalidHost(request.url); !host.empty()) {
    job.setupError = "Could not resolve host: " + host + " (a reserved name, never looked up)";
  }
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job.errorBuffer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Job::write);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &job);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Job::header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &job);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Job::progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &job);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &job);
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Job::connected);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, &job);
  // libcurl sends a request again by itself when a reused connection turns
  // out dead, even after the server may have read it; a request whose repeats
  // the caller decides goes on a connection of its own, never reused.
  const long fresh = request.freshConnection ? 1L : 0L;
  curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, fresh);
  curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, fresh);
  if (request.lowSpeedTime.count() > 0) {
    // A reply that trickles in a byte now and then would otherwise restart
    // the caller's inactivity time-out for ever.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(request.lowSpeedTime).count();
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, kHttpLowSpeedBytesPerSecond);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(seconds));
  }

  std::vector<std::string> lines = headerLines(request.headers);
  {
    std::lock_guard lock(mutex_);
    if (headerObserver_) headerObserver_(lines);
  }
  // No "Expect: 100-continue" round trip before uploads.
  lines.push_back("Expect:");
  for (const std::string& line : lines) job.headerList = curl_slist_append(job.headerList, line.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, job.headerList);

  if (request.method == HttpMethod::kPost) {
    if (!request.parts.empty()) {
      job.mime = curl_mime_init(easy);
      for (const auto& [name, value] : request.formFields) {
        curl_mimepart* part = curl_mime_addpart(job.mime);
        curl_mime_name(part, name.c_str());
        curl_mime_data(part, value.data(), value.size());
      }
      for (const HttpPart& source : request.parts) {
        curl_mimepart* part = curl_mime_addpart(job.mime);
        curl_mime_name(part, source.name.c_str());
        if (!source.filePath.empty()) {
          const CURLcode code = curl_mime_filedata(part, source.filePath.c_str());
          if (code != CURLE_OK && job.setupError.empty()) job.setupError = curl_easy_strerror(code);
        } else {
          curl_mime_data(part, reinterpret_cast<const char*>(source.data.data()), source.data.size());
        }
        curl_mime_filename(part, source.fileName.c_str());
        curl_mime_type(part, source.contentType.c_str());
      }
      curl_easy_setopt(easy, CURLOPT_MIMEPOST, job.mime);
    } else {
      for (const auto& [name, value] : request.formFields) {
        char* encodedName = curl_easy_escape(easy, name.data(), static_cast<int>(name.size()));
        char* encodedValue = curl_easy_escape(easy, value.data(), static_cast<int>(value.size()));
        if (!job.formBody.empty()) job.formBody += '&';
        job.formBody += encodedName ? encodedName : "";
        job.formBody += '=';
        job.formBody += encodedValue ? encodedValue : "";
        curl_free(encodedName);
        curl_free(encodedValue);
      }
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(job.formBody.size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, job.formBody.c_str());
    }
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }

  if (!request.downloadPath.empty() && job.setupError.empty()) {
    job.file = std::fopen(job.partPath().c_str(), "wb");
    if (!job.file) job.setupError = "The file could not be written";
  }
}

// Wakes the network thread: an eventfd in the set its poll waits on. A write
// costs one system call and writes before the thread reads coalesce; libcurl's
// own wake-up (a socket pair, drained read by read) cost several. Handles may
// outlive the client, so the descriptor closes with the last of them.
struct CurlHttpClient::Waker {
  Waker() : fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~Waker() {
    if (fd >= 0) close(fd);
  }
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;

  void wakeUp() {
    pending.store(true);
    // A thread spinning for work sees the mark; no system call, no switch.
    if (spinning.load()) return;
    if (fd >= 0) {
      const uint64_t one = 1;
      // A full counter (never in practice) still wakes the poll.
      [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
      return;
    }
    std::lock_guard lock(mutex);
    if (multi) curl_multi_wakeup(multi);
  }
  // After the poll saw the descriptor readable.
  void drain() {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t taken = read(fd, &count, sizeof count);
  }

  // Waits a short while for a wake without sleeping: right after an outcome
  // is handed to the main loop, the caller's next request usually follows
  // within microseconds, and catching it here saves the thread a sleep and a
  // wake-up. Returns true when a wake arrived.
  bool spinFor(std::chrono::microseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    spinning.store(true);
    while (!pending.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until) {
      // Gives way to any thread waiting for this core: on a busy machine
      // that is often the main loop about to send what this waits for.
      std::this_thread::yield();
    }
    // Paired with wakeUp(): either it sees the spin over and writes the
    // descriptor, or this sees its mark.
    spinning.store(false);
    return pending.load();
  }

  const int fd;
  // Set by every wake, cleared by the network thread as it starts a turn.
  std::atomic<bool> pending{false};
  std::atomic<bool> spinning{false};
  // Without an eventfd (no descriptors left), libcurl's wake-up serves.
  std::mutex mutex;
  CURLM* multi = nullptr;
};

CurlHttpClient::CurlHttpClient() : waker_(std::make_shared<Waker>()) {
  initializeCurlOnce();
  multi_ = curl_multi_init();
  if (waker_->fd < 0) KIT_LOG(kWarning) << "http: no eventfd for the network thread; libcurl's wake-up serves";
  waker_->multi = static_cast<CURLM*>(multi_);
  thread_ = std::thread(&CurlHttpClient::run, this);
}

CurlHttpClient::~CurlHttpClient() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  waker_->wakeUp();
  thread_.join();
  {
    std::lock_guard lock(waker_->mutex);
    waker_->multi = nullptr;
  }
  // What was still in flight is dropped without an outcome (its jobs leave
  // the list of transfers on their way as they are destroyed).
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

std::unique_ptr<HttpTransfer> CurlHttpClient::start(HttpRequest request, Handlers handlers) {
  auto job = std::make_unique<Job>();
  job->request = std::move(request);
  job->handlers = std::move(handlers);
  std::shared_ptr<HttpTransfer::State> state = job->state;
  job->onItsWay = HttpTransferOnItsWay(job->request.url);
  ++inFlight_;
  {
    std::lock_guard lock(mutex_);
    incoming_.push_back(std::move(job));
  }
  waker_->wakeUp();
  // The network thread notices the mark at its next turn and drops the
  // transfer. One that has left it (every request whose owner lets go after
  // its outcome) needs no turn: waking the thread for it would cost as much
  // as the transfer's own hand-off. Safe: the transfer holds the state.
  return std::make_unique<HttpTransfer>(state, [waker = waker_, ended = &state->ended] {
    if (!*ended) waker->wakeUp();
  });
}

namespace {

// Runs a synchronous send's transfer to its end on the calling thread, on a
// multi handle of its own rather than curl_easy_perform(), so that its wait
// can be woken: on a worker queue, the queue's destruction (the app's end
// joins it) ends the send as cancelled at once, not at its reply, its
// time-out or libcurl's next progress call up to a second later.
CURLcode performOnThisThread(CurlHttpClient::Job& job) {
  CURLM* multi = curl_multi_init();
  if (!multi) return CURLE_OUT_OF_MEMORY;
  CURLcode code = CURLE_OK;
  if (const CURLMcode added = curl_multi_add_handle(multi, job.easy); added != CURLM_OK) {
    job.setupError = curl_multi_strerror(added);
  } else {
    // Gone at the end of this block, before the multi handle it wakes.
    WorkerQueue::CancelWake wake;
    WorkerQueue::wakeWhenCancelled(wake, [multi] { curl_multi_wakeup(multi); });
    for (;;) {
      int running = 0;
      curl_multi_perform(multi, &running);
      int queued = 0;
      const CURLMsg* message = curl_multi_info_read(multi, &queued);
      if (message && message->msg == CURLMSG_DONE) {
        code = message->data.result;
        break;
      }
      if (WorkerQueue::isCancelled()) {
        job.cancelledByCaller = true;
        code = CURLE_ABORTED_BY_CALLBACK;
        break;
      }
      // The progress callback runs at least once a second meanwhile: the
      // caller's cancel and the inactivity time-out are seen there.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    curl_multi_remove_handle(multi, job.easy);
  }
  curl_multi_cleanup(multi);
  return code;
}

}  // namespace

HttpResponse CurlHttpClient::send(const HttpRequest& request, TimeDelta inactivityTimeout,
                                  const std::atomic<bool>* cancelled) {
  Job job;
  job.request = request;
  job.async = false;
  job.inactivityTimeout = inactivityTimeout;
  job.callerCancelled = cancelled;
  job.lastActivity = TimeTicks::now();
  job.onItsWay = HttpTransferOnItsWay(request.url);
  configure(job, nullptr);
  const CURLcode code = job.setupError.empty() ? performOnThisThread(job) : CURLE_OK;
  HttpResponse response = job.finish(code);
  job.onItsWay.arrived();
  return response;
}

void CurlHttpClient::transferLeft(Job& job) {
  job.onItsWay.arrived();
  if (--inFlight_ == 0) RunLoop::postToMainFromAnyThread([] {});
}

void CurlHttpClient::run() {
  auto* multi = static_cast<CURLM*>(multi_);
  std::vector<std::unique_ptr<Job>> active;
  // Easy handles of finished transfers, reset for the next: making one anew
  // costs more than the transfer's own work on a fast link.
  std::vector<CURL*> idle;
  auto retire = [multi, &idle](Job& job) {
    curl_multi_remove_handle(multi, job.easy);
    if (idle.size() < kIdleEasyHandles) {
      curl_easy_reset(job.easy);
      idle.push_back(job.easy);
      job.easy = nullptr;
    }
  };
  auto deliver = [](Job& job, HttpResponse response) {
    job.state->ended = true;
    RunLoop::postToMainFromAnyThread(
        [state = job.state, onFinish = std::move(job.handlers.onFinish), response = std::move(response)]() mutable {
          if (!state->cancelled && onFinish) onFinish(std::move(response));
        });
  };
  for (;;) {
    waker_->pending.store(false);
    std::vector<std::unique_ptr<Job>> arrived;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      arrived.swap(incoming_);
    }
    // A transfer counts as in flight until its outcome is posted (or it is dropped).
    for (std::unique_ptr<Job>& job : arrived) {
      if (job->state->cancelled) {
        transferLeft(*job);
        continue;
      }
      CURL* reused = nullptr;
      if (!idle.empty()) {
        reused = idle.back();
        idle.pop_back();
      }
      configure(*job, reused);
      if (!job->setupError.empty()) {
        deliver(*job, job->finish(CURLE_OK));
        transferLeft(*job);
        continue;
      }
      curl_multi_add_handle(multi, job->easy);
      active.push_back(std::move(job));
    }
    // Cancelled transfers leave at once; their part files go with them.
    std::erase_if(active, [this, &retire](const std::unique_ptr<Job>& job) {
      if (!job->state->cancelled) return false;
      retire(*job);
      transferLeft(*job);
      return true;
    });

    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    bool handedOff = false;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      Job* done = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &done);
      const CURLcode code = message->data.result;
      auto it = std::find_if(active.begin(), active.end(), [done](const auto& job) { return job.get() == done; });
      if (it == active.end()) {
        curl_multi_remove_handle(multi, message->easy_handle);
        continue;
      }
      deliver(**it, (*it)->finish(code));
      handedOff = true;
      retire(**it);
      transferLeft(**it);
      active.erase(it);
    }
    for (const std::unique_ptr<Job>& job : active) job->reportProgress();
    if (handedOff && active.empty() && waker_->spinFor(kSpinAfterHandOff)) continue;
    curl_waitfd wake{waker_->fd, CURL_WAIT_POLLIN, 0};
    const bool ownWake = waker_->fd >= 0;
    curl_multi_poll(multi, ownWake ? &wake : nullptr, ownWake ? 1 : 0, 1000, nullptr);
    if (ownWake && wake.revents != 0) waker_->drain();
  }
  for (std::unique_ptr<Job>& job : active) curl_multi_remove_handle(multi, job->easy);
  for (CURL* easy : idle) curl_easy_cleanup(easy);
}

}  // namespace kit
