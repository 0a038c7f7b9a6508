#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/messages/PXPushMessage.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/alerts/PXMaskAlertViewDelegate.h"

namespace kit {
class Label;
}

// The last two minutes of a protected trip near its destination: a dialog
// counting down mm:ss in the foreground, a timed automatic end in the
// background, then the trip ends marked arrived. The due moment is kept as a
// deadline, so the time shown is always deadline − now wherever the
// application was meanwhile, and every new plan cancels the pending tick or
// end first: at most one of each is ever pending. One per AppContext; main
// thread only.
class PXWillArriveHandler final : public PXMaskAlertViewDelegate {
 public:
  static constexpr int64_t kWillArriveSeconds = 120;
  static constexpr int64_t kMinimumDialogSeconds = 10;
  // Told when the application comes back after the trip ended by itself behind.
  static constexpr char kEndedBehindText[] = "您已到达目的地，本次%s保护模式已自动结束。";
  static constexpr char kEndedBehindButton[] = "好的";

  static PXWillArriveHandler& sharedInstance();

  PXWillArriveHandler();
  ~PXWillArriveHandler();
  PXWillArriveHandler(const PXWillArriveHandler&) = delete;
  PXWillArriveHandler& operator=(const PXWillArriveHandler&) = delete;

  // A near-destination message (type 1001): the countdown for the time left
  // from the message's time, at least 10 s.
  void notifyWillArrive(const PXPushMessage& message);
  // Ends the trip by itself after `seconds` (at least 120) unless the user
  // opens the application first.
  void autoQuitInBackground(double seconds);

  // "%d" for 10 and more, "0%d" below.
  static std::string paddingOutput(int64_t value);

  // Seconds left before the automatic end; 0 when none is planned.
  int64_t willArriveRemainTime() const;
  // Whether an automatic end is counted down (shown or not) and not yet done.
  bool isCountingDown() const { return deadline_.has_value(); }
  bool viewShowed() const { return viewShowed_; }
  bool fromClick() const { return fromClick_; }
  bool holdsBackgroundTask() const { return bgTask_ != 0; }
  PXMaskAlertView* dialog() const { return willArriveAlertView_.get(); }
  // The word shown after a trip ended by itself behind, while it is up.
  PXMaskAlertView* endedNotice() const { return endedNotice_.get(); }
  kit::Label* countDownLabel() const { return willArriveCountDownView_; }

  // PXMaskAlertViewDelegate:
  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) override;

 private:
  void showWillArriveDialog();
  void willArriveCountDown();
  void quitMoveInBackground();
  void backgroundOneTaskComplete();
  void beginBackgroundTask();
  // Nothing pending, no dialog, nothing planned.
  void stopCountdown();
  void cancelAllDelayed();
  void dropDialog();
  void scheduleTick(kit::TimeDelta delay);
  void scheduleQuit(int64_t seconds);
  void applicationDidEnterBackground();
  void applicationDidBecomeActive();
  void resumeAfterBecomingActive();
  void showEndedNotice();
  void moveIdChange(const kit::Notification& notification);
  void signedInPersonChanged();
  void alarmGateChanged(const kit::Notification& notification);

  kit::WeakPtr<PXMaskAlertView> willArriveAlertView_;
  kit::WeakPtr<PXMaskAlertView> endedNotice_;
  // The kind of trip (1 walk, 2 car) that ended by itself behind and is not yet told.
  int endedBehindType_ = 0;
  kit::Label* willArriveCountDownView_ = nullptr;  // owned by the dialog
  uint64_t bgTask_ = 0;
  int32_t bgTaskNumber_ = 0;
  bool inBackground_ = false;
  bool viewShowed_ = false;
  bool fromClick_ = false;
  // The end fell due while the alarm was open: it waits for the alarm to close.
  bool endHeld_ = false;
  std::optional<int64_t> deadline_;  // whole seconds since 1970 of the automatic end
  kit::OneShotTimer tickTimer_;
  kit::OneShotTimer quitTimer_;
  kit::OneShotTimer activeTimer_;
  std::vector<kit::ObserverToken> observers_;
  kit::WeakPtrFactory<PXWillArriveHandler> weakFactory_{this};  // Last member.
};
