#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "core/net/PXOwedRequests.h"
#include "kit/base/WeakPtr.h"

class PXMoveContext;

// Sends a note of the running trip to the server, where guardians find it on
// the trip's track: a voice recording (an AMR file) or a short text. Without
// a trip the note goes to trip 0. Not shared: each user keeps its own manager
// to hear how its upload ends.
// A note is owed to the guardians (PXOwedRequests): it is in the retry store
// (level 10) before its first attempt, goes as the person signed in when it
// was handed over, and is sent again while delivery is open until an answer
// proves the server had it, whatever becomes of the manager; a recording's
// file must stay on disk until then. The manager hears the first outcome of
// its newest note only: onComplete when the server took it, onError when it
// refused it or when the first attempt failed (the note then goes on being
// sent, silently), onKeptForSignIn (else onError) when it was refused for
// its maker's lost sign-in and waits for their next one. Main thread only.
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
  // Refused for its maker's sign-in, lost since: nothing failed, it goes at
  // their next sign-in here. Unset, onError hears it.
  std::function<void(int err_no, const std::string& msg)> onKeptForSignIn;

  // The recording is removed once the server has accepted it, for files
  // nothing else keeps (the alarm's evidence). One the server refused stays,
  // and kFileRefusedNotification names it to its owner.
  bool removesFileWhenAccepted = false;
  // {"file": path}: the server refused the upload of that recording for good.
  static constexpr char kFileRefusedNotification[] = "PXUploadManagerFileRefused";
  // Who the notes handed over from now on go as; unset, whoever is signed in
  // when each is handed over. A recording that belongs to someone (an
  // alarm's evidence is its raiser's) goes as them, kept for their next
  // sign-in when theirs has been lost meanwhile, never as nobody or another.
  std::optional<PXGenericRequest::Identity> maker;
  // Where the notes handed over from now on are stored: an alarm's evidence
  // may go into the spare outbox when the outbox cannot be written.
  PXOwedRequests::Place place = PXOwedRequests::Place::kOutbox;

  // Nothing happens, nothing is reported, when no file is at `path`: false
  // then, true when the note was handed over. The
  // duration goes as whole seconds; `msg_ids` (the guardians' recording
  // requests it answers, joined by commas) only when given. The note goes to
  // the running trip, or to `moveId` when given: the trip it was recorded
  // in, which may have ended while its file was written.
  bool uploadAudioWithPath(const std::string& path, double duration,
                           const std::optional<std::string>& msg_ids,
                           std::optional<int32_t> moveId = std::nullopt);
  void uploadText(const std::string& text);

  // Takes up the notes and the alarm's evidence an earlier run stored and
  // had not delivered (a kill, a crash): each is sent again during this run
  // while delivery is open, as its maker, to the trip it was made in. When
  // the server accepts the upload of a file, PXFastServiceRequest's
  // kDidDeliverFileNotification tells the file's owner, which removes a file
  // only it keeps (the evidence); when it refuses it, kFileRefusedNotification
  // does. A note's file stays. Once at launch.
  static void adoptSavedUploads();

 private:
  // The request for `params` to trip `moveId`, not yet sent.
  static std::unique_ptr<PXGenericRequest> setupUploadRequest(int32_t moveId, PXParams params);
  // Hands `request` over as owed work; only the newest note reports here.
  void send(std::unique_ptr<PXGenericRequest> request, std::string ownedFile);
  // The upload of `file`, which only its owner keeps, ended with `code`.
  static void fileEnded(const std::string& file, int code);

  uint64_t newest_ = 0;  // the count of the note that reports
  kit::WeakPtrFactory<PXUploadManager> weakFactory_{this};  // Last member.
};
