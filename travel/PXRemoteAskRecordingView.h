#pragma once

#include <functional>

#include "travel/PXRecordingView.h"

// The recording view answering a guardian's request to record: ten seconds,
// counted down in the tip line, then stopped and uploaded with the ids of
// the requests it answers. The host adds the ids after each start.
class PXRemoteAskRecordingView : public PXRecordingView {
 public:
  static constexpr int kRecordSeconds = 10;
  static constexpr char kCountingText[] = "正在录音，%d秒后自动关闭";
  static constexpr char kDoneText[] = "录音完成";
  // A forced stop this soon after the start discards the recording.
  static constexpr double kMinimumSeconds = 1;

  using PXRecordingView::PXRecordingView;

  // Called after every stop of a recording.
  std::function<void()> onStop;
  // Seconds since 1970 of the last start.
  double start() const { return start_; }

  void startRecord() override;
  void setupCountDown() override;
  void stopRecord() override;
  // Ends a running recording: discarded within the first second, else uploaded.
  void forceStopRecord();

 protected:
  // The countdown runs in the tip line.
  void showTimeLeft(int secondsLeft) override;

 private:
  double start_ = 0;
};
