#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/net/PXGenericRequest.h"

// Owns requests that must reach the server and end after the screen that sent
// them has gone (destroying a request cancels it): a submission the user left
// behind, a give-up sent as its page is replaced, the log-out. A kept request
// is released once it has called back; it is not sent again. One per
// AppContext, dropped with it; main thread only.
//
// The request keeps its weak delegate and its blocks, so a block must reach
// its screen only through a weak pointer and do nothing once the screen is
// gone. A screen usually keeps its request as a member, as any other, and
// hands it over when it goes or replaces it without cancelling:
//
//   request_->onComplete = [weak = weakFactory_.weakPtr()](const PXResult&, int, const std::string&) {
//     if (auto* self = weak.get()) self->didSubmit();
//   };
//   request_->doPost();
//   ...
//   ~Screen() { PXRequestKeeper::keep(std::move(request_)); }
class PXRequestKeeper {
 public:
  static PXRequestKeeper& sharedInstance();

  // Holds `request` until it has called back. One that is not in flight
  // (never sent, refused, finished or cancelled) is dropped after the current
  // task, as is every request when there is no AppContext.
  static void keep(std::unique_ptr<PXGenericRequest> request);
  // Sends `request` with GET or POST and keeps it.
  static void sendGet(std::unique_ptr<PXGenericRequest> request);
  static void sendPost(std::unique_ptr<PXGenericRequest> request);

  size_t pendingCount() const { return pending_.size(); }

 private:
  void take(std::unique_ptr<PXGenericRequest> request);
  void finished(PXGenericRequest* request);

  std::vector<std::unique_ptr<PXGenericRequest>> pending_;
};
