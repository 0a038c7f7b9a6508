#include "kit/linux/LinuxPushService.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>

#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"

namespace kit {
namespace {

constexpr int kClientTimeoutSeconds = 5;
// Connections served at once; more wait to be accepted.
constexpr size_t kMaxClients = 16;

std::optional<sockaddr_un> addressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

void setTimeouts(int fd) {
  timeval timeout{kClientTimeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Reads until the peer stops writing; nullopt on an error or beyond `limit` bytes.
std::optional<std::string> readAll(int fd, size_t limit) {
  std::string data;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return data;
    data.append(buffer, static_cast<size_t>(n));
    if (data.size() > limit) return std::nullopt;
  }
}

std::string hex(const std::vector<uint8_t>& bytes, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  for (uint8_t byte : bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

// What the token file holds: 32 bytes as hex digits.
bool isHexToken(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

}  // namespace

struct LinuxPushService::Client {
  int fd = -1;
  std::string text;
  std::chrono::steady_clock::time_point deadline;
};

LinuxPushService::LinuxPushService(std::string homePath) : home_(std::move(homePath)) {
  weakSelf_ = weakFactory_.weakPtr();
  // Safe: the token is a member; destroying the service ends the observation.
  terminateObservation_ = NotificationCenter::defaultCenter().addObserver(
      ApplicationNotification::kWillTerminate, [this](const Notification&) { willTerminate(); });
  listen();
}

LinuxPushService::~LinuxPushService() {
  if (listener_.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wakeFd_, &one, sizeof one);
    listener_.join();
  }
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(socketPath(home_).c_str());
  }
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

std::string LinuxPushService::socketPath(const std::string& homePath) { return homePath + "/tmp/push.sock"; }

std::string LinuxPushService::tokenPath(const std::string& homePath) {
  return homePath + "/Library/Preferences/push-token";
}

void LinuxPushService::listen() {
  const std::string path = socketPath(home_);
  std::optional<sockaddr_un> address = addressOf(path);
  if (!address) {
    KIT_LOG(kWarning) << "push: the home folder's path is too long for a local socket; no payloads can arrive";
    return;
  }
  makeDirectories(home_ + "/tmp");
  // A socket left by an application that ended without cleaning up is
  // replaced; one that answers belongs to a running application.
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe >= 0) {
    const bool running = ::connect(probe, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
    ::close(probe);
    if (running) {
      KIT_LOG(kWarning) << "push: another application listens on " << path << "; no payloads will arrive here";
      return;
    }
  }
  ::unlink(path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 || ::listen(fd, 8) != 0) {
    KIT_LOG(kWarning) << "push: cannot listen on " << path << ": " << std::strerror(errno);
    ::close(fd);
    return;
  }
  ::chmod(path.c_str(), 0600);
  listenFd_ = fd;
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
  listener_ = std::thread([this] { serve(); });
}

void LinuxPushService::serve() {
  using Clock = std::chrono::steady_clock;
  std::vector<Client> clients;
  for (;;) {
    std::vector<pollfd> fds{{wakeFd_, POLLIN, 0}, {clients.size() < kMaxClients ? listenFd_ : -1, POLLIN, 0}};
    int timeoutMs = -1;
    const Clock::time_point now = Clock::now();
    for (const Client& client : clients) {
      fds.push_back({client.fd, POLLIN, 0});
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(client.deadline - now).count();
      const int wait = static_cast<int>(std::max<int64_t>(left, 0));
      timeoutMs = timeoutMs < 0 ? wait : std::min(timeoutMs, wait);
    }
    if (::poll(fds.data(), fds.size(), timeoutMs) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) break;
    // Clients first: the indexes of fds follow `clients` as it is now.
    std::vector<Client> open;
    for (size_t i = 0; i < clients.size(); ++i) {
      Client& client = clients[i];
      const bool done = fds[i + 2].revents ? readFrom(client) : Clock::now() >= client.deadline;
      if (done) {
        ::close(client.fd);
      } else {
        open.push_back(client);
      }
    }
    clients = std::move(open);
    if (fds[1].revents & POLLIN) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) clients.push_back({fd, {}, Clock::now() + std::chrono::seconds(kClientTimeoutSeconds)});
    }
  }
  for (const Client& client : clients) ::close(client.fd);
}

bool LinuxPushService::readFrom(Client& client) {
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;  // an error ends the client
    if (n == 0) break;
    client.text.append(buffer, static_cast<size_t>(n));
    if (client.text.size() > kMaxPayloadBytes) {
      writeAll(client.fd, "error: the payload is larger than " + std::to_string(kMaxPayloadBytes) + " bytes\n");
      return true;
    }
  }
  // The sender stopped writing: the payload is whole. The answer is a few
  // bytes, which the socket's buffer takes at once.
  writeAll(client.fd, accept(client.text));
  return true;
}

std::string LinuxPushService::accept(const std::string& text) {
  std::optional<Value> payload = Json::parse(text);
  if (!payload || !payload->isDictionary()) return "error: the payload is not a JSON object\n";
  {
    std::lock_guard lock(inboxMutex_);
    if (ending_) return "error: the application is ending\n";
    inbox_.push_back(std::move(*payload));
  }
  // Handed over on the main loop; dropped there when this service is gone.
  MainQueue::postFromAnyThread([weak = weakSelf_] {
    if (LinuxPushService* self = weak.get()) self->deliverQueued();
  });
  return "ok\n";
}

void LinuxPushService::deliverQueued() {
  std::deque<Value> payloads;
  {
    std::lock_guard lock(inboxMutex_);
    payloads.swap(inbox_);
  }
  for (const Value& payload : payloads) {
    if (onRemoteNotification) onRemoteNotification(payload);
  }
}

void LinuxPushService::willTerminate() {
  {
    std::lock_guard lock(inboxMutex_);
    ending_ = true;
  }
  // The main loop stops after this notification: what the senders were told
  // is delivered goes over now.
  deliverQueued();
}

bool LinuxPushService::send(const std::string& homePath, std::string_view payload, std::string* error) {
  auto fail = [error](std::string message) {
    if (error) *error = std::move(message);
    return false;
  };
  if (payload.size() > kMaxPayloadBytes) {
    return fail("the payload is larger than " + std::to_string(kMaxPayloadBytes) + " bytes");
  }
  const std::string path = socketPath(homePath);
  std::optional<sockaddr_un> address = addressOf(path);
  if (!address) return fail("the home folder's path is too long for a local socket");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(std::strerror(errno));
  setTimeouts(fd);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    ::close(fd);
    return fail("no application is running on " + homePath);
  }
  writeAll(fd, payload);
  ::shutdown(fd, SHUT_WR);
  std::optional<std::string> reply = readAll(fd, 4096);
  ::close(fd);
  if (!reply || reply->empty()) return fail("the application did not answer");
  if (reply->starts_with("ok")) return true;
  while (!reply->empty() && reply->back() == '\n') reply->pop_back();
  return fail(reply->starts_with("error: ") ? reply->substr(7) : *reply);
}

bool LinuxPushService::isRegisteredForRemoteNotifications() const { return fileExists(tokenPath(home_)); }

void LinuxPushService::registerForRemoteNotifications() {
  const std::string path = tokenPath(home_);
  std::vector<uint8_t> token;
  if (std::optional<std::string> stored = readFile(path); stored && isHexToken(*stored)) {
    for (size_t i = 0; i < stored->size(); i += 2) {
      token.push_back(static_cast<uint8_t>(std::stoul(stored->substr(i, 2), nullptr, 16)));
    }
  } else {
    // None yet, or a damaged file: a new token replaces it.
    std::random_device random;
    for (int i = 0; i < 32; ++i) token.push_back(static_cast<uint8_t>(random()));
    if (!writeFileAtomically(path, hex(token, false), 0600)) {
      MainQueue::post([weak = weakFactory_.weakPtr()] {
        if (LinuxPushService* self = weak.get(); self && self->onRegisterFailed) {
          self->onRegisterFailed("cannot keep the device token");
        }
      });
      return;
    }
  }
  // Like the system: the answer comes later, on the main loop.
  MainQueue::post([weak = weakFactory_.weakPtr(), token] {
    if (LinuxPushService* self = weak.get(); self && self->onDeviceToken) self->onDeviceToken(token);
  });
}

void LinuxPushService::openSettings() { KIT_LOG(kInfo) << "push: notifications are always on here"; }

void LinuxPushService::startApp(uint32_t accessId, const std::string& /*accessKey*/) {
  KIT_LOG(kInfo) << "push: client started for " << accessId << (isListening() ? ", listening" : "");
}

void LinuxPushService::initForReregister(std::function<void()> reregister) {
  // An installation that has registered before registers again at every start.
  if (!reregister || !isRegisteredForRemoteNotifications()) return;
  MainQueue::post(std::move(reregister));
}

std::string LinuxPushService::registerDevice(const std::vector<uint8_t>& token) {
  return "LNX" + hex(token, true).substr(0, 40);
}

}  // namespace kit
