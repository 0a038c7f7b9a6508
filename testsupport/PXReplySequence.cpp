#include "testsupport/PXReplySequence.h"

#include <algorithm>
#include <utility>

PXReplySequence::PXReplySequence(std::vector<PXFakeAppServer::Reply> replies, std::vector<std::string> readyTickets,
                                 std::vector<Field> restartOn)
    : replies_(std::move(replies)), readyTickets_(std::move(readyTickets)), restartOn_(std::move(restartOn)) {}

PXFakeAppServer::Reply PXReplySequence::next(const PXFakeAppServer::Request& request) {
  if (replies_.empty()) return PXFakeAppServer::Reply::raw("empty reply sequence", "text/plain", 404);
  std::lock_guard lock(mutex_);
  // A request without a ticket goes on with the current list.
  std::string ticket = ticketOf(request);
  if (std::find(readyTickets_.begin(), readyTickets_.end(), ticket) != readyTickets_.end()) return replies_.back();
  if (!ticket.empty() && ticket != ticket_) {
    ticket_ = std::move(ticket);
    position_ = 0;
  }
  for (const auto& [name, value] : restartOn_) {
    if (request.queryValue(name) == value || request.formValue(name) == value) position_ = 0;
  }
  const PXFakeAppServer::Reply& reply = replies_[position_];
  if (position_ + 1 < replies_.size()) ++position_;
  return reply;
}

std::string PXReplySequence::ticketOf(const PXFakeAppServer::Request& request) {
  for (const char* name : {"sid", "vio_id"}) {
    std::string value = request.value(name);
    if (!value.empty()) return value;
  }
  return "";
}
