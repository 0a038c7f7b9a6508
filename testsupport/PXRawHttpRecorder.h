#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A bare HTTP listener on 127.0.0.1 that records the exact bytes of each
// request (request line, headers in wire order, body) and answers every one
// with the same fixed reply, then closes the connection. For tests that care
// about what the wire carries, such as the order of headers.
class PXRawHttpRecorder {
 public:
  explicit PXRawHttpRecorder(std::string replyBody = R"({"error":0,"message":"","data":null})");
  ~PXRawHttpRecorder();
  PXRawHttpRecorder(const PXRawHttpRecorder&) = delete;
  PXRawHttpRecorder& operator=(const PXRawHttpRecorder&) = delete;

  std::string baseUrl() const;
  std::vector<std::string> rawRequests() const;
  // The header lines of the request at `index` ("Name: value"), in wire order.
  std::vector<std::string> headerLines(size_t index) const;

 private:
  void serve();

  int listenFd_ = -1;
  int port_ = 0;
  std::string reply_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};
