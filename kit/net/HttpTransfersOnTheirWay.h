#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// Transfers on their way in this process, over every HTTP client, synchronous
// sends included: listed by the transport from a transfer's start until its
// outcome is posted to the main loop (or it is dropped). Only listed, never
// acted on here: a test moves virtual time once each of these has arrived or
// is held by its server on purpose, so a client time-out never overtakes a
// reply; the connection's ports tell which server request is the transfer's,
// and the URL names a transfer whose reply never came. Any thread.
struct HttpTransferInFlight {
  uint64_t id = 0;
  std::string url;
  // The connection the request went out on; 0 until it has one.
  int localPort = 0;
  int serverPort = 0;
};
std::vector<HttpTransferInFlight> httpTransfersOnTheirWay();
size_t httpTransfersOnTheirWayCount();

// For transports: one transfer's place in the list, from construction (set
// out) until arrived() or destruction. Move-only; any thread.
class HttpTransferOnItsWay {
 public:
  HttpTransferOnItsWay() = default;
  explicit HttpTransferOnItsWay(const std::string& url);
  ~HttpTransferOnItsWay() { arrived(); }
  HttpTransferOnItsWay(HttpTransferOnItsWay&& other) noexcept;
  HttpTransferOnItsWay& operator=(HttpTransferOnItsWay&& other) noexcept;
  HttpTransferOnItsWay(const HttpTransferOnItsWay&) = delete;
  HttpTransferOnItsWay& operator=(const HttpTransferOnItsWay&) = delete;

  // The request is about to go out on the connection between these ports.
  void connected(int localPort, int serverPort);
  // Its outcome is posted, or it is dropped.
  void arrived();

 private:
  uint64_t id_ = 0;
};

}  // namespace kit
