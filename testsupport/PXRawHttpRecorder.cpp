#include "testsupport/PXRawHttpRecorder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <strings.h>

#include "kit/base/RunLoop.h"

namespace {

// The header lines ("Name: value") of a request whose headers end at
// `headersEnd` (the blank line), in wire order.
std::vector<std::string> headerLinesOf(const std::string& raw, size_t headersEnd) {
  std::vector<std::string> lines;
  for (size_t at = raw.find("\r\n") + 2; at < headersEnd;) {  // after the request line
    const size_t next = raw.find("\r\n", at);
    lines.push_back(raw.substr(at, next - at));
    if (next == std::string::npos) break;  // cut off before the blank line
    at = next + 2;
  }
  return lines;
}

}  // namespace

PXRawHttpRecorder::PXRawHttpRecorder(std::string replyBody) {
  reply_ = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(replyBody.size()) + "\r\nConnection: close\r\n\r\n" + replyBody;
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(listenFd_, 8) == 0 &&
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port_ = ntohs(address.sin_port);
  }
  thread_ = std::thread(&PXRawHttpRecorder::serve, this);
}

PXRawHttpRecorder::~PXRawHttpRecorder() {
  shutdown(listenFd_, SHUT_RDWR);
  thread_.join();
  close(listenFd_);
}

std::string PXRawHttpRecorder::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

std::vector<std::string> PXRawHttpRecorder::rawRequests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> PXRawHttpRecorder::headerLines(size_t index) const {
  const std::vector<std::string> all = rawRequests();
  if (index >= all.size()) return {};
  return headerLinesOf(all[index], all[index].find("\r\n\r\n"));
}

void PXRawHttpRecorder::serve() {
  for (;;) {
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::string raw;
    char buffer[4096];
    size_t expected = std::string::npos;
    while (raw.size() < expected) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) break;
      const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
      if (n <= 0) break;
      raw.append(buffer, static_cast<size_t>(n));
      const size_t headersEnd = raw.find("\r\n\r\n");
      if (headersEnd == std::string::npos || expected != std::string::npos) continue;
      size_t length = 0;
      for (const std::string& line : headerLinesOf(raw, headersEnd)) {
        if (strncasecmp(line.c_str(), "Content-Length:", 15) == 0) length = std::strtoul(line.c_str() + 15, nullptr, 10);
      }
      expected = headersEnd + 4 + length;
    }
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(raw);
    }
    [[maybe_unused]] ssize_t sent = send(fd, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    close(fd);
    kit::RunLoop::postToMainFromAnyThread([] {});
  }
}
