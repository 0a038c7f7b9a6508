#include "core/move/PXUploadManager.h"

#include <sys/stat.h>

#include <limits>
#include <memory>
#include <utility>

#include "core/move/PXMoveContext.h"
#include "core/net/PXFastServiceRequest.h"
#include "core/net/PXOwedRequests.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Files.h"
#include "kit/base/Log.h"

namespace {

// The parameters every note carries: where the phone is and which trip it
// belongs to. A note (an alarm's recording among them) tells where the phone
// is only by a recent fix of this run, as of that fix; without one its
// position is empty (unknown), never (0, 0) as of now nor a place an earlier
// run saved.
PXParams noteParams(const PXMoveContext& context, int32_t moveId) {
  return PXParams{{"pos", context.recentPositionParameter()}, {"move_id", moveId}};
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

// The notes handed over go on without this manager.
PXUploadManager::~PXUploadManager() = default;

bool PXUploadManager::uploadAudioWithPath(const std::string& path, double duration,
                                          const std::optional<std::string>& msg_ids,
                                          std::optional<int32_t> moveId) {
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  KIT_LOG(kInfo) << "voice note of " << info.st_size << " bytes";
  PXMoveContext& context = PXMoveContext::sharedInstance();
  const int32_t trip = moveId.value_or(context.move_id());
  PXParams params = noteParams(context, trip);
  params.set("type", kVoiceNoteType);
  params.set("duration", wholeSeconds(duration));
  if (msg_ids) params.set("msg_ids", *msg_ids);
  std::unique_ptr<PXGenericRequest> request = setupUploadRequest(trip, std::move(params));
  request->setUpload(kit::Value(path), "data");
  send(std::move(request), removesFileWhenAccepted ? path : std::string());
  return true;
}

void PXUploadManager::uploadText(const std::string& text) {
  PXMoveContext& context = PXMoveContext::sharedInstance();
  PXParams params = noteParams(context, context.move_id());
  params.set("text", text);
  params.set("type", kTextNoteType);
  std::unique_ptr<PXGenericRequest> request = setupUploadRequest(context.move_id(), std::move(params));
  request->setMethod(PXGenericRequest::kPost);
  send(std::move(request), {});
}

std::unique_ptr<PXGenericRequest> PXUploadManager::setupUploadRequest(int32_t moveId, PXParams params) {
  return PXGenericRequest::create("move/" + std::to_string(moveId) + "/upload", std::move(params));
}

void PXUploadManager::send(std::unique_ptr<PXGenericRequest> request, std::string ownedFile) {
  const uint64_t note = ++newest_;
  // The manager may be gone, busy with a newer note, or told already when an
  // outcome comes: it hears the first outcome of its newest note.
  auto reportsTo = [weak = weakFactory_.weakPtr(), note, told = std::make_shared<bool>(false)]() -> PXUploadManager* {
    PXUploadManager* self = weak.get();
    if (!self || self->newest_ != note || *told) return nullptr;
    *told = true;
    return self;
  };
  PXOwedRequests::Handlers handlers;
  handlers.onRetrying = [reportsTo](int code, const std::string& message) {
    if (PXUploadManager* self = reportsTo(); self && self->onError) self->onError(code, message);
  };
  // Refused for a sign-in lost since: it goes at its maker's next sign-in,
  // and whoever waits for its first outcome need not wait for that.
  handlers.onKeptForSignIn = [reportsTo](int code, const std::string& message) {
    PXUploadManager* self = reportsTo();
    if (!self) return;
    if (self->onKeptForSignIn) {
      self->onKeptForSignIn(code, message);
    } else if (self->onError) {
      self->onError(code, message);
    }
  };
  handlers.onEnded = [reportsTo, file = std::move(ownedFile)](const PXResult& result, int code,
                                                                    const std::string& message) {
    if (!file.empty()) fileEnded(file, code);
    PXUploadManager* self = reportsTo();
    if (!self) return;
    if (code == 0) {
      if (self->onComplete) self->onComplete(result);
    } else if (self->onError) {
      self->onError(code, message);
    }
  };
  if (maker) request->setIdentity(*maker);
  PXOwedRequests::sharedInstance().send(std::move(request), kRetryLevel, std::move(handlers), place);
}

void PXUploadManager::fileEnded(const std::string& file, int code) {
  // The person's recording goes only once the server has it.
  if (code == 0) {
    kit::removeFile(file);
  } else if (code != PXOwedRequests::kUploadFileGone) {
    kit::NotificationCenter::defaultCenter().post(kFileRefusedNotification, kit::Value{{"file", file}});
  }
}

void PXUploadManager::adoptSavedUploads() {
  PXOwedRequests::sharedInstance().adopt(
      kRetryLevel,
      [](const PXGenericRequest& request) {
        return PXMoveContext::tripOfRequest(request.url(), "upload").has_value();
      },
      [](const PXGenericRequest& request) {
        PXOwedRequests::Handlers handlers;
        // A text note names no file.
        const kit::Value& object = request.uploadObject();
        if (!object.isString() || object.asString().empty()) return handlers;
        handlers.onEnded = [file = object.asString()](const PXResult&, int code, const std::string&) {
          const char* name = code == 0 ? PXFastServiceRequest::kDidDeliverFileNotification
                                       : kFileRefusedNotification;
          // A file that has gone has nobody left to tell.
          if (code != PXOwedRequests::kUploadFileGone) {
            kit::NotificationCenter::defaultCenter().post(name, kit::Value{{"file", file}});
          }
        };
        return handlers;
      });
}
