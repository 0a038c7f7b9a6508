#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/audio/PXAudioRecord.h"
#include "core/net/PXGenericRequest.h"
#include "kit/base/WeakPtr.h"

// Sees a trip's voice note to the server after the view that recorded it has
// gone (its screen left while the recorder was still writing the file): it
// takes the recorder's finish report and uploads the file, answering the
// guardians' requests the note was for. The upload itself is then owed work
// (PXOwedRequests), sent until the server has it. One per AppContext; main
// thread only.
class PXUploadQueue final : public PXAudioRecordDelegate {
 public:
  static PXUploadQueue& sharedInstance();

  PXUploadQueue();
  ~PXUploadQueue();
  PXUploadQueue(const PXUploadQueue&) = delete;
  PXUploadQueue& operator=(const PXUploadQueue&) = delete;

  // Becomes the recorder's delegate: the recording now ending is uploaded
  // to trip `moveId` as `maker` (who recorded it) when its file is written,
  // with `msg_ids` (joined to those of a recording already handed over and
  // not yet finished).
  void uploadWhenFinished(const std::optional<std::string>& msg_ids, int32_t moveId,
                          PXGenericRequest::Identity maker);

  // PXAudioRecordDelegate:
  void audioRecordFinished(const std::string& amrPath, float recordLength) override;

 private:
  std::optional<std::string> msgIds_;
  int32_t moveId_ = 0;
  PXGenericRequest::Identity maker_;
  kit::WeakPtrFactory<PXUploadQueue> weakFactory_{this};  // Last member.
};
