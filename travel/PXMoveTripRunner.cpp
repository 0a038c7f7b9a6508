#include "travel/PXMoveTripRunner.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <utility>

#include "core/PXNotification.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/location/PXCoorUtil.h"
#include "core/location/PXUserLocInfo.h"
#include "core/messages/PXMessageScreen.h"
#include "core/move/PXMoveContext.h"
#include "core/move/PXMoveRescheduleService.h"
#include "core/net/PXOwedRequests.h"
#include "core/net/PXRequestKeeper.h"
#include "core/system/PXAlarmGate.h"
#include "kit/base/AppContext.h"
#include "kit/base/Time.h"
#include "kit/gui/Font.h"
#include "kit/gui/NavigationController.h"
#include "kit/services/AudioService.h"
#include "kit/services/MapPoiInfo.h"
#include "kit/services/PushService.h"
#include "travel/PXDelayAnimation.h"
#include "travel/PXMoveEndService.h"
#include "travel/PXRecordingView.h"
#include "travel/PXWatcherListViewController.h"
#include "travel/PXWillArriveHandler.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/alerts/PXProgressOverlay.h"
#include "ui/base/PXViewControllerScreen.h"

PXMoveTripRunner::PXMoveTripRunner(PXMoveTripRunnerDelegate& delegate, kit::ViewController& screen,
                                   PXMoveContext& context, const PXMoveTripPlaces& places)
    : delegate_(delegate), screen_(screen), context_(context), places_(places) {}

// A start in flight goes on: its answer is taken up without the screen.
PXMoveTripRunner::~PXMoveTripRunner() { PXRequestKeeper::keep(std::move(moveStartRequest_)); }

std::string PXMoveTripRunner::filled(const char* format) const {
  char text[256];
  std::snprintf(text, sizeof text, format, kind_.moveName.c_str());
  return text;
}

kit::WeakPtr<PXMaskAlertView> PXMoveTripRunner::showAlert(const std::string& title, const std::string& message,
                                                          const std::string& cancel, const std::string& other) {
  return PXMaskAlertView::show(std::make_unique<PXMaskAlertView>(title, "", message, weakFactory_.weakPtr(), cancel,
                                                                 std::vector<std::string>{other}));
}

// ---- Building ----

void PXMoveTripRunner::buildMovingView(kit::View& content, Kind kind, const kit::Image& quitBackground) {
  content_ = &content;
  kind_ = std::move(kind);
  const kit::Rect area = content.bounds();
  auto moving = std::make_unique<kit::View>(area);
  moving->setName("movingView");
  moving->setBackgroundColor(kit::Color::clear());

  auto footer = std::make_unique<kit::View>(kit::Rect{0, area.height - kPanelHeight, area.width, kPanelHeight});
  footer->setName("footerView");
  footer->setBackgroundColor(kit::Color::white());
  auto name = std::make_unique<kit::Label>(kit::Rect{15, 12, area.width - 130, 22});
  name->setName("locNameLbl");
  name->setFont(kit::Font::system(16));
  name->setTextColor(kit::Color::fromRGB(0x333333));
  locNameLbl_ = footer->addSubview(std::move(name));
  auto countdown = std::make_unique<kit::Label>(kit::Rect{15, 38, area.width - 130, 20});
  countdown->setName("countdownLbl");
  countdown->setFont(kit::Font::system(14));
  countdown->setTextColor(kit::Color::fromRGB(0xF18800));
  countdownLbl_ = footer->addSubview(std::move(countdown));
  auto quit = std::make_unique<kit::Button>(kit::Rect{area.width - 105, 15, 90, 40});
  quit->setName("quitMoveBtn");
  quit->setAutoresizingMask(kit::kFlexibleLeftMargin);
  quit->setTitleColor(kit::Color::fromRGB(0x333333), kit::ControlState::kNormal);
  quit->setTitle(kind_.quitMoveTitle, kit::ControlState::kNormal);
  quit->setBackgroundImage(quitBackground, kit::ControlState::kNormal);
  // Safe: the button belongs to the screen's view tree, and this part to the screen.
  quit->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { quitMove(true); });
  quitMoveBtn_ = footer->addSubview(std::move(quit));
  footerView_ = moving->addSubview(std::move(footer));
  moving->setHidden(true);

  movingView_ = content.addSubview(std::move(moving));
}

void PXMoveTripRunner::buildDelayButton(kit::Rect frame) {
  auto button = std::make_unique<kit::Button>(frame);
  button->setName("delayBtn");
  button->setImage(kit::Image::named("move_delay"), kit::ControlState::kNormal);
  // Safe: the button belongs to the screen's view tree, and this part to the screen.
  button->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { delay(); });
  delayBtn_ = content_->addSubview(std::move(button));
}

void PXMoveTripRunner::buildAskRecordingView() {
  auto ask = std::make_unique<PXRemoteAskRecordingView>(kit::Rect{60, 116, 200, 150});
  ask->setAutoresizingMask(kit::kFlexibleLeftMargin | kit::kFlexibleRightMargin);
  ask->setHidden(true);
  askRecordingView_ = content_->addSubview(std::move(ask));
  // Safe: the view belongs to the screen's view tree, and this part to the screen.
  askRecordingView_->onStop = [this] { askRecordingView_->setHidden(true); };
}

bool PXMoveTripRunner::resumeRunningTrip() {
  if (context_.move_id() == 0 || context_.type() != kind_.moveType) return false;
  running_ = true;
  shownMoveId_ = context_.move_id();
  locNameLbl_->setText(context_.to_pos() ? context_.to_pos()->loc_name : "");
  return true;
}

bool PXMoveTripRunner::followStartedTrip() {
  if (running_ || !content_ || context_.move_id() <= 0 || context_.type() != kind_.moveType) return false;
  if (startPending_) {
    // This screen's own start in flight prepared the context: its answer decides.
    if (moveStartRequest_) return false;
    startPending_ = false;
    PXProgressOverlay::hideAllHUDsForView(*content_, false);
  }
  resumeRunningTrip();
  delegate_.tripRunnerDidStart();
  return true;
}

// ---- Starting a trip ----

void PXMoveTripRunner::startMove() {
  const PXMoveContext& context = context_;
  const int32_t running = context.move_id();
  toForceEndMoveId_ = running >= 1 ? std::optional<std::string>(std::to_string(running)) : std::nullopt;
  if (running > 0 && context.type() != kind_.moveType) {
    changeMoveTypeAlertView_ = showAlert("", kind_.changeMoveTypeStr, kCancelButton, filled(kSwitchButton));
    return;
  }
  _doStartMove();
}

void PXMoveTripRunner::_doStartMove() {
  PXProgressOverlay* overlay = PXProgressOverlay::showHUDAddedTo(*content_, true);
  overlay->setLabelText(filled(kStartingText));
  startPending_ = true;
  delegate_.tripRunnerStartDidBegin();
}

void PXMoveTripRunner::routeAnswered(const kit::MapRouteResult& result, int errorCode, double factor) {
  if (!startPending_) return;  // the start has ended meanwhile
  const std::optional<int64_t> mean =
      errorCode == kit::kMapSearchNoError ? PXMoveRescheduleService::meanDuration(result) : std::nullopt;
  // An answer without a route is a failed start too: nothing else would end it.
  if (!mean) {
    moveStartFailed();
    return;
  }
  sendMoveRequestWithDuration(static_cast<long long>(static_cast<double>(*mean) * factor) +
                              PXMoveRescheduleService::kMargin);
}

PXMoveContext& PXMoveTripRunner::updateMoveContext(long long seconds) {
  PXMoveContext& context = context_;
  context.resetContext();
  if (places_.end) context.setTo_pos(places_.end->toUserLocInfo());
  const int32_t expect = static_cast<int32_t>(std::clamp<long long>(seconds, 0, INT32_MAX));
  context.setExpect(expect);
  context.setLatest_expect(expect);
  context.setStart_time(static_cast<int32_t>(kit::Time::now().wholeSecondsSince1970()));
  context.setType(kind_.moveType);
  if (places_.start) {
    const PXUserLocInfo here = places_.start->toUserLocInfo();
    context.setCurr_pos(here);
    context.addMoveLoc(here);
  }
  return context;
}

void PXMoveTripRunner::sendMoveRequestWithDuration(long long seconds) {
  PXMoveContext& context = updateMoveContext(seconds);
  PXParams params{{"pos", places_.start ? places_.start->toUserLocInfo().toDictionary() : kit::Value::dictionary()},
                  {"context", context.toDictionaryWithKeys({"to_pos", "type", "expect", "start_time"})}};
  if (toForceEndMoveId_ && *toForceEndMoveId_ != "0") params.set("force_end", *toForceEndMoveId_);
  if (moveStartRequest_) return;  // one start at a time
  moveStartRequest_ = PXGenericRequest::create("move/start", std::move(params));
  // A start repeated by the transport could make the server start two trips.
  moveStartRequest_->setFreshConnection(true);
  const int32_t startTime = context.start_time();
  // An orphaned start's trip is ended only once this start is answered too.
  std::shared_ptr<void> inFlight = PXMoveEndService::sharedInstance().startInFlight();
  // The answer may come after the screen has gone (the request is then kept
  // to its end), or after a sign-out: a trip the server made is not left behind.
  moveStartRequest_->onSuccess = [weak = weakFactory_.weakPtr(), startTime, moveType = kind_.moveType,
                                  signIn = PXMoveEndService::SignIn::current(), inFlight](const PXResult& result) {
    const int64_t moveId = result.value()["move_id"].intValue();
    const bool started = moveId > 0 && moveId <= INT32_MAX;
    PXMoveTripRunner* self = weak.get();
    if (!self) {
      if (started) takeUpStartedTrip(static_cast<int32_t>(moveId), startTime, moveType, signIn);
      return;
    }
    PXGenericRequest::discard(std::move(self->moveStartRequest_));
    if (started && !isPreparedFor(startTime, moveType, signIn)) {
      PXMoveEndService::sharedInstance().endStartedTrip(static_cast<int32_t>(moveId), signIn);
      self->moveStartFailed();
    } else if (started) {
      self->moveStartSuccess(static_cast<int32_t>(moveId));
    } else {
      self->moveStartFailed();
    }
  };
  moveStartRequest_->onError = [weak = weakFactory_.weakPtr(), inFlight](int, const std::string&) {
    PXMoveTripRunner* self = weak.get();
    if (!self) return;
    PXGenericRequest::discard(std::move(self->moveStartRequest_));
    self->moveStartFailed();
  };
  moveStartRequest_->doGet();
}

bool PXMoveTripRunner::isPreparedFor(int32_t startTime, int moveType, const PXMoveEndService::SignIn& signIn) {
  const PXMoveContext& context = PXMoveContext::sharedInstance();
  return context.move_id() == 0 && context.start_time() == startTime && context.type() == moveType &&
         PXMoveEndService::SignIn::current() == signIn;
}

void PXMoveTripRunner::takeUpStartedTrip(int32_t moveId, int32_t startTime, int moveType,
                                         const PXMoveEndService::SignIn& signIn) {
  if (isPreparedFor(startTime, moveType, signIn)) {
    // The shared context still holds the trip this start prepared, for the
    // same person: it runs as if the answer had come before the screen
    // went, and a trip screen of its kind takes it up.
    runStartedTrip(PXMoveContext::sharedInstance(), moveId);
    return;
  }
  // Another trip has been prepared or started since, or the person signed
  // out: this one is ended on the server, as the person who started it,
  // rather than shown to guardians as running.
  PXMoveEndService::sharedInstance().endStartedTrip(moveId, signIn);
}

void PXMoveTripRunner::runStartedTrip(PXMoveContext& context, int32_t moveId) {
  context.setMove_id(moveId);
  context.synchronize();
  postMoveIdChangeSoon(moveId);
}

void PXMoveTripRunner::postMoveIdChangeSoon(int32_t moveId) {
  kit::MainQueue::post([moveId] {
    kit::NotificationCenter::defaultCenter().post(PXNotification::kMoveIdChange, kit::Value{{"move_id", moveId}});
  });
}

void PXMoveTripRunner::moveStartSuccess(int32_t moveId) {
  startPending_ = false;
  PXProgressOverlay::hideAllHUDsForView(*content_, false);
  PXMoveContext& context = context_;
  runStartedTrip(context, moveId);
  running_ = true;
  shownMoveId_ = moveId;
  locNameLbl_->setText(context.to_pos() ? context.to_pos()->loc_name : "");
  delegate_.tripRunnerDidStart();
}

void PXMoveTripRunner::moveStartFailed() {
  startPending_ = false;
  PXProgressOverlay::hideAllHUDsForView(*content_, false);
  PXFastServiceAlertView::show(filled(kStartFailedText));
  delegate_.tripRunnerStartDidFail();
}

// ---- Running ----

void PXMoveTripRunner::timeUse() {
  updateCountDownView();
  // Safe: the timer belongs to this part. Restarting keeps a single chain.
  countdownTimer_.start(kit::seconds(kCountdownInterval), [this] { updateCountDownView(); });
}

void PXMoveTripRunner::updateCountDownView() {
  const PXMoveContext& context = context_;
  const long long now = kit::Time::now().wholeSecondsSince1970();
  // While the server cannot be told of a new estimate, the person sees the
  // one the phone made (the guardians will, once it arrives).
  const auto* estimates = kit::AppContext::current().existingSingleton<PXMoveRescheduleService>();
  const std::optional<int32_t> owed = estimates ? estimates->owedLatestExpect() : std::nullopt;
  long long remaining = static_cast<long long>(context.start_time()) + owed.value_or(context.latest_expect()) - now;
  // Near the destination the walker has arrived and the trip ends by itself:
  // the bar follows that countdown and never calls them overdue meanwhile.
  const PXWillArriveHandler* arriving = kit::AppContext::current().existingSingleton<PXWillArriveHandler>();
  if (arriving && arriving->isCountingDown()) {
    remaining = std::max<long long>({remaining, arriving->willArriveRemainTime(), 1});
  }
  countdownLbl_->setText(countdownText(remaining));
  countdownLbl_->sizeToFit();
}

std::string PXMoveTripRunner::countdownText(long long remaining) {
  char text[64];
  if (remaining < 1) return kOverdueText;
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
  delayAlertView_ = showAlert(kDelayTitle, kDelayMessage, kCancelButton, kOkButton);
}

void PXMoveTripRunner::fireDelay() {
  sendDelayRequest();
  kit::MainQueue::post([weak = weakFactory_.weakPtr()] {
    if (weak) PXDelayAnimation::create(weak)->fireAnimations();
  });
}

void PXMoveTripRunner::sendDelayRequest() {
  PXMoveContext& context = context_;
  context.setDelay_times(context.delay_times() + 1);
  const double deadline = static_cast<double>(context.start_time()) + context.latest_expect();
  const double now = kit::Time::now().secondsSince1970();
  // An overdue trip gets ten minutes from now.
  const long long seconds = now <= deadline ? kDelaySeconds : static_cast<long long>(now - deadline) + kDelaySeconds;
  PXParams params{{"pos", context.recentPositionParameter()},
                  {"delay", seconds},
                  {"context", context.toDictionaryWithKeys({"latest_expect", "delay_times", "time_used",
                                                            "start_time"})}};
  // Guardians are owed every delay the phone counts: each is stored before it
  // is sent and sent again until the server has it, whatever the screen does.
  PXOwedRequests::sharedInstance().send(
      PXGenericRequest::create("move/" + std::to_string(context.move_id()) + "/delay", std::move(params)),
      PXOwedRequests::kTripChangeLevel, PXMoveRescheduleService::tripChangeHandlers(context.move_id()));
  context.setLatest_expect(static_cast<int32_t>(std::min<long long>(context.latest_expect() + seconds, INT32_MAX)));
}

void PXMoveTripRunner::quitMove(bool fromButton) {
  PXMoveContext& context = context_;
  if (!fromButton || context.is_arrived()) {
    arrived_ = true;
    sendQuitRequest();
    return;
  }
  // Arrived only by where the phone is now: a saved or old position says nothing of it.
  const std::optional<PXUserLocInfo> here = context.recentPosition();
  arrived_ = here && context.to_pos() &&
             PXCoorUtil::isCoordinateNearTo(here->coordinate(), context.to_pos()->coordinate(), kArrivedDistance);
  if (arrived_) {
    sendQuitRequest();
  } else {
    quitAlertView_ = showAlert(kQuitTitle, filled(kQuitMessage), kCancelButton, kOkButton);
  }
}

void PXMoveTripRunner::sendQuitRequest() {
  PXMoveContext& context = context_;
  if (running_ && context.move_id() != shownMoveId_) {
    // The phone no longer runs the trip shown here, which the server may
    // still run: its end goes there (unless one is on its way or delivered),
    // and the screen closes.
    PXMoveEndService::sharedInstance().endStartedTrip(shownMoveId_, PXMoveEndService::SignIn::current());
    realQuitMove();
    return;
  }
  if (context.move_id() <= 0) return;
  context.setIs_arrived(arrived_);
  PXMoveEndService::sharedInstance().sendQuitRequestInBackground(
      false, [weak = weakFactory_.weakPtr()](const PXResult&, int, const std::string&) {
        if (weak) weak->realQuitMove();
      });
}

void PXMoveTripRunner::realQuitMove() {
  kit::MainQueue::post([weak = weakFactory_.weakPtr()] {
    if (!weak || !weak->screen_.navigationController()) return;
    kit::NavigationController* navigation = weak->screen_.navigationController();
    // The person went on from the trip screen (the alarm, opened while the
    // end was on its way): that screen stays.
    if (navigation->topViewController() != &weak->screen_) return;
    for (kit::ViewController* screen : navigation->viewControllers()) {
      if (screen->className() == kHomeScreen) {
        navigation->popToViewController(screen, false);
        return;
      }
    }
    navigation->popToRootViewController(false);
  });
}

void PXMoveTripRunner::closeIfTripEnded() {
  if (running_ && context_.move_id() != shownMoveId_) realQuitMove();
}

void PXMoveTripRunner::onForceMoveDone(const kit::Notification& notification) {
  if (notification.userInfo["move_type"].intValue() != kind_.moveType) return;
  kit::NavigationController* navigation = screen_.navigationController();
  if (!navigation) return;
  // The person went on from the trip screen (the alarm, opened while the
  // end was on its way): that screen is never closed under them.
  if (navigation->topViewController() != &screen_) return;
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
  // The bell answers under the end's overlay: the alarm screen it opens must too.
  PXMoveEndService::sharedInstance().stopCoveringForAlarm();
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
  const std::string id = std::to_string(msgId);
  if (PXAlarmGate::sharedInstance().isAlarmOpen()) {
    // The alarm's evidence has the microphone first: the request is
    // answered once the alarm screen has closed.
    waitingForAlarm_ = waitingForAlarm_.empty() ? id : waitingForAlarm_ + "," + id;
    return;
  }
  answerRequests(id);
}

void PXMoveTripRunner::alarmGateChanged(const kit::Notification& notification) {
  if (notification.userInfo["open"].boolValue() || waitingForAlarm_.empty()) return;
  answerRequests(std::exchange(waitingForAlarm_, {}));
}

void PXMoveTripRunner::answerRequests(const std::string& msgIds) {
  if (msgIds.empty()) return;
  PXRemoteAskRecordingView* ask = askRecordingView_;
  const bool permitted = canRecord();
  // A recording captured now (the guardian's, or the user's own held note)
  // answers the request; only when none runs is the prompt shown.
  PXRecordingView* answering = PXRecordingView::capturingView(content_);
  if (!answering) {
    content_->bringSubviewToFront(ask);
    ask->setHidden(false);
    if (!permitted) {
      if (recordPermissionAlertView_) recordPermissionAlertView_->delegate = nullptr;
      // Like every alert, it leaves the bell free and waits for the alarm.
      recordPermissionAlertView_ = PXMaskAlertView::show(
          std::make_unique<PXMaskAlertView>("", "", kNoMicrophoneText, weakFactory_.weakPtr(),
                                            kSettingsButton, std::vector<std::string>{kOkButton}));
      return;
    }
    ask->startRecord();
    if (!ask->capturing()) {
      // Nothing records (no microphone could be opened): no prompt is left
      // waiting for a recording that never comes.
      ask->setHidden(true);
      PXFastServiceAlertView::show(kCannotRecordText);
      return;
    }
    answering = ask;
  } else if (!permitted) {
    return;
  }
  std::optional<std::string>& ids = answering->msg_ids;
  ids = ids && !ids->empty() ? *ids + "," + msgIds : msgIds;
}

void PXMoveTripRunner::stopAskRecording() {
  PXRemoteAskRecordingView* ask = askRecordingView_;
  if (!ask->recording()) return;
  // Safe: the view holds the callback that hides it.
  ask->onStop = [ask] { ask->setHidden(true); };
  ask->forceStopRecord();
}

void PXMoveTripRunner::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) {
  if (&alert == quitAlertView_.get()) {
    quitAlertView_ = nullptr;
    if (index == 1) sendQuitRequest();
  } else if (&alert == delayAlertView_.get()) {
    delayAlertView_ = nullptr;
    if (index == 1) fireDelay();
  } else if (&alert == changeMoveTypeAlertView_.get()) {
    changeMoveTypeAlertView_ = nullptr;
    if (index == 1) {
      postMoveIdChangeSoon(0);
      _doStartMove();
    }
  } else if (&alert == recordPermissionAlertView_.get()) {
    recordPermissionAlertView_ = nullptr;
    if (index == 0) kit::PushService::current().openSettings();
    askRecordingView_->setHidden(true);
  }
}

void PXMoveTripRunner::cancelPending() {
  for (kit::TaskId task : pendingTasks_) kit::MainQueue::cancel(task);
  pendingTasks_.clear();
  countdownTimer_.stop();
}
