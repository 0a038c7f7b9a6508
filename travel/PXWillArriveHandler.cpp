#include "travel/PXWillArriveHandler.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

#include "core/PXNotification.h"
#include "core/move/PXMoveContext.h"
#include "core/system/PXAlarmGate.h"
#include "kit/base/AppContext.h"
#include "kit/base/Time.h"
#include "kit/gui/Application.h"
#include "kit/gui/Font.h"
#include "kit/gui/Label.h"
#include "travel/PXMoveEndService.h"

namespace {

using namespace std::chrono_literals;

int64_t nowSeconds() { return kit::Time::now().wholeSecondsSince1970(); }

}  // namespace

PXWillArriveHandler& PXWillArriveHandler::sharedInstance() {
  return kit::AppContext::current().singleton<PXWillArriveHandler>();
}

PXWillArriveHandler::PXWillArriveHandler() {
  kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
  // Safe: the tokens belong to this handler.
  observers_.push_back(center.addObserver(kit::ApplicationNotification::kDidBecomeActive,
                                          [this](const kit::Notification&) { applicationDidBecomeActive(); }));
  observers_.push_back(center.addObserver(kit::ApplicationNotification::kDidEnterBackground,
                                          [this](const kit::Notification&) { applicationDidEnterBackground(); }));
  observers_.push_back(center.addObserver(PXNotification::kMoveIdChange,
                                          [this](const kit::Notification& n) { moveIdChange(n); }));
  observers_.push_back(center.addObserver(PXNotification::kSignedInPersonChange,
                                          [this](const kit::Notification&) { signedInPersonChanged(); }));
  observers_.push_back(center.addObserver(PXNotification::kAlarmGateChange,
                                          [this](const kit::Notification& n) { alarmGateChanged(n); }));
}

PXWillArriveHandler::~PXWillArriveHandler() {
  dropDialog();
  if (bgTask_ != 0) kit::Application::shared().endBackgroundTask(bgTask_);
}

std::string PXWillArriveHandler::paddingOutput(int64_t value) {
  return (value <= 9 ? "0" : "") + std::to_string(value);
}

int64_t PXWillArriveHandler::willArriveRemainTime() const {
  return deadline_ ? std::max<int64_t>(*deadline_ - nowSeconds(), 0) : 0;
}

void PXWillArriveHandler::notifyWillArrive(const PXPushMessage& message) {
  cancelAllDelayed();
  dropDialog();
  if (PXMoveContext::sharedInstance().alarm_raised()) return;
  const int64_t now = nowSeconds();
  deadline_ = now + std::max(message.time + kWillArriveSeconds - now, kMinimumDialogSeconds);
  fromClick_ = true;
  showWillArriveDialog();
}

void PXWillArriveHandler::autoQuitInBackground(double seconds) {
  if (PXMoveContext::sharedInstance().alarm_raised()) return;
  const int64_t remain = std::max(static_cast<int64_t>(std::clamp(seconds, 0.0, 1e9)), kWillArriveSeconds);
  deadline_ = nowSeconds() + remain;
  viewShowed_ = false;
  fromClick_ = false;
  if (PXMoveContext::sharedInstance().move_id() <= 0) return;
  scheduleQuit(remain);
  if (inBackground_) {
    // Planned in the background: keep running until the end has been sent.
    beginBackgroundTask();
    ++bgTaskNumber_;
  }
}

void PXWillArriveHandler::showWillArriveDialog() {
  if (PXMoveContext::sharedInstance().alarm_raised()) {
    // Nothing counts down to an end the countdown will never make.
    stopCountdown();
    return;
  }
  auto label = std::make_unique<kit::Label>(kit::Rect{60, 10, 200, 60});
  label->setFont(kit::Font::named("Helvetica", 44));
  label->setTextAlignment(kit::TextAlign::kCenter);
  label->setText("02:00");
  willArriveCountDownView_ = label.get();
  PXMaskAlertView::Options options;
  options.titleLabel = std::move(label);
  // The countdown is the dialog's title: laid out as one, it stands above
  // the message instead of over it.
  auto alert = std::make_unique<PXMaskAlertView>("02:00", "", "您已接近目的地, 倒计时完成将自动结束本次保护模式。",
                                                 weakFactory_.weakPtr(), "继续保护",
                                                 std::vector<std::string>{"好的"}, std::move(options));
  willArriveAlertView_ = PXMaskAlertView::show(std::move(alert));
  viewShowed_ = true;
  scheduleTick(kit::TimeDelta());
}

void PXWillArriveHandler::willArriveCountDown() {
  const int64_t remain = willArriveRemainTime();
  if (willArriveCountDownView_ && willArriveAlertView_) {
    willArriveCountDownView_->setText(paddingOutput(remain / 60) + ":" + paddingOutput(remain % 60));
  }
  if (remain < 1) {
    quitMoveInBackground();
    return;
  }
  scheduleTick(1s);
}

void PXWillArriveHandler::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) {
  if (&alert != willArriveAlertView_.get()) return;
  if (index == 1) {
    // The ticks go on unseen; the end comes at the remaining time.
    scheduleQuit(willArriveRemainTime());
  } else if (index == 0) {
    tickTimer_.stop();
    quitTimer_.stop();
    deadline_.reset();
    viewShowed_ = false;
    fromClick_ = false;
  }
  // The alert hides itself after telling its delegate.
  willArriveAlertView_ = nullptr;
  willArriveCountDownView_ = nullptr;
}

void PXWillArriveHandler::quitMoveInBackground() {
  PXMoveContext& context = PXMoveContext::sharedInstance();
  if (context.alarm_raised()) {
    // The walker raised the alarm on this trip: the guardians never read "arrived" from the countdown.
    stopCountdown();
    backgroundOneTaskComplete();
    return;
  }
  if (PXAlarmGate::sharedInstance().isAlarmOpen()) {
    // The person is raising the alarm: the end waits until the alarm has closed.
    tickTimer_.stop();
    quitTimer_.stop();
    endHeld_ = true;
    return;
  }
  stopCountdown();
  // Ended unseen: the person hears of it when the application comes back.
  if (inBackground_ && context.isMoving()) endedBehindType_ = context.type();
  context.setIs_arrived(true);
  // Nobody asked for this end on a screen, and the person may be anywhere in
  // the app (home's alarm among it): it goes as behind, with no overlay.
  PXMoveEndService::sharedInstance().sendQuitRequestInBackground(/*inBackground=*/true, nullptr);
  backgroundOneTaskComplete();
}

void PXWillArriveHandler::backgroundOneTaskComplete() {
  const int32_t before = bgTaskNumber_;
  bgTaskNumber_ = std::max(before - 1, 0);
  if (before <= 1 && bgTask_ != 0) {
    kit::Application::shared().endBackgroundTask(bgTask_);
    bgTask_ = 0;
  }
}

void PXWillArriveHandler::stopCountdown() {
  cancelAllDelayed();
  dropDialog();
  endHeld_ = false;
  deadline_.reset();
  viewShowed_ = false;
  fromClick_ = false;
}

void PXWillArriveHandler::cancelAllDelayed() {
  tickTimer_.stop();
  quitTimer_.stop();
  activeTimer_.stop();
}

void PXWillArriveHandler::dropDialog() {
  if (PXMaskAlertView* alert = willArriveAlertView_.get()) alert->hide();
  willArriveAlertView_ = nullptr;
  willArriveCountDownView_ = nullptr;
}

void PXWillArriveHandler::scheduleTick(kit::TimeDelta delay) {
  // Safe: the timer belongs to this handler.
  tickTimer_.start(delay, [this] { willArriveCountDown(); });
}

void PXWillArriveHandler::scheduleQuit(int64_t seconds) {
  // Safe: the timer belongs to this handler.
  quitTimer_.start(std::chrono::seconds(std::max<int64_t>(seconds, 0)), [this] { quitMoveInBackground(); });
}

void PXWillArriveHandler::beginBackgroundTask() {
  if (bgTask_ != 0) return;
  bgTask_ = kit::Application::shared().beginBackgroundTask([weak = weakFactory_.weakPtr()] {
    PXWillArriveHandler* self = weak.get();
    if (!self || self->bgTask_ == 0) return;
    kit::Application::shared().endBackgroundTask(self->bgTask_);
    self->bgTask_ = 0;
  });
}

void PXWillArriveHandler::applicationDidEnterBackground() {
  if (bgTask_ != 0) kit::Application::shared().endBackgroundTask(bgTask_);
  bgTask_ = 0;
  beginBackgroundTask();
  bgTaskNumber_ = 1;
  inBackground_ = true;
  fromClick_ = false;
  if (deadline_) {
    tickTimer_.stop();
    scheduleQuit(willArriveRemainTime());
    ++bgTaskNumber_;
  }
  backgroundOneTaskComplete();
}

void PXWillArriveHandler::applicationDidBecomeActive() {
  inBackground_ = false;
  quitTimer_.stop();
  // Safe: the timer belongs to this handler.
  activeTimer_.start(100ms, [this] { resumeAfterBecomingActive(); });
}

void PXWillArriveHandler::resumeAfterBecomingActive() {
  if (endedBehindType_ != 0) showEndedNotice();
  if (!deadline_ || fromClick_) return;
  if (viewShowed_) {
    const int64_t remain = *deadline_ - nowSeconds();
    if (remain < 1) {
      quitMoveInBackground();
    } else if (willArriveAlertView_) {
      scheduleTick(kit::TimeDelta());
    } else {
      scheduleQuit(remain);
    }
    return;
  }
  // The reminder came in the background and no dialog was shown yet.
  const int64_t now = nowSeconds();
  deadline_ = now + std::max(*deadline_ - now, kMinimumDialogSeconds);
  showWillArriveDialog();
}

void PXWillArriveHandler::showEndedNotice() {
  const char* kind = endedBehindType_ == 1 ? "走夜路" : "搭夜车";
  endedBehindType_ = 0;
  char text[160];
  std::snprintf(text, sizeof text, kEndedBehindText, kind);
  if (PXMaskAlertView* old = endedNotice_.get()) old->hide();
  endedNotice_ =
      PXMaskAlertView::show(std::make_unique<PXMaskAlertView>("", "", text, nullptr, kEndedBehindButton));
}

void PXWillArriveHandler::alarmGateChanged(const kit::Notification& notification) {
  if (notification.userInfo["open"].boolValue()) return;
  if (PXMoveContext::sharedInstance().alarm_raised()) {
    if (!deadline_ && !willArriveAlertView_ && !quitTimer_.isRunning()) return;
    stopCountdown();
    backgroundOneTaskComplete();
    return;
  }
  if (!std::exchange(endHeld_, false)) return;
  // The end fell due while the alarm was open and the person did not raise
  // it: they see the countdown's last seconds again before the trip ends.
  deadline_ = nowSeconds() + kMinimumDialogSeconds;
  if (inBackground_) {
    scheduleQuit(kMinimumDialogSeconds);
  } else if (willArriveAlertView_) {
    scheduleTick(kit::TimeDelta());
  } else {
    showWillArriveDialog();
  }
}

// The countdown and the notice of a trip ended behind belong to the person
// whose trip it was: a lost sign-in resets the trip on the phone, and the old
// countdown must not end the next person's trip.
void PXWillArriveHandler::signedInPersonChanged() {
  endedBehindType_ = 0;
  if (PXMaskAlertView* notice = endedNotice_.get()) notice->hide();
  if (!deadline_ && !willArriveAlertView_ && !quitTimer_.isRunning()) return;
  stopCountdown();
  backgroundOneTaskComplete();
}

void PXWillArriveHandler::moveIdChange(const kit::Notification& notification) {
  if (notification.userInfo["move_id"].intValue() != 0) return;
  stopCountdown();
  backgroundOneTaskComplete();
}
