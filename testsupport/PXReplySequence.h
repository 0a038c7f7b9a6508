#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "testsupport/PXFakeAppServer.h"

// Replies of one path given in order, for a server that makes a person wait
// the way the real one does ("not ready" twice, then the answer): each
// request gets the next reply and the last one then stands. A request that
// carries another ticket than the one before ("sid" or "vio_id", in its query
// or its form) starts the list again, so a second try waits again; one
// without a ticket goes on with the list. A "ready" ticket (one the server
// has long known) gets the last reply at once and leaves the list as it is.
// Thread-safe.
//
//   auto sequence = std::make_shared<PXReplySequence>(std::vector{notReady, notReady, answer});
//   server.replyBy("driver/info/result", [sequence](const auto& r) { return sequence->next(r); });
class PXReplySequence {
 public:
  explicit PXReplySequence(std::vector<PXFakeAppServer::Reply> replies, std::vector<std::string> readyTickets = {});

  // A 404 when the list is empty.
  PXFakeAppServer::Reply next(const PXFakeAppServer::Request& request);

  // The request's ticket: "sid", else "vio_id"; empty when it has neither.
  static std::string ticketOf(const PXFakeAppServer::Request& request);

 private:
  std::mutex mutex_;
  const std::vector<PXFakeAppServer::Reply> replies_;
  const std::vector<std::string> readyTickets_;
  std::string ticket_;
  size_t position_ = 0;
};
