#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/net/PXGenericRequest.h"

// Ends the running protected trip: tells the server the trip is over (an end
// is in the retry store before its first attempt, and one whose attempt may
// not have arrived is sent again by PXOwedRequests), then ends it on the
// phone whatever the answer, and announces the end with
// "MOVE_ID_CHANGE" {0} and "FORCE_MOVE_DONE" {move_id, move_type}. While the
// request runs, a progress overlay covers the key window. One per AppContext;
// main thread only.
class PXMoveEndService {
 public:
  // Trip ends replay before anything else in the retry queue.
  static constexpr int kRetryLevel = 2;

  using Completion =
      std::function<void(const PXResult& result, int err_no, const std::string& msg)>;

  static PXMoveEndService& sharedInstance();

  PXMoveEndService();
  ~PXMoveEndService();
  PXMoveEndService(const PXMoveEndService&) = delete;
  PXMoveEndService& operator=(const PXMoveEndService&) = delete;

  // Ends the running trip; nothing at all, `complete` included, without one.
  // `inBackground` sends on the calling thread (the answer still comes on the
  // main loop). An end in flight is cancelled: only the last call completes.
  // `complete` runs first when the answer comes, before the trip ends here.
  void sendQuitRequestInBackground(bool inBackground, Completion complete);
  // Ends the trip on the phone and announces it.
  void realQuitMove();
  // Ends on the server a trip it started that the phone does not run (its
  // start was answered after another trip had been prepared here). The
  // phone's own trip is not touched and nothing is announced; the request is
  // owed work (PXOwedRequests), sent until the server has it.
  void endStartedTrip(int32_t moveId);

  // The overlay text for a trip of `type`.
  static std::string quitText(int type);
  PXGenericRequest* quitRequest() const { return quitRequest_.get(); }

 private:
  // Removes the archive of an end not sent again (answered, or replaced).
  void forgetQuitArchive();

  std::unique_ptr<PXGenericRequest> quitRequest_;
  std::string quitArchive_;  // the stored end of quitRequest_, until its answer
};
