#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/PXFakeAppServer.h"

// Replies of one path given in order, for a server that makes a person wait
// the way the real one does ("not ready" twice, then the answer): each
// request gets the next reply and the last one then stands. A request that
// carries another ticket than the one before ("sid" or "vio_id", in its query
// or its form) starts the list again, so a second try waits again; one
// without a ticket goes on with the list. A "ready" ticket (one the server
// has long known) gets the last reply at once and leaves the list as it is.
// A request carrying one of the "restart" fields (name and value, in its query
// or its form) starts the list again too: a track asked for from its
// beginning grows again from its first part. Thread-safe.
//
//   auto sequence = std::make_shared<PXReplySequence>(std::vector{notReady, notReady, answer});
//   server.replyBy("driver/info/result", [sequence](const auto& r) { return sequence->next(r); });
class PXReplySequence {
 public:
  using Field = std::pair<std::string, std::string>;
  explicit PXReplySequence(std::vector<PXFakeAppServer::Reply> replies, std::vector<std::string> readyTickets = {},
                           std::vector<Field> restartOn = {});

  // A 404 when the list is empty.
  PXFakeAppServer::Reply next(const PXFakeAppServer::Request& request);

  // The request's ticket: "sid", else "vio_id"; empty when it has neither.
  static std::string ticketOf(const PXFakeAppServer::Request& request);

 private:
  std::mutex mutex_;
  const std::vector<PXFakeAppServer::Reply> replies_;
  const std::vector<std::string> readyTickets_;
  const std::vector<Field> restartOn_;
  std::string ticket_;
  size_t position_ = 0;
};
