#include "travel/PXRemoteAskRecordingView.h"

#include <cstdio>

#include "kit/base/Time.h"

void PXRemoteAskRecordingView::startRecord() {
  PXRecordingView::startRecord();
  if (!startedRecorder()) return;
  start_ = kit::Time::now().secondsSince1970();
  msg_ids.reset();
}

void PXRemoteAskRecordingView::setupCountDown() { updateRecordTimeLeft(kRecordSeconds); }

void PXRemoteAskRecordingView::updateRecordTimeLeft(int secondsLeft) {
  if (secondsLeft > 0) {
    char text[96];
    std::snprintf(text, sizeof text, kCountingText, secondsLeft);
    tipLabel_->setText(text);
    // Safe: the timer belongs to this view.
    stepTimer_.start(kit::seconds(1), [this, secondsLeft] { updateRecordTimeLeft(secondsLeft - 1); });
  } else if (secondsLeft == 0) {
    stopTimer_.start(kit::seconds(0), [this] { stopRecord(); });
    tipLabel_->setText(kDoneText);
  }
}

void PXRemoteAskRecordingView::stopRecord() {
  PXRecordingView::stopRecord();
  if (onStop) onStop();
}

void PXRemoteAskRecordingView::forceStopRecord() {
  if (!recording()) return;
  if (kit::Time::now().secondsSince1970() - start_ < kMinimumSeconds) {
    cancelRecord();
  } else {
    stopRecord();
  }
}
