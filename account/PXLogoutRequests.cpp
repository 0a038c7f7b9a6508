#include "account/PXLogoutRequests.h"

#include <algorithm>

#include "kit/base/AppContext.h"

PXLogoutRequests& PXLogoutRequests::sharedInstance() {
  return kit::AppContext::current().singleton<PXLogoutRequests>();
}

void PXLogoutRequests::sendGet(std::unique_ptr<PXGenericRequest> request) {
  PXGenericRequest* raw = request.get();
  // Safe: the request belongs to this keeper; destroying it cancels it.
  raw->onComplete = [this, raw](const PXResult&, int, const std::string&) { finished(raw); };
  pending_.push_back(std::move(request));
  raw->doGet();
}

void PXLogoutRequests::finished(PXGenericRequest* request) {
  auto it = std::find_if(pending_.begin(), pending_.end(), [&](const auto& r) { return r.get() == request; });
  if (it == pending_.end()) return;
  std::unique_ptr<PXGenericRequest> done = std::move(*it);
  pending_.erase(it);
  // It is calling back right now: destroy it after this task.
  PXGenericRequest::discard(std::move(done));
}
