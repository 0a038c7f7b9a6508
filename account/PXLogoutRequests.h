#pragma once

#include <memory>
#include <vector>

#include "core/net/PXGenericRequest.h"

// Keeps fire-and-forget requests (the log-out) alive until they complete,
// since the screen that sends one goes away in the same turn and releasing
// a request cancels it. No retry, nobody hears the answer. One per
// AppContext; main thread only.
class PXLogoutRequests {
 public:
  static PXLogoutRequests& sharedInstance();

  // Sends `request` with GET and holds it until it succeeds or fails.
  void sendGet(std::unique_ptr<PXGenericRequest> request);
  size_t pendingCount() const { return pending_.size(); }

 private:
  void finished(PXGenericRequest* request);

  std::vector<std::unique_ptr<PXGenericRequest>> pending_;
};
