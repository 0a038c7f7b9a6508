#include "core/move/PXUploadManager.h"

#include <sys/stat.h>

#include <limits>

#include "core/move/PXMoveContext.h"
#include "core/net/PXFastServiceRequest.h"
#include "kit/base/Log.h"

namespace {

// The parameters every note carries: where the phone is and which trip it belongs to.
PXParams noteParams(PXMoveContext& context) {
  return PXParams{{"pos", context.curr_pos().toDictionary()}, {"move_id", context.move_id()}};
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

PXUploadManager::~PXUploadManager() = default;  // the request cancels itself

void PXUploadManager::uploadAudioWithPath(const std::string& path, double duration,
                                          const std::optional<std::string>& msg_ids) {
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  KIT_LOG(kInfo) << "voice note of " << info.st_size << " bytes";
  PXMoveContext& context = PXMoveContext::sharedInstance();
  PXParams params = noteParams(context);
  params.set("type", kVoiceNoteType);
  params.set("duration", wholeSeconds(duration));
  if (msg_ids) params.set("msg_ids", *msg_ids);
  setupUploadRequest(context, std::move(params)).doUploadFile(kit::Value(path), "data");
}

void PXUploadManager::uploadText(const std::string& text) {
  PXMoveContext& context = PXMoveContext::sharedInstance();
  PXParams params = noteParams(context);
  params.set("text", text);
  params.set("type", kTextNoteType);
  setupUploadRequest(context, std::move(params)).doPost();
}

PXGenericRequest& PXUploadManager::setupUploadRequest(PXMoveContext& context, PXParams params) {
  // A callback of the old request may be what starts this one.
  PXGenericRequest::discard(std::move(request_));
  request_ = PXGenericRequest::create("move/" + std::to_string(context.move_id()) + "/upload",
                                      std::move(params));
  PXGenericRequest* request = request_.get();
  // Safe: the request belongs to this manager and never calls back once it is cancelled or
  // destroyed.
  request_->onSuccess = [this](const PXResult& result) {
    if (onComplete) onComplete(result);
  };
  request_->onError = [this, request](int code, const std::string& message) {
    PXFastServiceRequest::sharedInstance().cacheUndeliveredRequest(*request, code, kRetryLevel);
    if (onError) onError(code, message);
  };
  return *request_;
}
