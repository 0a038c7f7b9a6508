#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/net/PXGenericRequest.h"

class PXMoveContext;

// Sends a note of the running trip to the server, where guardians find it on
// the trip's track: a voice recording (an AMR file) or a short text. Without
// a trip the note goes to trip 0. Not shared: each user keeps its own manager
// while the upload runs; a new upload cancels the one in flight, and
// destroying the manager cancels it too, so neither reports. A note that may
// not have reached the server (no network, an unreadable reply) goes to the
// retry queue before onError hears of it. Main thread only.
//
//   uploadManager_ = std::make_unique<PXUploadManager>();
//   uploadManager_->onComplete = [this](const PXResult&) { ... };
//   uploadManager_->onError = [this](int code, const std::string& message) { ... };
//   uploadManager_->uploadAudioWithPath(path, seconds, std::nullopt);
class PXUploadManager {
 public:
  // Orders trip notes after the trip ends in the retry queue.
  static constexpr int kRetryLevel = 10;
  static constexpr int kVoiceNoteType = 2;
  static constexpr int kTextNoteType = 4;

  PXUploadManager();
  ~PXUploadManager();
  PXUploadManager(const PXUploadManager&) = delete;
  PXUploadManager& operator=(const PXUploadManager&) = delete;

  std::function<void(const PXResult& result)> onComplete;
  std::function<void(int err_no, const std::string& msg)> onError;

  // Nothing happens, nothing is reported, when no file is at `path`. The
  // duration goes as whole seconds; `msg_ids` (the guardians' recording
  // requests it answers, joined by commas) only when given.
  void uploadAudioWithPath(const std::string& path, double duration,
                           const std::optional<std::string>& msg_ids);
  void uploadText(const std::string& text);

  // The upload in flight (or the last one); null before the first.
  PXGenericRequest* request() const { return request_.get(); }

 private:
  // Cancels the upload in flight and makes the request for `params`.
  PXGenericRequest& setupUploadRequest(PXMoveContext& context, PXParams params);

  std::unique_ptr<PXGenericRequest> request_;
};
