#include "travel/PXMoveTripRunner.h"

#include <algorithm>
#include <cstdio>

#include "core/PXNotification.h"
#include "core/kit/QKView.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/location/PXCoorUtil.h"
#include "core/location/PXUserLocInfo.h"
#include "core/messages/PXMessageScreen.h"
#include "core/move/PXMoveContext.h"
#include "core/move/PXMoveRescheduleService.h"
#include "kit/base/Time.h"
#include "kit/gui/NavigationController.h"
#include "kit/services/AudioService.h"
#include "kit/services/PushService.h"
#include "travel/PXDelayAnimation.h"
#include "travel/PXMoveBaseViewController.h"
#include "travel/PXMoveEndService.h"
#include "travel/PXRecordingView.h"
#include "travel/PXWatcherListViewController.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/base/PXViewControllerScreen.h"

PXMoveTripRunner::PXMoveTripRunner(PXMoveBaseViewController& screen) : screen_(screen) {}

PXMoveTripRunner::~PXMoveTripRunner() = default;

std::string PXMoveTripRunner::filled(const char* format) const {
  char text[256];
  std::snprintf(text, sizeof text, format, screen_.moveName.c_str());
  return text;
}

kit::WeakPtr<PXMaskAlertView> PXMoveTripRunner::showAlert(const std::string& title, const std::string& message,
                                                          const std::string& cancel, const std::string& other) {
  return PXMaskAlertView::show(std::make_unique<PXMaskAlertView>(title, "", message, screen_.weakPtr(), cancel,
                                                                 std::vector<std::string>{other}));
}

// ---- Starting a trip ----

void PXMoveTripRunner::startMove() {
  const PXMoveContext& context = screen_.moveContext_;
  const int32_t running = context.move_id();
  toForceEndMoveId_ = running >= 1 ? std::optional<std::string>(std::to_string(running)) : std::nullopt;
  if (running > 0 && context.type() != screen_.moveType) {
    changeMoveTypeAlertView_ = showAlert("", screen_.changeMoveTypeStr, PXMoveBaseViewController::kCancelButton,
                                         filled(PXMoveBaseViewController::kSwitchButton));
    return;
  }
  _doStartMove();
}

void PXMoveTripRunner::_doStartMove() {
  screen_.startMoveBtn()->setEnabled(false);
  PXProgressOverlay* overlay = PXProgressOverlay::showHUDAddedTo(*screen_.baseView(), true);
  overlay->setLabelText(filled(PXMoveBaseViewController::kStartingText));
  startPending_ = true;
  screen_.completeChoose();
}

void PXMoveTripRunner::routeAnswered(const kit::MapRouteResult& result, int errorCode, double factor) {
  if (!startPending_) return;  // the start has ended meanwhile
  const std::optional<int64_t> mean =
      errorCode == kit::kMapSearchNoError ? PXMoveRescheduleService::meanDuration(result) : std::nullopt;
  // An answer without a route is a failed start too: nothing else would end it.
  if (!mean) {
    screen_.moveStartFailed();
    return;
  }
  sendMoveRequestWithDuration(static_cast<long long>(static_cast<double>(*mean) * factor) +
                              PXMoveRescheduleService::kMargin);
}

PXMoveContext& PXMoveTripRunner::updateMoveContext(long long seconds) {
  PXMoveContext& context = screen_.moveContext_;
  context.resetContext();
  if (screen_.end_) context.setTo_pos(screen_.end_->toUserLocInfo());
  const int32_t expect = static_cast<int32_t>(std::clamp<long long>(seconds, 0, INT32_MAX));
  context.setExpect(expect);
  context.setLatest_expect(expect);
  context.setStart_time(static_cast<int32_t>(kit::Time::now().wholeSecondsSince1970()));
  context.setType(screen_.moveType);
  if (screen_.start_) {
    const PXUserLocInfo here = screen_.start_->toUserLocInfo();
    context.setCurr_pos(here);
    context.addMoveLoc(here);
  }
  return context;
}

void PXMoveTripRunner::sendMoveRequestWithDuration(long long seconds) {
  PXMoveContext& context = updateMoveContext(seconds);
  PXParams params{{"pos", screen_.start_ ? screen_.start_->toUserLocInfo().toDictionary() : kit::Value::dictionary()},
                  {"context", context.toDictionaryWithKeys({"to_pos", "type", "expect", "start_time"})}};
  if (toForceEndMoveId_ && *toForceEndMoveId_ != "0") params.set("force_end", *toForceEndMoveId_);
  if (moveStartRequest_) return;  // one start at a time
  moveStartRequest_ = PXGenericRequest::create("move/start", std::move(params));
  // Safe: the request belongs to this part, and destroying it cancels it.
  moveStartRequest_->onSuccess = [this](const PXResult& result) {
    const int64_t moveId = result.value()["move_id"].intValue();
    PXGenericRequest::discard(std::move(moveStartRequest_));
    if (moveId > 0 && moveId <= INT32_MAX) {
      moveStartSuccess(static_cast<int32_t>(moveId));
    } else {
      screen_.moveStartFailed();
    }
  };
  moveStartRequest_->onError = [this](int, const std::string&) {
    PXGenericRequest::discard(std::move(moveStartRequest_));
    screen_.moveStartFailed();
  };
  moveStartRequest_->doGet();
}

void PXMoveTripRunner::moveStartSuccess(int32_t moveId) {
  startPending_ = false;
  PXProgressOverlay::hideAllHUDsForView(*screen_.baseView(), false);
  PXMoveContext& context = screen_.moveContext_;
  context.setMove_id(moveId);
  context.synchronize();
  kit::MainQueue::post([moveId] {
    kit::NotificationCenter::defaultCenter().post(PXNotification::kMoveIdChange, kit::Value{{"move_id", moveId}});
  });
  screen_.currentStatus_ = PXMoveBaseViewController::kStatusRunning;
  screen_.locNameLbl()->setText(context.to_pos() ? context.to_pos()->loc_name : "");
  // Safe: the animation changes only views of the screen, which owns this part.
  kit::View::animate(
      PXMoveBaseViewController::kPanelSlide,
      [this] { QKView::setTop(*screen_.chooserFooterView(), screen_.contentHeight()); },
      [weak = screen_.weakPtr()](bool) {
        if (!weak) return;
        QKView::setTop(*weak->locateMeBtn(), PXMoveBaseViewController::kLocateMeTop);
        weak->layoutMovingViews(true);  // starts the countdown
      });
}

void PXMoveTripRunner::moveStartFailed() {
  startPending_ = false;
  PXProgressOverlay::hideAllHUDsForView(*screen_.baseView(), false);
  PXFastServiceAlertView::show(filled(PXMoveBaseViewController::kStartFailedText));
  screen_.startMoveBtn()->setEnabled(true);
}

// ---- Running ----

void PXMoveTripRunner::layoutMovingViews(bool animated) {
  kit::View* content = screen_.baseView();
  kit::View* moving = screen_.movingView();
  kit::View* footer = screen_.footerView();
  kit::Button* locateMe = screen_.locateMeBtn();
  const double h = screen_.contentHeight();
  screen_.chooserView()->setHidden(true);
  moving->setHidden(false);
  if (animated) {
    QKView::setTop(*footer, h);
    kit::View::animate(PXMoveBaseViewController::kPanelSlide, [footer, locateMe, h] {
      QKView::setTop(*footer, h - PXMoveBaseViewController::kPanelHeight);
      QKView::setTop(*locateMe, 15);
    });
  } else {
    QKView::setTop(*footer, h - PXMoveBaseViewController::kPanelHeight);
    QKView::setTop(*locateMe, 15);
  }
  content->bringSubviewToFront(moving);
  kit::MapView* map = screen_.mapView();
  moving->addSubview(map->removeFromSuperview());
  map->setFrame(moving->bounds());
  moving->bringSubviewToFront(footer);
  screen_.bringSideButtonsToFront();
  screen_.delayBtn()->setHidden(false);
  content->endEditing(true);
  timeUse();
}

void PXMoveTripRunner::timeUse() {
  updateCountDownView();
  // Safe: the timer belongs to this part. Restarting keeps a single chain.
  countdownTimer_.start(kit::seconds(kCountdownInterval), [this] { updateCountDownView(); });
}

void PXMoveTripRunner::updateCountDownView() {
  const PXMoveContext& context = screen_.moveContext_;
  const long long now = kit::Time::now().wholeSecondsSince1970();
  const long long remaining = static_cast<long long>(context.start_time()) + context.latest_expect() - now;
  kit::Label* countdown = screen_.countdownLbl();
  countdown->setText(countdownText(remaining));
  countdown->sizeToFit();
}

std::string PXMoveTripRunner::countdownText(long long remaining) {
  char text[64];
  if (remaining < 1) return PXMoveBaseViewController::kOverdueText;
  if (remaining <= 3600) {
    std::snprintf(text, sizeof text, "约%lld分钟", (remaining + 59) / 60);
  } else if (const long long rest = remaining % 3600; rest >= 60) {
    std::snprintf(text, sizeof text, "约%lld小时%lld分钟", remaining / 3600, rest / 60);
  } else {
    std::snprintf(text, sizeof text, "约%lld小时", remaining / 3600);
  }
  return text;
}

void PXMoveTripRunner::delay() {
  delayAlertView_ = showAlert(PXMoveBaseViewController::kDelayTitle, PXMoveBaseViewController::kDelayMessage,
                              PXMoveBaseViewController::kCancelButton, PXMoveBaseViewController::kOkButton);
}

void PXMoveTripRunner::fireDelay() {
  sendDelayRequest();
  kit::MainQueue::post([weak = screen_.weakPtr()] {
    if (weak) PXDelayAnimation::create(weak)->fireAnimations();
  });
}

void PXMoveTripRunner::sendDelayRequest() {
  PXMoveContext& context = screen_.moveContext_;
  context.setDelay_times(context.delay_times() + 1);
  const double deadline = static_cast<double>(context.start_time()) + context.latest_expect();
  const double now = kit::Time::now().secondsSince1970();
  // An overdue trip gets ten minutes from now.
  const long long seconds = now <= deadline ? kDelaySeconds : static_cast<long long>(now - deadline) + kDelaySeconds;
  PXParams params{{"pos", context.curr_pos().toDictionary()},
                  {"delay", seconds},
                  {"context", context.toDictionaryWithKeys({"latest_expect", "delay_times", "time_used",
                                                            "start_time"})}};
  PXGenericRequest::discard(std::move(delayRequest_));
  delayRequest_ =
      PXGenericRequest::create("move/" + std::to_string(context.move_id()) + "/delay", std::move(params));
  delayRequest_->doGet();
  context.setLatest_expect(static_cast<int32_t>(std::min<long long>(context.latest_expect() + seconds, INT32_MAX)));
}

void PXMoveTripRunner::quitMove(bool fromButton) {
  PXMoveContext& context = screen_.moveContext_;
  if (!fromButton || context.is_arrived()) {
    arrived_ = true;
    sendQuitRequest();
    return;
  }
  arrived_ = context.to_pos() && PXCoorUtil::isCoordinateNearTo(context.curr_pos().coordinate(),
                                                                context.to_pos()->coordinate(), kArrivedDistance);
  if (arrived_) {
    sendQuitRequest();
  } else {
    quitAlertView_ = showAlert(PXMoveBaseViewController::kQuitTitle, filled(PXMoveBaseViewController::kQuitMessage),
                               PXMoveBaseViewController::kCancelButton, PXMoveBaseViewController::kOkButton);
  }
}

void PXMoveTripRunner::sendQuitRequest() {
  PXMoveContext& context = screen_.moveContext_;
  if (context.move_id() <= 0) return;
  context.setIs_arrived(arrived_);
  PXMoveEndService::sharedInstance().sendQuitRequestInBackground(
      false, [weak = weakFactory_.weakPtr()](const PXResult&, int, const std::string&) {
        if (weak) weak->realQuitMove();
      });
}

void PXMoveTripRunner::realQuitMove() {
  kit::MainQueue::post([weak = screen_.weakPtr()] {
    if (!weak || !weak->navigationController()) return;
    kit::NavigationController* navigation = weak->navigationController();
    for (kit::ViewController* screen : navigation->viewControllers()) {
      if (screen->className() == PXMoveBaseViewController::kHomeScreen) {
        navigation->popToViewController(screen, false);
        return;
      }
    }
    navigation->popToRootViewController(false);
  });
}

void PXMoveTripRunner::onForceMoveDone(const kit::Notification& notification) {
  if (notification.userInfo["move_type"].intValue() != screen_.moveType) return;
  kit::NavigationController* navigation = screen_.navigationController();
  if (!navigation) return;
  const std::vector<kit::ViewController*> stack = navigation->viewControllers();
  if (stack.size() < 2) {
    navigation->popToRootViewController(false);
  } else {
    navigation->popToViewController(stack[1], false);
  }
}

void PXMoveTripRunner::showWatchers() {
  // Laid over the screen's window; the list's "加好友" pushes on the screen's stack.
  watchers_ = PXWatcherListViewController::showOver(screen_);
}

void PXMoveTripRunner::alarm() {
  kit::NavigationController* navigation = screen_.navigationController();
  if (!navigation) return;
  navigation->pushViewController(
      PXViewControllerScreen::controllerOf(PXScreenRegistry::sharedInstance().create(PXMessageScreen::kAlarm)), true);
}

// ---- A guardian's recording request ----

void PXMoveTripRunner::notifyStartRecord(int64_t msgId) {
  pendingTasks_.push_back(kit::MainQueue::postDelayed(kit::milliseconds(100), [weak = weakFactory_.weakPtr(), msgId] {
    if (weak) weak->showStartRecordView(msgId);
  }));
}

bool PXMoveTripRunner::canRecord() {
  // Only an answer that comes before the question returns counts.
  auto answer = std::make_shared<std::optional<bool>>();
  kit::AudioService::current().session().requestRecordPermission([answer](bool granted) { *answer = granted; });
  return answer->value_or(true);
}

void PXMoveTripRunner::showStartRecordView(int64_t msgId) {
  PXRemoteAskRecordingView* ask = screen_.askRecordingView();
  const bool permitted = canRecord();
  if (!PXRecordingView::isRecording(screen_.baseView())) {
    screen_.baseView()->bringSubviewToFront(ask);
    ask->setHidden(false);
    if (!permitted) {
      if (recordPermissionAlertView_) recordPermissionAlertView_->delegate = nullptr;
      recordPermissionAlertView_ = showAlert("", PXMoveBaseViewController::kNoMicrophoneText,
                                             PXMoveBaseViewController::kSettingsButton,
                                             PXMoveBaseViewController::kOkButton);
      return;
    }
    ask->startRecord();
  } else if (!permitted) {
    return;
  }
  const std::string id = std::to_string(msgId);
  std::optional<std::string>& ids = ask->msg_ids;
  ids = ids && !ids->empty() ? *ids + "," + id : id;
}

void PXMoveTripRunner::stopAskRecording() {
  PXRemoteAskRecordingView* ask = screen_.askRecordingView();
  if (!ask->recording()) return;
  // Safe: the view holds the callback that hides it.
  ask->onStop = [ask] { ask->setHidden(true); };
  ask->forceStopRecord();
}

bool PXMoveTripRunner::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) {
  if (&alert == quitAlertView_.get()) {
    quitAlertView_ = nullptr;
    if (index == 1) sendQuitRequest();
  } else if (&alert == delayAlertView_.get()) {
    delayAlertView_ = nullptr;
    if (index == 1) fireDelay();
  } else if (&alert == changeMoveTypeAlertView_.get()) {
    changeMoveTypeAlertView_ = nullptr;
    if (index == 1) {
      kit::MainQueue::post([] {
        kit::NotificationCenter::defaultCenter().post(PXNotification::kMoveIdChange, kit::Value{{"move_id", 0}});
      });
      _doStartMove();
    }
  } else if (&alert == recordPermissionAlertView_.get()) {
    recordPermissionAlertView_ = nullptr;
    if (index == 0) kit::PushService::current().openSettings();
    screen_.askRecordingView()->setHidden(true);
  } else {
    return false;
  }
  return true;
}

void PXMoveTripRunner::cancelPending() {
  for (kit::TaskId task : pendingTasks_) kit::MainQueue::cancel(task);
  pendingTasks_.clear();
  countdownTimer_.stop();
}
