#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "kit/base/WeakPtr.h"

class PXMoveContext;

// Sends a note of the running trip to the server, where guardians find it on
// the trip's track: a voice recording (an AMR file) or a short text. Without
// a trip the note goes to trip 0. Not shared: each user keeps its own manager
// to hear how its upload ends. A note is never dropped once started: a new
// upload on the same manager, or the manager going (its screen left), hands
// the one in flight to the request keeper, which sees it to its end and tells
// nobody. A note that may not have reached the server (no network, an
// unreadable reply) goes to the retry queue before onError hears of it, kept
// or not. Main thread only.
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
  // requests it answers, joined by commas) only when given. The note goes to
  // the running trip, or to `moveId` when given: the trip it was recorded
  // in, which may have ended while its file was written.
  void uploadAudioWithPath(const std::string& path, double duration,
                           const std::optional<std::string>& msg_ids,
                           std::optional<int32_t> moveId = std::nullopt);
  void uploadText(const std::string& text);

  // The upload in flight (or the last one); null before the first.
  PXGenericRequest* request() const { return request_.get(); }

 private:
  // Hands the upload in flight to the request keeper and makes the request
  // for `params`; only the newest upload reports.
  PXGenericRequest& setupUploadRequest(int32_t moveId, PXParams params);

  std::unique_ptr<PXGenericRequest> request_;
  kit::WeakPtrFactory<PXUploadManager> weakFactory_{this};  // Last member.
};
