#include "core/move/PXUploadQueue.h"

#include <utility>

#include "core/move/PXUploadManager.h"
#include "kit/base/AppContext.h"

PXUploadQueue& PXUploadQueue::sharedInstance() { return kit::AppContext::current().singleton<PXUploadQueue>(); }

PXUploadQueue::PXUploadQueue() = default;
PXUploadQueue::~PXUploadQueue() = default;

void PXUploadQueue::uploadWhenFinished(const std::optional<std::string>& msg_ids, int32_t moveId,
                                       PXGenericRequest::Identity maker) {
  moveId_ = moveId;
  maker_ = std::move(maker);
  if (msg_ids && !msg_ids->empty()) {
    msgIds_ = msgIds_ && !msgIds_->empty() ? *msgIds_ + "," + *msg_ids : *msg_ids;
  }
  PXAudioRecord::sharedInstance().setDelegate(weakFactory_.weakPtr());
}

void PXUploadQueue::audioRecordFinished(const std::string& amrPath, float recordLength) {
  PXAudioRecord& recorder = PXAudioRecord::sharedInstance();
  recorder.stopUpdateMeters();
  if (recorder.delegate() == this) recorder.setDelegate({});
  // The manager goes at the end of this block; its upload goes on as owed
  // work. A missing file sends nothing.
  PXUploadManager manager;
  manager.maker = maker_;
  manager.uploadAudioWithPath(amrPath, recordLength, std::exchange(msgIds_, std::nullopt), moveId_);
}
