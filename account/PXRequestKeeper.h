#pragma once

#include <memory>
#include <vector>

#include "core/net/PXGenericRequest.h"

// Keeps requests alive until they complete when the screen that sent them
// goes away first (releasing a request cancels it): the log-out, sent as its
// screen leaves with the home stack, and a profile update the user left
// behind. No retry. One per AppContext; main thread only.
class PXRequestKeeper {
 public:
  static PXRequestKeeper& sharedInstance();

  // Sends `request` with GET and holds it until it succeeds or fails; nobody hears the answer.
  void sendGet(std::unique_ptr<PXGenericRequest> request);
  // Holds a request already sent; its own onComplete still runs.
  void adopt(std::unique_ptr<PXGenericRequest> request);
  size_t pendingCount() const { return pending_.size(); }

 private:
  void finished(PXGenericRequest* request);

  std::vector<std::unique_ptr<PXGenericRequest>> pending_;
};
