#include "account/PXRequestKeeper.h"

#include <algorithm>

#include "kit/base/AppContext.h"

PXRequestKeeper& PXRequestKeeper::sharedInstance() { return kit::AppContext::current().singleton<PXRequestKeeper>(); }

void PXRequestKeeper::sendGet(std::unique_ptr<PXGenericRequest> request) {
  PXGenericRequest* raw = request.get();
  adopt(std::move(request));
  raw->doGet();
}

void PXRequestKeeper::adopt(std::unique_ptr<PXGenericRequest> request) {
  if (!request) return;
  PXGenericRequest* raw = request.get();
  auto own = std::move(raw->onComplete);
  // Safe: the request belongs to this keeper; destroying it cancels it.
  raw->onComplete = [this, raw, own](const PXResult& result, int errNo, const std::string& msg) {
    if (own) own(result, errNo, msg);
    finished(raw);
  };
  pending_.push_back(std::move(request));
}

void PXRequestKeeper::finished(PXGenericRequest* request) {
  auto it = std::find_if(pending_.begin(), pending_.end(), [&](const auto& r) { return r.get() == request; });
  if (it == pending_.end()) return;
  std::unique_ptr<PXGenericRequest> done = std::move(*it);
  pending_.erase(it);
  // It is calling back right now: destroy it after this task.
  PXGenericRequest::discard(std::move(done));
}
