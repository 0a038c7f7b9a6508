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

void PXRemoteAskRecordingView::showTimeLeft(int secondsLeft) {
  if (secondsLeft == 0) {
    tipLabel_->setText(kDoneText);
    return;
  }
  char text[96];
  std::snprintf(text, sizeof text, kCountingText, secondsLeft);
  tipLabel_->setText(text);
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
