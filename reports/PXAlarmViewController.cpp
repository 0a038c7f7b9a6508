#include "reports/PXAlarmViewController.h"

#include <cstdio>
#include <utility>

#include "core/kit/PXViewHelpers.h"
#include "core/location/PXLocationService.h"
#include "core/system/PXAlarmGate.h"
#include "core/system/PXSystemService.h"
#include "kit/base/AppContext.h"
#include "kit/base/UserDefaults.h"
#include "kit/gui/Animation.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/NavigationBar.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "reports/PXAlarmMessage.h"
#include "reports/PXReportScreens.h"
#include "ui/alerts/PXFastServiceAlertView.h"

using namespace std::chrono_literals;

namespace {

constexpr double kDiskDiameter = 166;
constexpr double kRingDiameter = 110;
constexpr double kRippleScale = 1.66;
constexpr double kRecordRingDiameter = 164;
constexpr double kLevelRingDiameter = 176;
constexpr double kLowestLevel = -45;
constexpr int kRecordSeconds = 60;
constexpr kit::TimeDelta kTestRecordingLength = 2s;
constexpr kit::TimeDelta kSecondRippleDelay = 1s;
constexpr kit::TimeDelta kToRecordViewDelay = 1500ms;
constexpr kit::TimeDelta kSegmentLength = 10s;
// How soon a segment tries again for a microphone another recording holds.
constexpr kit::TimeDelta kBusyRetryPause = 500ms;
constexpr char kLightFont[] = "STHeitiSC-Light";
constexpr char kRippleKey[] = "expand";

bool isIOS7() { return PXSystemService::sharedInstance().isGreaterOrEqualThanIOS7(); }

// A circle of `diameter` around the layer's position (which is `center`),
// without fill, so that a scale turns about the centre.
std::unique_ptr<kit::ShapeLayer> circleLayer(kit::Point center, double diameter, kit::Color stroke,
                                             double lineWidth) {
  auto layer = std::make_unique<kit::ShapeLayer>();
  const double r = diameter / 2;
  layer->setPath(kit::Path::ellipse({-r, -r, diameter, diameter}));
  layer->setPosition(center);
  layer->setFillColor(kit::Color::clear());
  layer->setStrokeColor(stroke);
  layer->setLineWidth(lineWidth);
  return layer;
}

std::unique_ptr<kit::Label> whiteLabel(const kit::Rect& frame, const std::string& text,
                                       double fontSize) {
  auto label = std::make_unique<kit::Label>(frame);
  label->setBackgroundColor(kit::Color::clear());
  label->setTextColor(kit::Color::white());
  label->setFont(kit::Font::named(kLightFont, fontSize));
  label->setTextAlignment(kit::TextAlign::kCenter);
  label->setText(text);
  return label;
}

}  // namespace

PXAlarmViewController::PXAlarmViewController() = default;

PXAlarmViewController::~PXAlarmViewController() {
  if (PXAlarmEvidence* evidence = PXAlarmEvidence::existingInstance()) {
    if (isRecording_) abandonRecording();
    // Leaving never lets the test recording run on to the recorder's own limit.
    if (testRecordingStop_.isRunning()) evidence->stopTestRecording();
  }
  if (progressHud_) progressHud_->onWasHidden = nullptr;
}

void PXAlarmViewController::registerNotifications() {
  observe(kit::ApplicationNotification::kWillResignActive,
          [this](const kit::Notification&) { applicationWillResignActive(); });
}

void PXAlarmViewController::keepLocating() {
  if (!locating_) locating_ = PXLocationService::sharedInstance().keepLocating();
}

void PXAlarmViewController::viewDidLoad() {
  keepLocating();
  // A throw-away recording readies the microphone for the evidence.
  PXAlarmEvidence::sharedInstance().startTestRecording();
  // Safe: the timer is a member of this screen.
  testRecordingStop_.start(kTestRecordingLength,
                           [] { PXAlarmEvidence::sharedInstance().stopTestRecording(); });

  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  originY_ = isIOS7() ? 64 : 0;

  kit::View* root = view();
  const kit::Rect bounds = root->bounds();
  auto background = std::make_unique<kit::ImageView>(kit::Image::named("alarm_bg"));
  background->setFrame(bounds);
  background->setBackgroundColor(kit::Color::clear());
  background->setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleHeight);
  root->addSubview(std::move(background));

  auto page = std::make_unique<kit::View>(bounds);
  page->setBackgroundColor(kit::Color::clear());
  page->setOpaque(false);
  page->setAutoresizingMask(kit::kFlexibleHeight);
  page->setName("alarmView");
  alarmView_ = root->addSubview(std::move(page));
  center_ = {bounds.width / 2, bounds.height / 2 - (isIOS7() ? 32 : 22)};

  auto disk = circleLayer(center_, kDiskDiameter, kit::Color::white(), 1);
  disk->setFillColor(kit::Color::white());
  alarmView_->layer()->addSublayer(std::move(disk));
  auto ring = circleLayer(center_, kRingDiameter, kit::Color::fromARGB(0xFFF08873), 5);
  ring->setShouldRasterize(true);
  ring->setRasterizationScale(2 * kit::Screen::main().scale());
  alarmView_->layer()->addSublayer(std::move(ring));

  addExpandCircle();
  // Safe: the performs are a member of this screen.
  delayedPerforms_.perform(kSecondRippleDelay, [this] { addExpandCircle(); });
  addIndicatorViews();

  auto button = std::make_unique<kit::Button>(kit::Rect{
      center_.x - kDiskDiameter / 2, center_.y - kDiskDiameter / 2, kDiskDiameter, kDiskDiameter});
  button->setBackgroundColor(kit::Color::clear());
  button->setName("alarmButton");
  // Safe: the button belongs to this screen's view tree.
  button->addAction(kit::ControlEvent::kTouchUpInside,
                    [this](kit::Control&) { alarmButtonClicked(); });
  alarmButton_ = alarmView_->addSubview(std::move(button));

  createFirstHintView();
}

void PXAlarmViewController::addExpandCircle() {
  if (!alarmView_) return;
  auto ripple = circleLayer(center_, kDiskDiameter, kit::Color::white(), 1);
  auto scale = std::make_unique<kit::BasicAnimation>("transform.scale");
  scale->fromValue = 1.0;
  scale->toValue = kRippleScale;
  scale->duration = 2;
  auto opacity = std::make_unique<kit::KeyframeAnimation>("opacity");
  opacity->values = {0.5, 0.25, 0.0};
  opacity->keyTimes = {0, 0.5, 1};
  opacity->duration = 2;
  auto group = std::make_unique<kit::AnimationGroup>();
  group->duration = 2;
  group->timingFunction = kit::TimingFunction::kLinear;
  group->repeatCount = kit::Animation::kRepeatForever;
  group->removedOnCompletion = false;
  group->fillMode = kit::FillMode::kForwards;
  group->animations.push_back(std::move(scale));
  group->animations.push_back(std::move(opacity));
  kit::ShapeLayer* layer = alarmView_->layer()->addSublayer(std::move(ripple));
  layer->addAnimation(std::move(group), kRippleKey);
}

void PXAlarmViewController::addIndicatorViews() {
  const kit::Rect bounds = view()->bounds();
  const double w = bounds.width;

  auto notice = whiteLabel({40, 80, w - 80, 45}, kNoticeText, 13);
  notice->setNumberOfLines(2);
  notice->setLineSpacing(3);
  notice->setVerticalAlignment(kit::VerticalAlignment::kTop);
  alarmView_->addSubview(std::move(notice));

  auto band = std::make_unique<kit::View>(kit::Rect{0, bounds.height / 2 + 103, w, 60});
  band->setBackgroundColor(kit::Color::clear());
  band->setOpaque(false);
  band->setName("indicatorView");
  auto arrow = std::make_unique<kit::ImageView>(kit::Image::named("alarm_indicator_arrow"));
  arrow->setFrame({w / 2 - 12 - 12, 0, 24, 30});
  band->addSubview(std::move(arrow));
  band->addSubview(whiteLabel({-12, 37, w, 13}, kHintText, 12));
  auto bob = std::make_unique<kit::BasicAnimation>("transform.translation.y");
  bob->fromValue = 0.0;
  bob->toValue = 20.0;
  bob->duration = 0.5;
  bob->autoreverses = true;
  bob->timingFunction = kit::TimingFunction::kEaseInEaseOut;
  bob->repeatCount = kit::Animation::kRepeatForever;
  band->layer()->addAnimation(std::move(bob), "bob");
  indicatorView_ = alarmView_->addSubview(std::move(band));

  if (!isFromHomePage_) return;
  auto banner = std::make_unique<kit::Button>(kit::Rect{0, bounds.height - 40, w, 40});
  banner->setBackgroundColor(kit::Color::fromARGB(0xFFF5915A));
  banner->setTitle(kBannerTitle, kit::ControlState::kNormal);
  banner->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  banner->titleLabel()->setFont(kit::Font::named(kLightFont, 15));
  banner->setImage(kit::Image::named("message_box_arrow_white"), kit::ControlState::kNormal);
  banner->setAutoresizingMask(kit::kFlexibleTopMargin);
  banner->setName("reportButton");
  setTitleLeftAndImageRightWithSpace(*banner, 5);
  // Safe: the banner belongs to this screen's view tree.
  banner->addAction(kit::ControlEvent::kTouchUpInside,
                    [this](kit::Control&) { reportButtonClicked(); });
  reportButton_ = alarmView_->addSubview(std::move(banner));
}

void PXAlarmViewController::createFirstHintView() {
  if (kit::UserDefaults::standard().boolForKey(kFirstHintKey)) return;
  // The alarm's own word: it shows over this screen, which holds the alarm open.
  PXMaskAlertView::Options options;
  options.waitsForAlarm = false;
  firstHintAlertView_ = PXMaskAlertView::show(std::make_unique<PXMaskAlertView>(
      "", "", kFirstHintMessage, weakFactory_.weakPtr(), kGiveUpTitle,
      std::vector<std::string>{kContinueTitle}, std::move(options)));
}

void PXAlarmViewController::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& /*alert*/,
                                                              long index) {
  kit::UserDefaults::standard().setBool(kFirstHintKey, true);
  if (index != 0) return;
  if (kit::NavigationController* navigation = navigationController())
    navigation->popViewController(true);
}

void PXAlarmViewController::reportButtonClicked() {
  if (kit::NavigationController* navigation = navigationController()) {
    navigation->pushViewController(PXReportScreens::create(PXReportScreens::kList), true);
  }
}

void PXAlarmViewController::alarmButtonClicked() { sendAlarmMessage(); }

void PXAlarmViewController::sendAlarmMessage() {
  showLoading();
  const PXAlarmMessage::Facts facts = PXAlarmMessage::currentFacts();
  alarmMessage_ = PXAlarmMessage::body(facts);
  std::unique_ptr<kit::MessageComposeViewController> composer =
      kit::MessageComposeViewController::canSendText() ? kit::MessageComposeViewController::create()
                                                       : nullptr;
  if (!composer) {
    hideLoading();
    PXFastServiceAlertView::sharedInstance().showInTurn(kCannotSendText);
    return;
  }
  // The alarm belongs to its owner from the press of "发送" on, never
  // before, and goes at that press, whatever becomes of the message or of
  // this screen; this screen only shows what follows.
  // The request names the fix the text names, whatever comes while the sheet is open.
  PXAlarmEvidence::sharedInstance().owe(
      *composer, alarmMessage_, facts.position ? facts.position->toDictionary() : kit::Value::dictionary());
  // The composer shows the platform's own bar.
  kit::NavigationBar::appearance().backgroundImage = kit::Image();
  composer->messageComposeDelegate = weakFactory_.weakPtr();
  composer->setRecipients({PXAlarmMessage::recipient(facts)});
  composer->setBody(alarmMessage_);
  // Told wherever the user is by then: the toast belongs to no screen.
  composer->onSendingEnded = [](bool sent) {
    PXFastServiceAlertView::sharedInstance().showInTurn(sent ? kLateSentText : kLateFailedText);
  };
  // The overlay goes when the composer has covered the screen (viewDidDisappear).
  messageController_ = presentViewController(std::move(composer), /*animated=*/true);
}

void PXAlarmViewController::messageComposeViewControllerDidFinish(
    kit::MessageComposeViewController& controller, kit::MessageComposeResult result) {
  controller.messageComposeDelegate = nullptr;
  // Read before the composer goes.
  const kit::MessageDelivery delivery = controller.delivery();
  if (&controller == messageController_) {
    messageController_ = nullptr;
    dismissViewController(/*animated=*/true);
    // A screen pushed over this one while the sheet was up is what shows now.
    if (!isOnTop()) leaveHeld();
  }
  PXBaseViewController::setTranslucentNavigationBarAppearance();
  switch (result) {
    case kit::MessageComposeResult::kSent:
      // "报警成功" only for a message that went out. One the phone could not
      // send (it is kept, but nobody got it) is a failed one to the user.
      if (delivery == kit::MessageDelivery::kSending) {
        raiseWithoutSentMessage(kStillSendingText);
      } else if (delivery == kit::MessageDelivery::kNotSent) {
        raiseWithoutSentMessage(kSendFailedText);
      } else {
        takeAlarmViewOff();
        createAlarmSuccessView();
      }
      break;
    case kit::MessageComposeResult::kFailed:
      raiseWithoutSentMessage(kSendFailedText);
      break;
    case kit::MessageComposeResult::kCancelled:
      // Nothing was owed: the page stays for another try.
      break;
  }
}

void PXAlarmViewController::raiseWithoutSentMessage(const char* toast) {
  PXFastServiceAlertView::sharedInstance().showInTurn(toast);
  takeAlarmViewOff();
  // Safe: the performs are a member of this screen.
  delayedPerforms_.perform(kToRecordViewDelay, [this] { createRecordView(); });
}

void PXAlarmViewController::createAlarmSuccessView() {
  const kit::Rect bounds = view()->bounds();
  auto success =
      std::make_unique<kit::View>(kit::Rect{0, originY_, bounds.width, bounds.height - originY_});
  success->setBackgroundColor(kit::Color::clear());
  success->setOpaque(false);
  success->setName("alarmSuccessView");
  const kit::Point mark{center_.x, center_.y - 62};
  success->layer()->addSublayer(circleLayer(mark, 84, kit::Color::white(), 3));
  auto check = std::make_unique<kit::ImageView>(kit::Image::named("ararm_success_check"));
  check->setFrame({mark.x - 20, mark.y - 16.5, 40, 33});
  success->addSubview(std::move(check));
  success->addSubview(whiteLabel({0, center_.y, bounds.width, 16}, kSuccessText, 16));
  success->addSubview(whiteLabel({0, center_.y + 16 + 7, bounds.width, 16}, kStartRecordText, 16));
  alarmSuccessView_ = view()->addSubview(std::move(success));
  // Safe: the performs are a member of this screen.
  delayedPerforms_.perform(kToRecordViewDelay, [this] { createRecordView(); });
}

void PXAlarmViewController::createRecordView() {
  // The success view shows only after a sent message.
  const bool sent = alarmSuccessView_ != nullptr;
  if (alarmSuccessView_) {
    alarmSuccessView_->removeFromSuperview();
    alarmSuccessView_ = nullptr;
  }
  finishRecord_ = false;
  setScreenTitle(kRecordTitle);

  const kit::Rect bounds = view()->bounds();
  auto record =
      std::make_unique<kit::View>(kit::Rect{0, originY_, bounds.width, bounds.height - originY_});
  record->setBackgroundColor(kit::Color::clear());
  record->setOpaque(false);
  record->setName("recordView");
  const kit::Point r{center_.x, center_.y - 50};
  record->layer()->addSublayer(
      circleLayer(r, kRecordRingDiameter, kit::Color::fromARGB(0xFFD55436), 5));
  kit::ShapeLayer* progress =
      record->layer()->addSublayer(circleLayer(r, kRecordRingDiameter, kit::Color::white(), 5));
  auto fill = std::make_unique<kit::BasicAnimation>("strokeEnd");
  fill->fromValue = 0.0;
  fill->toValue = 1.0;
  fill->duration = kRecordSeconds;
  fill->timingFunction = kit::TimingFunction::kLinear;
  progress->addAnimation(std::move(fill), "strokeEnd");
  recordExpandLayer_ = record->layer()->addSublayer(
      circleLayer(r, kLevelRingDiameter, kit::Color::fromARGB(0x1A7E0A0D), 8));

  auto label = std::make_unique<kit::Label>(
      kit::Rect{0, r.y - kLevelRingDiameter / 2, bounds.width, kLevelRingDiameter});
  label->setBackgroundColor(kit::Color::clear());
  label->setTextColor(kit::Color::white());
  label->setFont(kit::Font::named("Helvetica", 53));
  label->setTextAlignment(kit::TextAlign::kCenter);
  recordLabel_ = record->addSubview(std::move(label));
  recordView_ = view()->addSubview(std::move(record));

  updateRecordTimeLeft(kRecordSeconds);
  recordTime_ = 0;
  cycleEnd_ = kit::TimeTicks::now() + kit::seconds(kRecordSeconds);
  startRecord();
  // The first segment may not have started: then the page is back already,
  // and the user learns why the recording the page announced does not come.
  if (!recordView_) {
    PXFastServiceAlertView::sharedInstance().showInTurn(sent ? kSentButNoRecordingText : kNoRecordingText);
    return;
  }

  kit::Label* line = recordView_->addSubview(
      whiteLabel({0, center_.y + 60 - 7, bounds.width, 14}, kRecordingText, 13));
  recordView_->bringSubviewToFront(line);
  auto finish = std::make_unique<kit::Button>(
      kit::Rect{(bounds.width - 200) / 2, line->frame().maxY() + 40, 200, 44});
  const kit::Image corner =
      kit::Image::named("alarm_hint_button_corner").resizable(kit::EdgeInsets{20, 20, 20, 20});
  finish->setBackgroundImage(corner, kit::ControlState::kNormal);
  finish->setBackgroundImage(corner, kit::ControlState::kHighlighted);
  finish->setBackgroundColor(kit::Color::clear());
  finish->setTitle(kFinishRecordTitle, kit::ControlState::kNormal);
  finish->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  finish->titleLabel()->setFont(kit::Font::system(15));
  // Safe: the button belongs to this screen's view tree.
  finish->addAction(kit::ControlEvent::kTouchUpInside,
                    [this](kit::Control&) { recordFinishButtonClicked(); });
  recordFinishButton_ = recordView_->addSubview(std::move(finish));
}

void PXAlarmViewController::updateRecordTimeLeft(int secondsLeft) {
  if (secondsLeft < 0 || !recordLabel_) return;
  recordLabel_->setText("00:" + std::to_string(secondsLeft));
  // Safe: the performs are a member of this screen.
  delayedPerforms_.perform(1s, [this, secondsLeft] { updateRecordTimeLeft(secondsLeft - 1); });
}

void PXAlarmViewController::startRecord() {
  const PXAlarmEvidence::SegmentStart start = PXAlarmEvidence::sharedInstance().startSegment(weakFactory_.weakPtr());
  isRecording_ = start == PXAlarmEvidence::SegmentStart::kRecording;
  if (isRecording_) {
    // Safe: the performs are a member of this screen.
    delayedPerforms_.perform(kSegmentLength, [this] { stopRecord(); });
    return;
  }
  // Another recording holds the microphone for a moment (a guardian's note):
  // the segment waits for it while the cycle's time lasts; the cycle goes on.
  if (start == PXAlarmEvidence::SegmentStart::kBusy && kit::TimeTicks::now() + kBusyRetryPause < cycleEnd_) {
    // Safe: the performs are a member of this screen.
    delayedPerforms_.perform(kBusyRetryPause, [this] { startRecord(); });
    return;
  }
  // Nothing records (no microphone, the app ending, or the microphone held
  // for the whole cycle): the cycle ends here as "完成录音" ends it, with
  // nothing more to upload, and messages are not held back.
  delayedPerforms_.cancelAll();
  finishRecording();
  // The page announced a recording that never came (the first segment has
  // waited for the microphone all along: the page tells nothing else).
  if (start == PXAlarmEvidence::SegmentStart::kBusy && recordTime_ == 0) {
    PXFastServiceAlertView::sharedInstance().showInTurn(kNoRecordingText);
  }
}

void PXAlarmViewController::stopRecord() { PXAlarmEvidence::sharedInstance().stopSegment(); }

void PXAlarmViewController::alarmEvidenceMeterUpdate(double level) {
  if (!recordExpandLayer_) return;
  const double v = (std::max(level, kLowestLevel) + 45) * 16 / 45 + 8;
  const double radius = v / 2 + 85;
  recordExpandLayer_->setPath(kit::Path::ellipse({-radius, -radius, 2 * radius, 2 * radius}));
  recordExpandLayer_->setLineWidth(v + 2);
}

PXAlarmEvidenceDelegate::UploadReport PXAlarmViewController::alarmEvidenceSegmentFinished() {
  isRecording_ = false;
  if (recordTime_ < kSegmentCount - 1) {
    ++recordTime_;
    // The next segment starts before this one is uploaded.
    if (!finishRecord_) startRecord();
    return finishRecord_ ? UploadReport::kToast : UploadReport::kNothing;
  }
  PXAlarmEvidence::sharedInstance().stopUpdateMeters();
  return UploadReport::kToastAndPage;
}

void PXAlarmViewController::alarmEvidenceUploadFinished(UploadReport report,
                                                        UploadOutcome outcome) {
  // The page comes back only if no later alarm has started recording on this screen meanwhile.
  if (report == UploadReport::kToastAndPage && recordView_ && !isRecording_ &&
      recordTime_ == kSegmentCount - 1) {
    restoreAlarmView();
  }
  switch (outcome) {
    case UploadOutcome::kDelivered:
      PXFastServiceAlertView::sharedInstance().showInTurn(kUploadDoneText);
      break;
    case UploadOutcome::kFailed:
      PXFastServiceAlertView::sharedInstance().showInTurn(kUploadFailedText);
      break;
    case UploadOutcome::kKeptForSignIn:
      PXFastServiceAlertView::sharedInstance().showInTurn(kUploadKeptForSignInText);
      break;
  }
}

void PXAlarmViewController::recordFinishButtonClicked() {
  delayedPerforms_.cancelAll();
  finishRecording();
}

void PXAlarmViewController::finishRecording() {
  finishRecord_ = true;
  PXAlarmEvidence& evidence = PXAlarmEvidence::sharedInstance();
  evidence.stopUpdateMeters();
  evidence.stopSegment();
  if (!alarmView()) restoreAlarmView();
}

void PXAlarmViewController::applicationWillResignActive() {
  if (!isRecording_) return;
  abandonRecording();
  delayedPerforms_.cancelAll();
  if (kit::NavigationController* navigation = navigationController())
    navigation->popViewController(false);
}

void PXAlarmViewController::abandonRecording() {
  PXAlarmEvidence& evidence = PXAlarmEvidence::sharedInstance();
  evidence.stopUpdateMeters();
  evidence.stopSegment();
  evidence.forgetDelegate();
  isRecording_ = false;
}

void PXAlarmViewController::backBarButtonItemPressed(kit::Control& sender) {
  delayedPerforms_.cancelAll();
  if (alarmView()) {
    PXBaseViewController::backBarButtonItemPressed(sender);
    return;
  }
  // On the recording view, back ends the recording as "完成录音" does rather
  // than leaving the microphone running behind the page.
  if (recordView_) {
    finishRecording();
    return;
  }
  restoreAlarmView();
}

void PXAlarmViewController::takeAlarmViewOff() {
  if (!alarmView()) return;
  keptAlarmView_ = alarmView_->removeFromSuperview();
}

void PXAlarmViewController::restoreAlarmView() {
  if (alarmSuccessView_) {
    alarmSuccessView_->removeFromSuperview();
    alarmSuccessView_ = nullptr;
  }
  if (recordView_) {
    recordView_->removeFromSuperview();
    recordView_ = nullptr;
    recordLabel_ = nullptr;
    recordExpandLayer_ = nullptr;
    recordFinishButton_ = nullptr;
  }
  setScreenTitle(kTitle);
  if (keptAlarmView_) view()->addSubview(std::move(keptAlarmView_));
}

void PXAlarmViewController::setScreenTitle(const std::string& title) {
  setTitle(title);
  navigationItem().setTitleView(createTitleView());
}

void PXAlarmViewController::showLoading() {
  if (!progressHud_) {
    progressHud_ = view()->addSubview(
        std::make_unique<PXProgressOverlay>(*view(), 0, 0, 0, 0, std::vector<kit::View*>{}));
  }
  view()->bringSubviewToFront(progressHud_);
  progressHud_->show(/*animated=*/true);
}

void PXAlarmViewController::hideLoading() {
  if (progressHud_) progressHud_->hide(/*animated=*/false);
}

void PXAlarmViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  keepLocating();
  // From now on nothing the app has to say comes over this screen or its sheet.
  if (!alarmOpen_) alarmOpen_ = PXAlarmGate::sharedInstance().hold();
  if (naviImageView()) naviImageView()->setImage(kit::Image());
  setTranslucentNavigationBar();
  if (kit::NavigationController* navigation = navigationController()) {
    navigation->navigationBar()->setBackgroundColor(kit::Color::clear());
    navigation->setNavigationBarHidden(false, /*animated=*/false);
    navigation->navigationBar()->setTranslucent(true);
  }
}

void PXAlarmViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  kit::NavigationController* navigation = navigationController();
  if (navigation && !dynamic_cast<PXAlarmViewController*>(navigation->topViewController())) {
    navigation->setNavigationBarHidden(false, /*animated=*/false);
  }
}

void PXAlarmViewController::viewDidDisappear(bool animated) {
  PXBaseViewController::viewDidDisappear(animated);
  hideLoading();
  // Covered by its own message sheet the screen is still open; covered by
  // another screen, or gone, it no longer needs where the phone is.
  if (!presentedViewController()) leaveHeld();
}

bool PXAlarmViewController::isOnTop() const {
  kit::NavigationController* navigation = navigationController();
  return !navigation || navigation->topViewController() == this;
}

void PXAlarmViewController::leaveHeld() {
  locating_.reset();
  alarmOpen_.reset();
}

void PXAlarmViewController::didReceiveMemoryWarning() {
  // The view is kept even off the window: it holds the page or the running
  // alarm's views, which the recording and its timers still use.
  kit::ViewController::didReceiveMemoryWarning();
}
