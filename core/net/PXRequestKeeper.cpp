#include "core/net/PXRequestKeeper.h"

#include <algorithm>

#include "kit/base/AppContext.h"

PXRequestKeeper& PXRequestKeeper::sharedInstance() { return kit::AppContext::current().singleton<PXRequestKeeper>(); }

void PXRequestKeeper::keep(std::unique_ptr<PXGenericRequest> request) {
  if (!request) return;
  kit::AppContext* context = kit::AppContext::currentOrNull();
  if (!context || !request->isInFlight()) {
    // It may be the request calling back right now.
    PXGenericRequest::discard(std::move(request));
    return;
  }
  context->singleton<PXRequestKeeper>().take(std::move(request));
}

void PXRequestKeeper::sendGet(std::unique_ptr<PXGenericRequest> request) {
  if (!request) return;
  request->doGet();
  keep(std::move(request));
}

void PXRequestKeeper::sendPost(std::unique_ptr<PXGenericRequest> request) {
  if (!request) return;
  request->doPost();
  keep(std::move(request));
}

void PXRequestKeeper::take(std::unique_ptr<PXGenericRequest> request) {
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
  // It is calling back right now: destroyed after this task.
  PXGenericRequest::discard(std::move(done));
}
