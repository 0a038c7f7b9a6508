#include "testsupport/PXFakeAppServer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <strings.h>

#include "kit/base/Json.h"
#include "kit/base/RunLoop.h"
#include "kit/net/testing/HeldRequest.h"

namespace {

std::vector<std::pair<std::string, std::string>> decodePairs(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    if (!item.empty()) {
      const size_t equals = item.find('=');
      const std::string name = item.substr(0, equals);
      const std::string value = equals == std::string::npos ? "" : item.substr(equals + 1);
      pairs.emplace_back(httplib::detail::decode_url(name, true), httplib::detail::decode_url(value, true));
    }
    start = end + 1;
  }
  return pairs;
}

uint16_t portOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return 0;
}

// The server library does not hand its sockets to handlers: find this
// server's connections among the process's descriptors (by local port, and by
// the client's port when one is given).
template <typename F>
void forEachConnection(int localPort, int remotePort, F f) {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    const int fd = std::atoi(entry->d_name);
    if (fd <= 2 || fd == dirfd(dir)) continue;
    sockaddr_storage local{}, peer{};
    socklen_t localSize = sizeof(local), peerSize = sizeof(peer);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;
    if (portOf(local) != localPort || (remotePort >= 0 && portOf(peer) != remotePort)) continue;
    f(fd);
  }
  closedir(dir);
}

// Makes the connection's close send a reset, and swaps its descriptor for
// /dev/null so the library's later writes and its own close go nowhere.
void resetConnection(int localPort, int remotePort) {
  forEachConnection(localPort, remotePort, [](int fd) {
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull >= 0) {
      dup2(devNull, fd);
      close(devNull);
    }
  });
}

// Whether the client of the connection between the two ports has closed it
// (or reset it, or it is no longer there).
bool clientGone(int localPort, int remotePort) {
  bool found = false, gone = false;
  forEachConnection(localPort, remotePort, [&](int fd) {
    found = true;
    char byte = 0;
    const ssize_t peeked = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) gone = true;
  });
  return !found || gone;
}

// The server library listens with a backlog of 5: a client opening more
// connections at once (an app sending its loads together) would lose the
// others' handshakes and retry them a second later. Widened on the listening
// socket of `localPort`.
void widenListenBacklog(int localPort) {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    const int fd = std::atoi(entry->d_name);
    if (fd <= 2 || fd == dirfd(dir)) continue;
    sockaddr_storage local{};
    socklen_t localSize = sizeof(local);
    int listening = 0;
    socklen_t flagSize = sizeof(listening);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 || portOf(local) != localPort) continue;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flagSize) != 0 || !listening) continue;
    listen(fd, SOMAXCONN);
  }
  closedir(dir);
}

}  // namespace

PXFakeAppServer::Reply PXFakeAppServer::Reply::json(std::string body, int status) {
  Reply reply;
  reply.body = std::move(body);
  reply.status = status;
  return reply;
}

PXFakeAppServer::Reply PXFakeAppServer::Reply::envelope(int error, std::string message, kit::Value data) {
  kit::Value envelope;
  envelope.set("error", error);
  envelope.set("message", std::move(message));
  if (!data.isNull()) envelope.set("data", std::move(data));
  return json(kit::Json::write(envelope));
}

PXFakeAppServer::Reply PXFakeAppServer::Reply::raw(std::string body, std::string contentType, int status) {
  Reply reply = json(std::move(body), status);
  reply.contentType = std::move(contentType);
  return reply;
}

PXFakeAppServer::Reply PXFakeAppServer::Reply::reset() {
  Reply reply;
  reply.outcome = Outcome::kReset;
  return reply;
}

PXFakeAppServer::Reply PXFakeAppServer::Reply::truncated(std::string body) {
  Reply reply = json(std::move(body));
  reply.outcome = Outcome::kTruncated;
  return reply;
}

PXFakeAppServer::Reply PXFakeAppServer::Reply::trickle(std::string body, std::chrono::milliseconds interval) {
  Reply reply = json(std::move(body));
  reply.outcome = Outcome::kTrickle;
  reply.interval = interval;
  return reply;
}

bool PXFakeAppServer::Request::hasHeader(const std::string& name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return strcasecmp(h.first.c_str(), name.c_str()) == 0; });
}

std::string PXFakeAppServer::Request::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return std::string();
}

namespace {

std::string valueOf(const std::vector<std::pair<std::string, std::string>>& pairs,
                    const std::string& name) {
  for (const auto& [key, value] : pairs) {
    if (key == name) return value;
  }
  return std::string();
}

}  // namespace

std::string PXFakeAppServer::Request::formValue(const std::string& name) const {
  return valueOf(form, name);
}

std::string PXFakeAppServer::Request::queryValue(const std::string& name) const {
  return valueOf(queryParams, name);
}

std::string PXFakeAppServer::Request::value(const std::string& name) const {
  std::string value = queryValue(name);
  return value.empty() ? formValue(name) : value;
}

const PXFakeAppServer::Part* PXFakeAppServer::Request::part(const std::string& name) const {
  for (const Part& p : parts) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

PXFakeAppServer::PXFakeAppServer(int port) : server_(std::make_unique<httplib::Server>()) {
  auto handler = [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  server_->set_keep_alive_timeout(2);
  // Stalled requests hold a thread each; a map's tiles stall several at once.
  server_->new_task_queue = [] { return new httplib::ThreadPool(16); };
  // Headers and body leave in separate writes: without this each reply waits for a delayed acknowledgement.
  server_->set_tcp_nodelay(true);
  port_ = port == 0 ? server_->bind_to_any_port("127.0.0.1") : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (port_ > 0) {
    widenListenBacklog(port_);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
  }
}

PXFakeAppServer::~PXFakeAppServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  released_.notify_all();
  if (thread_.joinable()) {
    // stop() may come before the listening loop runs; wait until it does.
    while (!server_->is_running()) std::this_thread::yield();
    // Idle kept-alive connections would hold the library's threads until
    // their time-out; ending them lets the server stop at once.
    forEachConnection(port_, -1, [](int fd) { shutdown(fd, SHUT_RDWR); });
    server_->stop();
    thread_.join();
  }
}

std::string PXFakeAppServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

void PXFakeAppServer::reply(const std::string& path, Reply reply) {
  std::lock_guard lock(mutex_);
  responders_.erase(path);
  standing_[path] = std::move(reply);
}

void PXFakeAppServer::setAnswerLogger(AnswerLogger logger) {
  std::lock_guard lock(loggerMutex_);
  logger_ = std::move(logger);
}

void PXFakeAppServer::replyBy(const std::string& path, Responder responder) {
  std::lock_guard lock(mutex_);
  responders_[path] = std::move(responder);
}

void PXFakeAppServer::reply(const std::string& path, std::string jsonBody, int status) {
  reply(path, Reply::json(std::move(jsonBody), status));
}

void PXFakeAppServer::replyOnce(const std::string& path, Reply reply) {
  std::lock_guard lock(mutex_);
  queued_[path].push_back(std::move(reply));
}

void PXFakeAppServer::stall(const std::string& path) {
  std::lock_guard lock(mutex_);
  stalled_[path] = true;
}

void PXFakeAppServer::stallAll() {
  std::lock_guard lock(mutex_);
  stalledAll_ = true;
}

void PXFakeAppServer::releaseAll() {
  std::unique_lock lock(mutex_);
  stalledAll_ = false;
  letGoOfReleased(lock);
}

void PXFakeAppServer::letGoOfReleased(std::unique_lock<std::mutex>& lock) {
  // The requests let go of stop counting as held before this returns: a test
  // that releases and then moves virtual time must find them on their way
  // (and wait for their answers), not still held.
  const uint64_t epoch = ++releaseEpoch_;
  released_.notify_all();
  holdersCaughtUp_.wait_for(lock, std::chrono::seconds(10), [&] {
    return std::all_of(holderEpochs_.begin(), holderEpochs_.end(),
                       [epoch](const auto& holder) { return holder.second >= epoch; });
  });
}

void PXFakeAppServer::holdWhile(std::unique_lock<std::mutex>& lock, const Client& client,
                                const std::function<bool()>& holding) {
  if (!holding()) return;
  std::optional<kit::testing::HeldRequest> held(std::in_place, client.remotePort, client.localPort);
  ++held_;
  const uint64_t holder = nextHolder_++;
  // Wake a test waiting in env.runUntil() for this request, or for it to be held.
  if (wakesOnArrival_) kit::RunLoop::postToMainFromAnyThread([] {});
  while (true) {
    const uint64_t epoch = releaseEpoch_;
    if (!holding()) break;
    // Still held after the latest release: tell a releasing test it may go on.
    holderEpochs_[holder] = epoch;
    holdersCaughtUp_.notify_all();
    released_.wait_for(lock, std::chrono::milliseconds(20));
    if (!held || !holding()) continue;
    // A client that gave up (its time-out, its screen gone) has closed the
    // connection: the request is no longer one a transfer waits for, so it
    // must not stand in for another that is on its way.
    lock.unlock();
    const bool gone = clientGone(client.localPort, client.remotePort);
    lock.lock();
    if (gone) {
      held.reset();
      --held_;
      if (wakesOnArrival_) kit::RunLoop::postToMainFromAnyThread([] {});
    }
  }
  if (held) {
    held.reset();
    --held_;
  }
  holderEpochs_.erase(holder);
  holdersCaughtUp_.notify_all();
}

size_t PXFakeAppServer::heldRequests() const {
  std::lock_guard lock(mutex_);
  return held_;
}

void PXFakeAppServer::replyUnder(const std::string& prefix, Responder responder) {
  std::lock_guard lock(mutex_);
  prefixResponders_[prefix] = std::move(responder);
}

void PXFakeAppServer::release(const std::string& path) {
  std::unique_lock lock(mutex_);
  stalled_[path] = false;
  letGoOfReleased(lock);
}

std::vector<PXFakeAppServer::Request> PXFakeAppServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<PXFakeAppServer::Request> PXFakeAppServer::requestsTo(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::vector<Request> matching;
  std::copy_if(requests_.begin(), requests_.end(), std::back_inserter(matching),
               [&](const Request& r) { return r.path == path; });
  return matching;
}

size_t PXFakeAppServer::requestCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return std::count_if(requests_.begin(), requests_.end(), [&](const Request& r) { return r.path == path; });
}

PXFakeAppServer::Request PXFakeAppServer::lastRequest(const std::string& path) const {
  std::lock_guard lock(mutex_);
  for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
    if (it->path == path) return *it;
  }
  return Request();
}

void PXFakeAppServer::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

std::vector<PXFakeAppServer::Request> PXFakeAppServer::takeRequests() {
  std::lock_guard lock(mutex_);
  return std::exchange(requests_, {});
}

PXFakeAppServer::Reply PXFakeAppServer::nextReply(const Request& request) {
  const std::string& path = request.path;
  auto queued = queued_.find(path);
  if (queued != queued_.end() && !queued->second.empty()) {
    Reply reply = std::move(queued->second.front());
    queued->second.pop_front();
    return reply;
  }
  auto responder = responders_.find(path);
  if (responder != responders_.end()) return responder->second(request);
  auto standing = standing_.find(path);
  if (standing != standing_.end()) return standing->second;
  for (const auto& [prefix, under] : prefixResponders_) {
    if (path.starts_with(prefix)) return under(request);
  }
  return Reply::raw("no reply scripted for " + path, "text/plain", 404);
}

void PXFakeAppServer::handle(const httplib::Request& request, httplib::Response& response) {
  Request recorded;
  recorded.method = request.method;
  const std::string& target = request.target;
  const size_t mark = target.find('?');
  recorded.path = httplib::detail::decode_url(target.substr(0, mark), false);
  if (!recorded.path.empty() && recorded.path.front() == '/') recorded.path.erase(0, 1);
  if (mark != std::string::npos) {
    recorded.hasQueryMark = true;
    recorded.query = target.substr(mark + 1);
    recorded.queryParams = decodePairs(recorded.query);
  }
  for (const auto& [name, value] : request.headers) {
    // The library adds the connection's addresses as headers of its own.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
    recorded.headers.emplace_back(name, value);
  }
  if (request.is_multipart_form_data()) {
    for (const auto& [name, file] : request.files) {
      if (file.filename.empty()) {
        recorded.form.emplace_back(file.name, file.content);
      } else {
        recorded.parts.push_back(Part{file.name, file.filename, file.content_type, file.content});
      }
    }
  } else {
    recorded.body = request.body;
    if (request.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded")) {
      recorded.form = decodePairs(request.body);
    }
  }

  Reply reply;
  {
    std::unique_lock lock(mutex_);
    const std::string path = recorded.path;
    requests_.push_back(recorded);
    const Client client{request.local_port, request.remote_port};
    if (stalled_[path] || stalledAll_) {
      holdWhile(lock, client, [&] { return !stopping_ && (stalled_[path] || stalledAll_); });
    } else if (wakesOnArrival_) {
      // Wake a test waiting in env.runUntil() for this request.
      kit::RunLoop::postToMainFromAnyThread([] {});
    }
    reply = nextReply(recorded);
    if (reply.delay.count() > 0) {
      const auto until = std::chrono::steady_clock::now() + reply.delay;
      holdWhile(lock, client, [&] { return !stopping_ && std::chrono::steady_clock::now() < until; });
    }
  }
  {
    std::lock_guard lock(loggerMutex_);
    if (logger_) logger_(recorded, reply);
  }

  switch (reply.outcome) {
    case Outcome::kReset:
      resetConnection(request.local_port, request.remote_port);
      response.status = 500;
      return;
    case Outcome::kTruncated: {
      const size_t length = reply.body.size();
      response.status = reply.status;
      response.set_content_provider(
          length, reply.contentType, [body = reply.body](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset == 0 && body.size() > 1) sink.write(body.data(), body.size() / 2);
            return false;
          });
      return;
    }
    case Outcome::kTrickle: {
      response.status = reply.status;
      // Ends early, unanswered, when the server stops.
      response.set_content_provider(
          reply.body.size(), reply.contentType,
          [this, body = reply.body, interval = reply.interval, client = Client{request.local_port, request.remote_port}](
              size_t offset, size_t, httplib::DataSink& sink) {
            {
              std::unique_lock lock(mutex_);
              ++held_;
              const kit::testing::HeldRequest held(client.remotePort, client.localPort);
              kit::RunLoop::postToMainFromAnyThread([] {});
              const bool stopping = released_.wait_for(lock, interval, [&] { return stopping_; });
              --held_;
              if (stopping) return false;
            }
            return sink.write(body.data() + offset, 1);
          });
      return;
    }
    case Outcome::kAnswer:
      response.status = reply.status;
      for (const auto& [name, value] : reply.headers) response.set_header(name, value);
      response.set_content(reply.body, reply.contentType);
      return;
  }
}
