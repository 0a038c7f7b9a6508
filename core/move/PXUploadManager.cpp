#include "core/move/PXUploadManager.h"

#include <sys/stat.h>

#include <limits>

#include "core/move/PXMoveContext.h"
#include "core/net/PXFastServiceRequest.h"
#include "core/net/PXRequestKeeper.h"
#include "kit/base/Log.h"

namespace {

// The parameters every note carries: where the phone is and which trip it belongs to.
PXParams noteParams(PXMoveContext& context, int32_t moveId) {
  return PXParams{{"pos", context.curr_pos().toDictionary()}, {"move_id", moveId}};
}

// The recording's length cut to whole seconds; one that is not a positive
// number (a recorder that could not measure) goes as 0 rather than garbage.
int wholeSeconds(double seconds) {
  if (!(seconds > 0)) return 0;
  return seconds < std::numeric_limits<int>::max() ? static_cast<int>(seconds)
                                                   : std::numeric_limits<int>::max();
}

}  // namespace

PXUploadManager::PXUploadManager() = default;

PXUploadManager::~PXUploadManager() { PXRequestKeeper::keep(std::move(request_)); }

void PXUploadManager::uploadAudioWithPath(const std::string& path, double duration,
                                          const std::optional<std::string>& msg_ids,
                                          std::optional<int32_t> moveId) {
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  KIT_LOG(kInfo) << "voice note of " << info.st_size << " bytes";
  PXMoveContext& context = PXMoveContext::sharedInstance();
  const int32_t trip = moveId.value_or(context.move_id());
  PXParams params = noteParams(context, trip);
  params.set("type", kVoiceNoteType);
  params.set("duration", wholeSeconds(duration));
  if (msg_ids) params.set("msg_ids", *msg_ids);
  setupUploadRequest(trip, std::move(params)).doUploadFile(kit::Value(path), "data");
}

void PXUploadManager::uploadText(const std::string& text) {
  PXMoveContext& context = PXMoveContext::sharedInstance();
  PXParams params = noteParams(context, context.move_id());
  params.set("text", text);
  params.set("type", kTextNoteType);
  setupUploadRequest(context.move_id(), std::move(params)).doPost();
}

PXGenericRequest& PXUploadManager::setupUploadRequest(int32_t moveId, PXParams params) {
  // The old note still goes; the keeper drops it at once when it has ended
  // (a callback of the old request may be what starts this one).
  PXRequestKeeper::keep(std::move(request_));
  request_ = PXGenericRequest::create("move/" + std::to_string(moveId) + "/upload", std::move(params));
  PXGenericRequest* request = request_.get();
  // The manager may be gone, or busy with a newer note, when the answer comes.
  auto reportsTo = [weak = weakFactory_.weakPtr(), request]() -> PXUploadManager* {
    PXUploadManager* self = weak.get();
    return self && self->request_.get() == request ? self : nullptr;
  };
  request_->onSuccess = [reportsTo](const PXResult& result) {
    if (PXUploadManager* self = reportsTo(); self && self->onComplete) self->onComplete(result);
  };
  // Safe: a request's callbacks run while it exists.
  request_->onError = [reportsTo, request](int code, const std::string& message) {
    PXFastServiceRequest::sharedInstance().cacheUndeliveredRequest(*request, code, kRetryLevel);
    if (PXUploadManager* self = reportsTo(); self && self->onError) self->onError(code, message);
  };
  return *request_;
}
