#include "movecar/PXMoveCarStatusViewController.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/PXNotification.h"
#include "core/kit/QKString.h"
#include "core/kit/QKURL.h"
#include "core/messages/PXMessageHandler.h"
#include "core/net/PXRequestKeeper.h"
#include "core/system/PXFastServiceNetWorkState.h"
#include "kit/base/AppContext.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/ImageLoader.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "movecar/PXMoveCarRecord.h"
#include "ui/alerts/PXFastServiceAlertView.h"

using namespace std::chrono_literals;

namespace {

using Phase = PXMoveCarRecordShift::Phase;

constexpr double kFadeDuration = 0.5;  // fades and slides of the status area
constexpr double kButtonFadeDuration = 0.3;
constexpr double kFlightDuration = 0.5;
constexpr double kBackdropFadeDuration = 0.2;
constexpr double kButtonDrop = 20;   // the comment button and the avatar dip before the flight
constexpr double kAvatarRise = 71.5;  // from the button's avatar to the panel's
constexpr double kPictureSide = 94;
constexpr double kSmallPictureSide = 70;
constexpr double kTimeLeftSide = 128;
constexpr double kButtonWidth = 205;
constexpr double kButtonHeight = 35;
constexpr double kFinishBelowRetry = 50;
constexpr double kCommentButtonWidth = 155;
constexpr double kCommentButtonHeight = 40;
constexpr double kCommentButtonTop = 20;
constexpr int kMoveCarMessageCategory = 4;
constexpr char kPulseKey[] = "gourpTrans";
constexpr char kBounceKey[] = "bounce";
constexpr char kAnimationIndexKey[] = "animationIndex";
constexpr char kRingKey[] = "strokeEnd";
constexpr char kMaleAvatar[] = "login_avatar_male";

kit::AnimationOptions easeIn() {
  kit::AnimationOptions options;
  options.curve = kit::AnimationOptions::Curve::kEaseIn;
  return options;
}

// Alpha `from` -> `to`, ease-in.
void fade(kit::View* view, float from, float to, double duration, std::function<void(bool)> done = {}) {
  view->setAlpha(from);
  kit::View::animate(duration, [view, to] { view->setAlpha(to); }, std::move(done), easeIn());
}

void moveCenter(kit::View* view, kit::Point to, double duration, std::function<void(bool)> done = {}) {
  kit::View::animate(duration, [view, to] { view->setCenter(to); }, std::move(done), easeIn());
}

kit::Point shifted(kit::Point point, double dx, double dy) { return {point.x + dx, point.y + dy}; }

// A circle of `radius` around the layer's position, as a rounded square.
std::unique_ptr<kit::ShapeLayer> ringLayer(double radius, uint32_t strokeARGB, double lineWidth) {
  auto layer = std::make_unique<kit::ShapeLayer>();
  layer->setPath(kit::Path::roundedRect({-radius, -radius, 2 * radius, 2 * radius}, radius));
  layer->setFillColor(kit::Color::clear());
  layer->setStrokeColor(kit::Color::fromARGB(strokeARGB));
  layer->setLineWidth(lineWidth);
  return layer;
}

std::unique_ptr<kit::Button> actionButton(const kit::Rect& frame, const char* title, uint32_t backgroundARGB,
                                          uint32_t borderARGB) {
  auto button = std::make_unique<kit::Button>(frame);
  button->setBackgroundColor(kit::Color::fromARGB(backgroundARGB));
  button->setTitle(title, kit::ControlState::kNormal);
  button->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  button->titleLabel()->setFont(kit::Font::named("STHeitiSC-Light", 15));
  button->layer()->setCornerRadius(kButtonHeight / 2);
  button->setClipsToBounds(true);
  button->layer()->setBorderColor(kit::Color::fromARGB(borderARGB));
  button->layer()->setBorderWidth(1 / kit::Screen::main().scale());
  button->setHidden(true);
  return button;
}

}  // namespace

PXMoveCarStatusViewController::PXMoveCarStatusViewController(std::shared_ptr<PXMoveCar> moveCar)
    : moveCarDataModel_(std::move(moveCar)) {}

PXMoveCarStatusViewController::~PXMoveCarStatusViewController() {
  delayedWork_.cancelAll();
  progressTimer_.stop();
  // The overlays' host outlives this screen: the screen sits on that
  // navigation controller's stack (inside its container) until it goes.
  if (commentView_) commentView_->cancleObserver();
  removeOverlays();
  // An urge, a finish or a give-up still reaches the server; their answers
  // reach this screen only weakly.
  PXRequestKeeper::keep(std::move(retryRequest_));
  PXRequestKeeper::keep(std::move(handleRequest_));
}

// MARK: - Small helpers

PXMoveCarRecordShift* PXMoveCarStatusViewController::last() const {
  return moveCarDataModel_ && moveCarDataModel_->last ? &*moveCarDataModel_->last : nullptr;
}

kit::View* PXMoveCarStatusViewController::overlayHost() const {
  kit::NavigationController* navigation = naviController ? naviController : navigationController();
  return navigation ? navigation->view() : nullptr;
}

std::string PXMoveCarStatusViewController::timeGoneText(std::optional<int64_t> estimatedTotal,
                                                        const std::string& carNo) {
  return std::to_string(estimatedTotal.value_or(0) / 60) + "分钟过去了\n" + carNo + "来了吗？";
}

std::string PXMoveCarStatusViewController::commentCountText(int64_t count) {
  return count < 1 ? kNoNewCommentsText : std::to_string(count) + "条新消息";
}

double PXMoveCarStatusViewController::ringStartShare(double timeLeft, double total) {
  if (!(total > timeLeft) || !(total > 0)) return 0;
  return std::clamp((total - timeLeft) / total, 0.0, 1.0);
}

std::function<void(bool)> PXMoveCarStatusViewController::whenFinished(Step step) {
  return [weak = weakFactory_.weakPtr(), step](bool finished) {
    if (PXMoveCarStatusViewController* self = weak.get(); self && finished) (self->*step)();
  };
}

// MARK: - Life cycle

void PXMoveCarStatusViewController::registerNotifications() {
  observe(kit::ApplicationNotification::kDidBecomeActive,
          [this](const kit::Notification&) { applicationBecomeActive(); });
  observe(kit::ApplicationNotification::kDidEnterBackground,
          [this](const kit::Notification&) { applicationDidEnterBackground(); });
  observe(PXNotification::kMoveCarStatusRefresh, [this](const kit::Notification&) { refreshVC(); });
  observe(PXNotification::kMoveCarComment, [this](const kit::Notification&) { refreshVC(); });
  observe(PXNotification::kNewMessage, [this](const kit::Notification&) { updatePushMessage(); });
}

void PXMoveCarStatusViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  view()->setExclusiveTouch(true);
  view()->setMultipleTouchEnabled(false);
  baseView()->setBackgroundColor(kit::Color::fromARGB(0xFFFAFAFA));
  buildStatusArea();
  if (last()) startPolling();
  createCommnetButton();
}

void PXMoveCarStatusViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  if (isEverRequestProgress_) {
    resumeAfterAbsence();
  } else {
    resumeBeforeAnyStatus();
  }
}

void PXMoveCarStatusViewController::viewWillDisappearFromParent(bool /*animated*/) {
  if (commentsAvatarView_) commentsAvatarView_->setHidden(true);
  if (commentView_) commentView_->saveFailedCommentWhenDisappear();
}

void PXMoveCarStatusViewController::viewDidDisappear(bool animated) {
  PXBaseViewController::viewDidDisappear(animated);
  delayedWork_.cancelAll();
  if (progressTimer_.isRunning()) pollingInterrupted_ = true;
  stopPolling();
  blueTimeLeftLayer_->setHidden(true);
  if (commentView_) commentView_->cancleObserver();
  removeOverlays();
}

void PXMoveCarStatusViewController::applicationDidEnterBackground() {
  isEverEnterBackground_ = true;
  delayedWork_.cancelAll();
  if (blueTimeLeftLayer_) blueTimeLeftLayer_->setHidden(true);
  if (progressTimer_.isRunning()) pollingInterrupted_ = true;
  stopPolling();
}

void PXMoveCarStatusViewController::applicationBecomeActive() {
  if (!isEverEnterBackground_) return;
  if (!isEverRequestProgress_) {
    // The first poll may still be on its way: its answer must find polling running.
    if (pollingInterrupted_) {
      isEverEnterBackground_ = false;
      resumeBeforeAnyStatus();
    }
    return;
  }
  isEverEnterBackground_ = false;
  resumeAfterAbsence();
}

void PXMoveCarStatusViewController::resumeBeforeAnyStatus() {
  if (!pollingInterrupted_ || !last()) return;
  pollingInterrupted_ = false;
  if (request_ && request_->isInFlight()) {
    // The poll on its way answers for now; the next one keeps the usual time.
    // Safe: the timer is a member and stops in its destructor.
    progressTimer_.start(kit::seconds(kPollInterval), [this] { requestProgress(); });
  } else {
    startPolling();
  }
}

void PXMoveCarStatusViewController::resumeAfterAbsence() {
  PXMoveCarRecordShift* shift = last();
  if (!shift) return;
  pollingInterrupted_ = false;
  if (PXFastServiceNetWorkState::getNetWorkState() != 0) {
    // The server then answers with the full state, whatever it was. Should
    // that poll fail, a countdown comes back rather than stay frozen, hidden.
    if (shift->status.value_or(0) == 3) countdownBeforeReturn_ = true;
    shift->status = -1;
  } else {
    // A countdown goes on from what it had counted down to.
    setViewStatusWithMoveCarStatus();
  }
  startPolling();
}

void PXMoveCarStatusViewController::updatePushMessage() {
  PXMessageHandler::sharedInstance().updateMessageCategoryReaded(kMoveCarMessageCategory);
}

void PXMoveCarStatusViewController::retryBtnClicked(void* /*sender*/) { pollAtOnce(); }

// MARK: - Polling

void PXMoveCarStatusViewController::startPolling() {
  progressTimer_.stop();
  // Safe: the timer is a member and stops in its destructor.
  progressTimer_.start(kit::seconds(kPollInterval), [this] { requestProgress(); });
  requestProgress();
}

void PXMoveCarStatusViewController::pollAtOnce() {
  // A running timer keeps its schedule.
  if (!progressTimer_.isRunning()) {
    // Safe: the timer is a member and stops in its destructor.
    progressTimer_.start(kit::seconds(kPollInterval), [this] { requestProgress(); });
  }
  requestProgress();
}

void PXMoveCarStatusViewController::stopPolling() { progressTimer_.stop(); }

void PXMoveCarStatusViewController::requestProgress() {
  const PXMoveCarRecordShift* shift = last();
  // Loading the view starts polling; an answer needs the status area.
  if (!shift || !isViewLoaded()) return;
  ++requestProgreddCount_;
  // The first ask is for the full state, and so is every poll until one of
  // them is answered: a status message arriving as the page opens replaces
  // the first poll at once, and the replacement must still ask for it.
  const int64_t lastStatus = isEverProgress_ ? shift->status.value_or(0) : -1;
  // The sid comes from the server or a push message and goes into the path: escaped.
  const std::string path = std::string(kStatusPath) + "?sid=" + qk_URLEncodedString(shift->sid) +
                           "&last_status=" + std::to_string(lastStatus);
  // Replacing the poll in flight cancels it.
  request_ = PXGenericRequest::create(path, std::nullopt, weakFactory_.weakPtr(),
                                      PXRecordClass::of<PXMoveCarRecord>("PXMoveCarRecord"));
  request_->doGet();
}

void PXMoveCarStatusViewController::requestOnSuccess(PXGenericRequest& request, const PXResult& result) {
  if (&request == request_.get()) {
    pollDidSucceed(result);
  } else if (&request == retryRequest_.get()) {
    pollAtOnce();
  }
}

void PXMoveCarStatusViewController::requestOnError(PXGenericRequest& request, int /*err_no*/,
                                                   const std::string& msg) {
  if (&request == request_.get()) {
    pollDidFail();
  } else if (&request == retryRequest_.get()) {
    retryButton_->setEnabled(true);
    PXFastServiceAlertView::show(msg);
  }
}

void PXMoveCarStatusViewController::reportFinishRequestProgress() {
  if (PXMoveCarDelegate* d = delegate.get()) d->didFinishRequestProgress();
}

void PXMoveCarStatusViewController::pollDidFail() {
  // A later poll failing shows nothing new and the timer goes on; after a
  // return, the status shown before shows again, its countdown running on.
  if (isEverAnswered_) {
    PXMoveCarRecordShift* shift = last();
    if (std::exchange(countdownBeforeReturn_, false) && shift) {
      // The countdown goes on from what it had counted down to, as without a network.
      shift->status = 3;
      setViewStatusWithMoveCarStatus();
    }
    return;
  }
  isEverAnswered_ = true;
  reportFinishRequestProgress();
  showDataErrorView();
  stopPolling();
}

void PXMoveCarStatusViewController::pollDidSucceed(const PXResult& result) {
  // Later polls ask from the status shown, not for the full state.
  isEverProgress_ = true;
  countdownBeforeReturn_ = false;
  const bool firstAnswer = !isEverAnswered_;
  isEverAnswered_ = true;
  if (firstAnswer) reportFinishRequestProgress();
  PXMoveCarRecordShift* shown = last();
  if (!shown) return;
  // During a countdown the ring stands where the picture was.
  const bool counting = shown->status.value_or(0) == 3 && shown->estimated_time && *shown->estimated_time > 0;
  statusImageView_->setHidden(counting);
  if (counting) statusImageView_->setAlpha(0);
  hideDataErrorView();

  const PXMoveCarRecord* record = result.recordAs<PXMoveCarRecord>();
  if (!record) return;
  if (record->shift && qk_isNotBlank(record->shift->car_no)) {
    PXMoveCarRecordShift shift = *record->shift;
    shift.sid = shown->sid;  // the screen stays on the request it was opened with
    moveCarDataModel_->last = std::move(shift);
    const kit::WeakPtr<PXMoveCarStatusViewController> self = weakFactory_.weakPtr();
    setViewStatusWithMoveCarStatus(firstAnswer);
    // A report to the container may have taken this page down.
    if (!self) return;
  }
  new_comment_count_ = record->talk ? record->talk->comments_new_count.value_or(0) : 0;
  refreshCommentButton();
  if (needShowCommentImmediately && !isEverRequestProgress_) {
    // Safe: delayedWork_ is a member and cancels its tasks when it dies.
    delayedWork_.perform(300ms, [this] { showCommentViewWhenNoti(); });
  }
  if (!isEverSetAvatar_ && record->talk && !record->talk->avatar.empty()) {
    commentsAvatarString_ = record->talk->avatar;
    isEverSetAvatar_ = true;
    const kit::Image placeholder = kit::Image::named(kMaleAvatar);
    if (commentAvatarHolderView_) {
      kit::ImageLoader::sharedInstance().setImageWithURL(*commentAvatarHolderView_, commentsAvatarString_, placeholder);
    }
    if (commentsAvatarView_) {
      kit::ImageLoader::sharedInstance().setImageWithURL(*commentsAvatarView_, commentsAvatarString_, placeholder);
    }
  }
  isEverRequestProgress_ = true;
}

// MARK: - Rendering a status

void PXMoveCarStatusViewController::setStatusPicture(const std::string& name, bool small) {
  statusImageView_->setImage(kit::Image::named(name));
  if (small) statusImageView_->setBounds({0, 0, kSmallPictureSide, kSmallPictureSide});
}

void PXMoveCarStatusViewController::setViewStatusWithMoveCarStatus(bool firstAnswer) {
  PXMoveCarRecordShift* shift = last();
  if (!shift) return;
  const int64_t s = shift->status.value_or(0);
  const Phase phase = PXMoveCarRecordShift::phaseOf(s);
  if (phase == Phase::kTimedOut || phase == Phase::kClosed) {
    setStatusPicture("movecar_status_time_cancle", true);
  } else if (phase == Phase::kDone) {
    setStatusPicture("movecar_status_time_done", true);
    statusDescLabel_->setText(shift->desc);
    statusDescLabel_->setHidden(false);
    retryButton_->setHidden(true);
    finishButton_->setHidden(true);
    if (PXMoveCarStatusContainer* parent = parentVC.get()) parent->setGiveupButtonHidden(true);
    stopPolling();
    return;
  }

  statusDescLabel_->setHidden(false);
  switch (phase) {
    case Phase::kContacting:
      setStatusPicture("movecar_status_send", false);
      statusDescLabel_->setText(shift->desc);
      retryButton_->setHidden(true);
      finishButton_->setHidden(true);
      contactingOwnerAnimation();
      isEverContacting_ = true;
      break;
    case Phase::kNoContact:
      if (firstAnswer) {
        setStatusPicture("movecar_status_send", false);
        circleLayer_->setHidden(true);
      }
      statusDescLabel_->setText(shift->desc);
      retryButton_->setHidden(true);
      finishButton_->setHidden(true);
      stopPolling();
      delayedWork_.cancelAll();
      showOutOfTimeAlert(std::make_unique<PXMaskAlertView>("", "", shift->desc, weakFactory_.weakPtr(),
                                                           kConfirmTitle));
      break;
    case Phase::kAnswered:
      renderAnswered();
      break;
    case Phase::kUrged:
      renderUrged();
      break;
    case Phase::kClosed:
      statusDescLabel_->setText(shift->desc);
      retryButton_->setHidden(true);
      finishButton_->setHidden(true);
      stopPolling();
      if (PXMoveCarStatusContainer* parent = parentVC.get()) parent->setGiveupButtonHidden(true);
      break;
    case Phase::kTimedOut:
      statusDescLabel_->setText(shift->desc);
      retryButton_->setHidden(true);
      finishButton_->setHidden(true);
      stopPolling();
      delayedWork_.cancelAll();
      if (firstAnswer) {
        showOutOfTimeAlert(std::make_unique<PXMaskAlertView>("", "", kOutOfTimeQuestion, weakFactory_.weakPtr(),
                                                             kGiveupTitle, std::vector<std::string>{kMovedTitle}));
      } else if (PXMoveCarDelegate* d = delegate.get()) {
        // The container asks the question itself; it may take this page down.
        d->didOutOfTime(shift->sid, std::nullopt, true);
      }
      break;
    case Phase::kDone:
    case Phase::kOther:
      break;
  }
}

void PXMoveCarStatusViewController::showOutOfTimeAlert(std::unique_ptr<PXMaskAlertView> alert) {
  // One slot: an older notice would answer to nothing, so it goes.
  if (PXMaskAlertView* older = outoftimeAlertView_.get()) older->hide();
  outoftimeAlertView_ = PXMaskAlertView::show(std::move(alert));
}

void PXMoveCarStatusViewController::renderAnswered() {
  PXMoveCarRecordShift& shift = *last();
  if (!shift.estimated_time) return;
  // The time-gone question shows already.
  if (*shift.estimated_time <= 0 && isEverFinishRefreshTime_) return;
  statusDescLabel_->setText(shift.desc);
  if (isEverContacting_) {
    finishButton_->setHidden(true);
    contactedOwnerAnimation();
    isEverContacting_ = false;
  } else if (*shift.estimated_time >= 1) {
    // Each answer during the countdown restarts it from the server's value.
    contactedViewShowAnimation();
  } else {
    showTryAgainViewAnimation(true);
  }
}

void PXMoveCarStatusViewController::renderUrged() {
  finishButton_->setHidden(false);
  if (isEverRetryAnimation_) return;
  isEverRetryAnimation_ = true;
  if (isEverClickRetryButton_) {
    retryButtonClickHideAnimation();
  } else {
    retryButton_->setHidden(true);
    retryButtonClickShowAnimation();
  }
}

// MARK: - The status area

void PXMoveCarStatusViewController::buildStatusArea() {
  kit::View* content = baseView();
  const double w = kit::Screen::main().bounds().width;
  const double v = (content->bounds().height - 133) / 2 - 43;

  auto background = std::make_unique<kit::ImageView>(kit::Image::named("movecar_status_bg"));
  background->setFrame(content->bounds());
  background->setBackgroundColor(kit::Color::clear());
  content->addSubview(std::move(background));

  auto picture = std::make_unique<kit::ImageView>();
  picture->setFrame({(w - kPictureSide) / 2, v + 7, kPictureSide, kPictureSide});
  picture->setBackgroundColor(kit::Color::clear());
  picture->setHidden(true);
  statusImageView_ = content->addSubview(std::move(picture));
  const kit::Point center = statusImageView_->center();

  auto circle = ringLayer(45, 0xFFB6D0E3, 2);
  circle->setPosition(center);
  circle->setHidden(true);
  circleLayer_ = content->layer()->addSublayer(std::move(circle));

  auto timeLeft = std::make_unique<kit::View>(kit::Rect{0, 0, kTimeLeftSide, kTimeLeftSide});
  timeLeft->setCenter(center);
  timeLeft->layer()->setCornerRadius(kTimeLeftSide / 2);
  timeLeft->setClipsToBounds(true);
  timeLeft->setBackgroundColor(kit::Color::fromARGB(0xFFF2F2F2));
  timeLeft->setHidden(true);
  timeLeftView_ = content->insertSubviewBelow(std::move(timeLeft), statusImageView_);
  const kit::Point ringCenter{kTimeLeftSide / 2, kTimeLeftSide / 2};
  auto grey = ringLayer(62, 0xFFD8D8D8, 4);
  grey->setPosition(ringCenter);
  greyTimeLeftLayer_ = timeLeftView_->layer()->addSublayer(std::move(grey));
  auto blue = ringLayer(62, 0xFF43C68D, 4);
  blue->setPosition(ringCenter);
  blueTimeLeftLayer_ = timeLeftView_->layer()->addSublayer(std::move(blue));
  auto display = std::make_unique<PXMoveCarDisplayView>(kit::Rect{0, 45, kTimeLeftSide, 38});
  display->setBackgroundColor(kit::Color::clear());
  display->setOpaque(false);
  timeLeftLabel_ = timeLeftView_->addSubview(std::move(display));

  auto desc = std::make_unique<kit::Label>(kit::Rect{0, v + 114, w, 40});
  desc->setBackgroundColor(kit::Color::clear());
  desc->setTextColor(kit::Color::fromARGB(0xFF5C5C5E));
  desc->setFont(kit::Font::system(16));
  desc->setNumberOfLines(2);
  desc->setTextAlignment(kit::TextAlign::kCenter);
  desc->setVerticalAlignment(kit::VerticalAlignment::kTop);
  desc->setHidden(true);
  statusDescLabel_ = content->addSubview(std::move(desc));

  const kit::Rect buttonFrame{(w - kButtonWidth) / 2, v + 214, kButtonWidth, kButtonHeight};
  retryButton_ = content->addSubview(actionButton(buttonFrame, kRetryTitle, 0xFFF89C76, 0xFFE1845E));
  // Safe: the buttons belong to this screen's view tree.
  retryButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { retryButtonClicked(); });
  finishButton_ = content->addSubview(actionButton(buttonFrame, kFinishTitle, 0xFF35C284, 0xFF2BA871));
  finishButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { finishButtonClicked(); });
}

void PXMoveCarStatusViewController::contactingOwnerAnimation() {
  circleLayer_->setHidden(false);
  auto scale = std::make_unique<kit::BasicAnimation>("transform.scale");
  scale->fromValue = 1.0;
  scale->toValue = 1.3;
  scale->duration = 1.5;
  auto opacity = std::make_unique<kit::KeyframeAnimation>("opacity");
  opacity->values = {1.0, 0.4, 0.0};
  opacity->keyTimes = {0, 0.5, 1.0, 1.5};
  auto group = std::make_unique<kit::AnimationGroup>();
  group->timingFunction = kit::TimingFunction::kLinear;
  group->duration = 1.5;
  group->repeatCount = kit::Animation::kRepeatForever;
  group->removedOnCompletion = false;
  group->fillMode = kit::FillMode::kForwards;
  group->animations.push_back(std::move(scale));
  group->animations.push_back(std::move(opacity));
  // Under the same key a new pulse replaces the running one.
  circleLayer_->addAnimation(std::move(group), kPulseKey);
}

void PXMoveCarStatusViewController::contactedOwnerAnimation() {
  circleLayer_->removeAllAnimations();
  circleLayer_->setHidden(true);
  auto bounce = std::make_unique<kit::BasicAnimation>("transform.translation.y");
  bounce->fromValue = 0.0;
  bounce->toValue = -10.0;
  bounce->duration = 0.3;
  bounce->autoreverses = true;
  bounce->repeatCount = 2;
  bounce->timingFunction = kit::TimingFunction::kEaseInEaseOut;
  bounce->setValue(kAnimationIndexKey, 0);
  bounce->onStop = [weak = weakFactory_.weakPtr()](kit::Animation& animation, bool finished) {
    if (PXMoveCarStatusViewController* self = weak.get()) self->animationDidStop(animation, finished);
  };
  statusImageView_->layer()->addAnimation(std::move(bounce), kBounceKey);
}

void PXMoveCarStatusViewController::animationDidStop(kit::Animation& animation, bool finished) {
  if (finished && animation.value(kAnimationIndexKey) == 0.0) contactingViewHiddenAnimation();
}

void PXMoveCarStatusViewController::contactingViewHiddenAnimation() {
  fade(statusImageView_, 1, 0, kFadeDuration);
  fade(statusDescLabel_, 1, 0, kFadeDuration, whenFinished(&PXMoveCarStatusViewController::contactedViewShowAnimation));
}

void PXMoveCarStatusViewController::contactedViewShowAnimation() {
  statusImageView_->setHidden(true);
  statusDescLabel_->setText(last()->desc);
  timeGoneAnimation();
  statusDescLabel_->setHidden(false);
  finishButton_->setHidden(false);
  if (!timeLeftView_->isHidden()) return;
  // The countdown's first showing.
  kit::Rect line = statusDescLabel_->frame();
  line.y = timeLeftView_->frame().y + timeLeftView_->frame().height + 15;
  statusDescLabel_->setFrame(line);
  timeLeftView_->setHidden(false);
  fade(timeLeftView_, 0, 1, kFadeDuration);
  fade(statusDescLabel_, 0, 1, kFadeDuration);
  fade(finishButton_, 0, 1, kFadeDuration);
}

void PXMoveCarStatusViewController::timeGoneAnimation() {
  statusImageView_->setHidden(true);
  const PXMoveCarRecordShift& shift = *last();
  const double a = static_cast<double>(shift.estimated_time.value_or(0));
  const double t = static_cast<double>(shift.estimated_total.value_or(0));
  ringStart_ = ringStartShare(a, t);
  ringSeconds_ = a;
  blueTimeLeftLayer_->setHidden(false);
  auto ring = std::make_unique<kit::BasicAnimation>(kRingKey);
  ring->duration = a;
  ring->repeatCount = 1;
  ring->timingFunction = kit::TimingFunction::kLinear;
  ring->fromValue = ringStart_;
  ring->toValue = 1.0;
  blueTimeLeftLayer_->addAnimation(std::move(ring), kRingKey);
  // At most one tick chain: a waiting tick gives way to the new one.
  delayedWork_.cancelAll();
  refreshTimeLeftView();
}

void PXMoveCarStatusViewController::refreshTimeLeftView() {
  PXMoveCarRecordShift* shift = last();
  if (!shift || !shift->estimated_time) return;
  const int64_t n = *shift->estimated_time;
  if (n < 1) {
    blueTimeLeftLayer_->setStrokeEnd(1);
    finishRefreshTimeAnimation();
    return;
  }
  timeLeftLabel_->setMinute(static_cast<int>(n / 60));
  timeLeftLabel_->setSecond(static_cast<int>(n % 60));
  timeLeftLabel_->setNeedsDisplay();
  shift->estimated_time = n - 1;
  // The share the ring's animation has reached, so that a still picture of
  // the screen shows it too.
  const double gone = ringSeconds_ > 0 ? std::clamp((ringSeconds_ - static_cast<double>(n)) / ringSeconds_, 0.0, 1.0)
                                       : 1.0;
  blueTimeLeftLayer_->setStrokeEnd(ringStart_ + (1 - ringStart_) * gone);
  // Safe: delayedWork_ is a member and cancels its tasks when it dies.
  delayedWork_.perform(1s, [this] { refreshTimeLeftView(); });
}

void PXMoveCarStatusViewController::finishRefreshTimeAnimation() {
  fade(timeLeftView_, 1, 0, kFadeDuration);
  fade(statusDescLabel_, 1, 0, kFadeDuration, whenFinished(&PXMoveCarStatusViewController::showTryAgainFromCountdown));
}

void PXMoveCarStatusViewController::showTryAgainViewAnimation(bool appear) {
  isEverFinishRefreshTime_ = true;
  const PXMoveCarRecordShift& shift = *last();
  statusDescLabel_->setText(timeGoneText(shift.estimated_total, shift.car_no));
  statusImageView_->setImage(kit::Image::named("movecar_status_terrible"));
  kit::Rect line = statusDescLabel_->frame();
  line.y = statusImageView_->frame().y + statusImageView_->frame().height + 20;
  statusDescLabel_->setFrame(line);
  timeLeftView_->setHidden(true);
  statusImageView_->setHidden(false);
  retryButton_->setHidden(false);
  fade(statusImageView_, 0, 1, kFadeDuration);
  fade(statusDescLabel_, 0, 1, kFadeDuration);
  fade(retryButton_, 0, 1, kFadeDuration);
  const kit::Point below = shifted(retryButton_->center(), 0, kFinishBelowRetry);
  if (appear) {
    finishButton_->setHidden(false);
    finishButton_->setCenter(below);
    fade(finishButton_, 0, 1, kFadeDuration);
  } else {
    moveCenter(finishButton_, below, kFadeDuration);
  }
}

void PXMoveCarStatusViewController::retryButtonClickHideAnimation() {
  fade(statusImageView_, 1, 0, kFadeDuration);
  fade(statusDescLabel_, 1, 0, kFadeDuration);
  fade(retryButton_, 1, 0, kFadeDuration, whenFinished(&PXMoveCarStatusViewController::retryButtonClickShowAnimation));
}

void PXMoveCarStatusViewController::retryButtonClickShowAnimation() {
  retryButton_->setHidden(true);
  statusImageView_->setImage(kit::Image::named("movecar_status_again"));
  statusDescLabel_->setText(kUrgedText);
  fade(statusImageView_, 0, 1, kFadeDuration);
  fade(statusDescLabel_, 0, 1, kFadeDuration);
  if (isEverClickRetryButton_) {
    // It takes the urge button's place.
    moveCenter(finishButton_, retryButton_->center(), kFadeDuration);
  } else {
    fade(finishButton_, 0, 1, kFadeDuration);
  }
}

// MARK: - Urging, finishing, giving up

void PXMoveCarStatusViewController::retryButtonClicked() {
  retryAlertView_ = PXMaskAlertView::show(std::make_unique<PXMaskAlertView>(
      "", "", kRetryQuestion, weakFactory_.weakPtr(), kCancelTitle, std::vector<std::string>{kConfirmTitle}));
}

void PXMoveCarStatusViewController::sendRetryRequest() {
  isEverClickRetryButton_ = true;
  retryButton_->setEnabled(false);
  retryRequest_ = PXGenericRequest::create(kPressPath, PXParams{{"sid", last()->sid}}, weakFactory_.weakPtr(),
                                           std::nullopt);
  retryRequest_->doPost();
}

void PXMoveCarStatusViewController::finishButtonClicked() {
  handleRequest_ = PXGenericRequest::create(kCompletePath, PXParams{{"sid", last()->sid}, {"succ", 1}});
  handleRequest_->onComplete = [weak = weakFactory_.weakPtr()](const PXResult&, int errNo, const std::string& msg) {
    if (PXMoveCarStatusViewController* self = weak.get()) self->finishDidComplete(errNo, msg);
  };
  handleRequest_->doPost();
}

void PXMoveCarStatusViewController::finishDidComplete(int errNo, const std::string& message) {
  if (errNo != 0) {
    PXFastServiceAlertView::show(message);
    return;
  }
  kit::NavigationController* navigation = navigationController() ? navigationController() : naviController;
  if (navigation) navigation->popViewController(/*animated=*/true);
  PXFastServiceAlertView::show(kThanksText);
}

void PXMoveCarStatusViewController::sendGiveupRequest() {
  // Not awaited: the form comes back whatever the server answers.
  handleRequest_ = PXGenericRequest::create(kCompletePath, PXParams{{"sid", last()->sid}, {"succ", 0}});
  handleRequest_->doPost();
  // Last: the container may take this page down at once.
  if (PXMoveCarDelegate* d = delegate.get()) d->didGiveupMoveCar();
}

void PXMoveCarStatusViewController::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) {
  const bool outOfTime = &alert == outoftimeAlertView_.get();
  if (outOfTime && index == 0) {
    sendGiveupRequest();
  } else if (&alert == retryAlertView_.get() && index == 1) {
    sendRetryRequest();
  } else if (outOfTime && index == 1) {
    finishButtonClicked();
  }
}

// MARK: - The comment entry

void PXMoveCarStatusViewController::createCommnetButton() {
  if (commentsButton_) return;
  const double w = kit::Screen::main().bounds().width;
  auto button = std::make_unique<kit::Button>(
      kit::Rect{(w - kCommentButtonWidth) / 2, kCommentButtonTop, kCommentButtonWidth, kCommentButtonHeight});
  button->setBackgroundColor(kit::Color::fromARGB(0xFF4A4847));
  button->layer()->setCornerRadius(kCommentButtonHeight / 2);
  button->setClipsToBounds(true);
  // Safe: the button belongs to this screen's view tree.
  button->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { commentsViewClicked(); });

  auto avatar = std::make_unique<kit::ImageView>(kit::Image::named(kMaleAvatar));
  avatar->setFrame({5, 5, 30, 30});
  avatar->layer()->setCornerRadius(15);
  avatar->setClipsToBounds(true);
  commentAvatarHolderView_ = button->addSubview(std::move(avatar));
  auto dot = std::make_unique<kit::View>(kit::Rect{35, 3, 8, 8});
  dot->setBackgroundColor(kit::Color::fromARGB(0xFFF23F45));
  dot->layer()->setCornerRadius(4);
  dot->setUserInteractionEnabled(false);  // a touch on the dot opens the conversation too
  commentDotRedView_ = button->addSubview(std::move(dot));
  auto label = std::make_unique<kit::Label>(kit::Rect{58, 0, 200, 40});
  label->setTextColor(kit::Color::white());
  label->setFont(kit::Font::system(14));
  label->setBackgroundColor(kit::Color::clear());
  commentsNumberLabel_ = button->addSubview(std::move(label));
  auto arrow = std::make_unique<kit::ImageView>(kit::Image::named("movecar_comment_arrow"));
  arrow->setFrame({141, 15, 6, 10});
  button->addSubview(std::move(arrow));
  commentsButton_ = baseView()->addSubview(std::move(button));

  refreshCommentButton();
  createCommentBlurView();
  if (commentBlurView_) commentBlurView_->setHidden(true);
}

void PXMoveCarStatusViewController::refreshCommentButton() {
  if (!commentsButton_) return;
  commentDotRedView_->setHidden(new_comment_count_ < 1);
  commentsNumberLabel_->setText(commentCountText(new_comment_count_));
}

void PXMoveCarStatusViewController::createCommentBlurView() {
  kit::View* host = overlayHost();
  if (commentBlurView_ || !host) return;
  auto blur = std::make_unique<kit::BlurView>(kit::Screen::main().bounds());
  blur->setBlurRadius(5);
  blur->setTintColor(kit::Color::clear());
  blur->setDynamic(true);
  // Takes every touch, so nothing beneath reacts while the conversation shows.
  auto veil = std::make_unique<kit::Button>(blur->bounds());
  veil->setBackgroundColor(kit::Color::fromARGB(0x32000000));
  blur->addSubview(std::move(veil));
  if (commentView_ && commentView_->superview() == host) {
    commentBlurView_ = host->insertSubviewBelow(std::move(blur), commentView_);
  } else {
    commentBlurView_ = host->addSubview(std::move(blur));
  }
}

void PXMoveCarStatusViewController::createCommentView() {
  kit::View* host = overlayHost();
  if (commentView_ || !host || !last()) return;
  auto panel = std::make_unique<PXMoveCarCommentView>(kit::Screen::main().bounds(), 1, last()->sid, last()->status,
                                                      commentsAvatarString_);
  panel->setBackgroundColor(kit::Color::clear());
  panel->delegate = weakFactory_.weakPtr();
  panel->setHidden(true);
  commentView_ = host->addSubview(std::move(panel));
}

void PXMoveCarStatusViewController::showCommentViewWhenNoti() {
  if (commentView_ && !commentView_->isHidden()) return;
  if (commentsButton_) commentsViewClicked();
}

void PXMoveCarStatusViewController::commentsViewClicked() {
  kit::View* host = overlayHost();
  if (!host) return;
  createCommentView();
  if (!commentView_) return;
  commentView_->refreshView();
  createCommentBlurView();
  commentBlurView_->setHidden(true);
  if (!commentsAvatarView_) {
    const double w = kit::Screen::main().bounds().width;
    auto avatar = std::make_unique<kit::ImageView>(kit::Image::named(kMaleAvatar));
    // Exactly over the button's avatar, under the navigation bar.
    avatar->setFrame({(w - kCommentButtonWidth) / 2 + 5, barHeight() + kCommentButtonTop + 5, 30, 30});
    avatar->layer()->setCornerRadius(15);
    avatar->setClipsToBounds(true);
    if (!commentsAvatarString_.empty()) {
      kit::ImageLoader::sharedInstance().setImageWithURL(*avatar, commentsAvatarString_, kit::Image::named(kMaleAvatar));
    }
    commentsAvatarView_ = host->insertSubviewAbove(std::move(avatar), commentBlurView_);
  }
  commentAvatarHolderView_->setHidden(true);
  commentsAvatarView_->setHidden(false);
  fade(commentsButton_, 1, 0, kButtonFadeDuration);
  moveCenter(commentsButton_, shifted(commentsButton_->center(), 0, kButtonDrop), kButtonFadeDuration);
  moveCenter(commentsAvatarView_, shifted(commentsAvatarView_->center(), 0, kButtonDrop), kButtonFadeDuration,
             whenFinished(&PXMoveCarStatusViewController::avatarDidDrop));
}

void PXMoveCarStatusViewController::avatarDidDrop() {
  if (!commentsAvatarView_) return;
  const kit::Point to{kit::Screen::main().bounds().width / 2, commentsAvatarView_->center().y - kAvatarRise};
  moveCenter(commentsAvatarView_, to, kFlightDuration, whenFinished(&PXMoveCarStatusViewController::avatarDidReachPanel));
}

void PXMoveCarStatusViewController::avatarDidReachPanel() {
  if (!commentsAvatarView_ || !commentView_) return;
  commentsAvatarView_->setHidden(true);
  commentView_->setHidden(false);
  commentView_->showViewAnimation();
  // The count itself stays until the next answer.
  commentDotRedView_->setHidden(true);
  commentsNumberLabel_->setText(kNoNewCommentsText);
}

void PXMoveCarStatusViewController::showViewAnimationFinished() {
  if (!commentBlurView_) return;
  commentBlurView_->setHidden(false);
  fade(commentBlurView_, 0, 1, kBackdropFadeDuration);
}

void PXMoveCarStatusViewController::hideViewAnimationStarted() {
  if (!commentBlurView_) return;
  fade(commentBlurView_, 1, 0, kBackdropFadeDuration, whenFinished(&PXMoveCarStatusViewController::backdropDidFadeOut));
}

void PXMoveCarStatusViewController::backdropDidFadeOut() {
  if (commentBlurView_) commentBlurView_->setHidden(true);
  if (commentView_) commentView_->hideViewAnimation();
}

void PXMoveCarStatusViewController::hideViewAnimaitonFinished() {
  if (commentView_) commentView_->setHidden(true);
  if (commentBlurView_) commentBlurView_->setHidden(true);
  if (!commentsAvatarView_) return;
  commentsAvatarView_->setHidden(false);
  const double w = kit::Screen::main().bounds().width;
  const kit::Point to{(w - kCommentButtonWidth) / 2 + 20, commentsAvatarView_->center().y + kAvatarRise};
  moveCenter(commentsAvatarView_, to, kFlightDuration, whenFinished(&PXMoveCarStatusViewController::avatarDidReturn));
}

void PXMoveCarStatusViewController::avatarDidReturn() {
  if (!commentsAvatarView_) return;
  commentsButton_->setHidden(false);
  fade(commentsButton_, 0, 1, kButtonFadeDuration);
  moveCenter(commentsButton_, shifted(commentsButton_->center(), 0, -kButtonDrop), kButtonFadeDuration);
  moveCenter(commentsAvatarView_, shifted(commentsAvatarView_->center(), 0, -kButtonDrop), kButtonFadeDuration,
             whenFinished(&PXMoveCarStatusViewController::avatarDidLand));
}

void PXMoveCarStatusViewController::avatarDidLand() {
  if (commentsAvatarView_) commentsAvatarView_->setHidden(true);
  commentAvatarHolderView_->setHidden(false);
}

void PXMoveCarStatusViewController::removeOverlays() {
  // Dropped with their views: any flight still under way ends with them.
  if (commentBlurView_) commentBlurView_->removeFromSuperview();
  if (commentView_) commentView_->removeFromSuperview();
  if (commentsAvatarView_) commentsAvatarView_->removeFromSuperview();
  commentBlurView_ = nullptr;
  commentView_ = nullptr;
  commentsAvatarView_ = nullptr;
  // A conversation left open must not leave the button faded and out of
  // place: the next opening starts from it.
  if (commentsButton_ && commentsButton_->alpha() < 1) {
    const double w = kit::Screen::main().bounds().width;
    commentsButton_->layer()->removeAllAnimations();
    commentsButton_->setFrame(
        {(w - kCommentButtonWidth) / 2, kCommentButtonTop, kCommentButtonWidth, kCommentButtonHeight});
    commentsButton_->setAlpha(1);
    commentsButton_->setHidden(false);
    commentAvatarHolderView_->setHidden(false);
  }
}
