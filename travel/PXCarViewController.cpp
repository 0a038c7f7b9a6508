#include "travel/PXCarViewController.h"

#include <utility>

#include "kit/base/Time.h"
#include "kit/gui/Font.h"
#include "kit/gui/Image.h"
#include "kit/gui/Keyboard.h"
#include "kit/gui/Screen.h"
#include "kit/gui/Text.h"
#include "ui/alerts/PXFastServiceAlertView.h"

namespace {

constexpr uint32_t kBorderColor = 0xB8B8B8;
constexpr uint32_t kTextColor = 0x5C5C5E;
constexpr uint32_t kHintColor = 0xB1B1B1;
// The footer's height below the note panel.
constexpr double kFooterHeight = 70;
constexpr double kButtonBase = 140;

std::unique_ptr<kit::Button> panelButton(const std::string& name, kit::Rect frame, uint32_t background) {
  auto button = std::make_unique<kit::Button>(frame);
  button->setName(name);
  button->setBackgroundColor(kit::Color::fromRGB(background));
  button->setHidden(true);
  return button;
}

}  // namespace

PXCarViewController::PXCarViewController() {
  zoomLevel = 15;
  moveType = kCarType;
  startMoveTitle = kStartTitle;
  quitMoveTitle = kQuitTitle;
  moveName = kTitle;
  changeMoveTypeStr = kChangeText;
  setTitle(kTitle);
}

PXCarViewController::~PXCarViewController() {
  if (textField_) textField_->clearCallbacks();
}

void PXCarViewController::buildOwnViews() {
  kit::View* content = baseView();
  auto recording = std::make_unique<PXRecordingView>(kit::Rect{60, 116, 200, 150});
  recording->setAutoresizingMask(kit::kFlexibleLeftMargin | kit::kFlexibleRightMargin);
  recording->setHidden(true);
  recordingView_ = content->addSubview(std::move(recording));

  const double width = content->bounds().width;
  const double group = width - 60;
  auto panel = std::make_unique<kit::View>(kit::Rect{0, 0, width, kNotePanelHeight});
  panel->setName("imContainer");
  panel->setAutoresizingMask(kit::kFlexibleWidth);
  auto background = std::make_unique<kit::ImageView>();
  background->setFrame(panel->bounds());
  background->setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleHeight);
  background->setImage(kit::Image::named("track_footer_bg").resizable({5, 1, 3, 1}));
  panel->addSubview(std::move(background));

  auto box = std::make_unique<kit::View>(kit::Rect{30, 19, group, 40});
  box->setName("imGroupView");
  box->layer()->setBorderWidth(1 / kit::Screen::main().scale());
  box->layer()->setBorderColor(kit::Color::fromRGB(kBorderColor));
  box->layer()->setCornerRadius(3);
  box->setClipsToBounds(true);
  auto white = std::make_unique<kit::View>(kit::Rect{0, 0, group - 44, 40});
  white->setBackgroundColor(kit::Color::white());
  box->addSubview(std::move(white));
  auto separator = std::make_unique<kit::View>(kit::Rect{group - 44, 0, 1 / kit::Screen::main().scale(), 40});
  separator->setBackgroundColor(kit::Color::fromRGB(kBorderColor));
  box->addSubview(std::move(separator));

  auto press = panelButton("press4RecordBtn", {0, 0, group - 44, 40}, 0xF7F7F7);
  kit::AttributedString title(std::string(kPressTitle) + kPressHint, kit::Font::system(14),
                              kit::Color::fromRGB(kTextColor));
  const size_t hintStart = std::string(kPressTitle).size();
  title.addRun({hintStart, std::string(kPressHint).size(), kit::Font::system(12), kit::Color::fromRGB(kHintColor)});
  press->setAttributedTitle(title, kit::ControlState::kNormal);
  press->setTitle(kReleaseTitle, kit::ControlState::kHighlighted);
  press->setTitle(kReleaseTitle, kit::ControlState::kSelected);
  press->setTitleColor(kit::Color::fromRGB(kTextColor), kit::ControlState::kHighlighted);
  // Safe: the controls belong to this screen's view tree.
  press->addAction(kit::ControlEvent::kTouchDown, [this](kit::Control&) { pressDownInside(); });
  press->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { pressUpInside(); });
  press->addAction(kit::ControlEvent::kTouchDragOutside | kit::ControlEvent::kTouchUpOutside,
                   [this](kit::Control&) { pressDragOutside(); });
  press4RecordBtn_ = box->addSubview(std::move(press));

  auto field = std::make_unique<kit::TextField>(kit::Rect{20, 5, group - 64, 30});
  field->setName("textField");
  field->setBackgroundColor(kit::Color::clear());
  field->setClearButtonMode(kit::ClearButtonMode::kWhileEditing);
  field->setFont(kit::Font::system(15));
  field->setTextColor(kit::Color::fromRGB(kTextColor));
  field->setPlaceholder(kPlaceholder);
  field->setPlaceholderColor(kit::Color::fromRGB(kHintColor));
  field->setReturnKeyType(kit::ReturnKeyType::kSend);
  field->setEnablesReturnKeyAutomatically(true);
  field->shouldBeginEditing = [](kit::TextField&) { return true; };
  field->shouldClear = [](kit::TextField&) { return true; };
  field->shouldReturn = [this](kit::TextField&) {
    uploadText();
    return true;
  };
  field->addAction(kit::ControlEvent::kEditingChanged, [this](kit::Control&) { imTextChange(); });
  field->setHidden(true);
  textField_ = box->addSubview(std::move(field));

  auto keyboard = panelButton("alt2KeyboardBtn", {group - 43, 0, 42, 40}, 0xF5F5F5);
  keyboard->setImage(kit::Image::named("move_alt_keyboard"), kit::ControlState::kNormal);
  keyboard->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control& sender) { altInputMode(&sender); });
  alt2KeyboardBtn_ = box->addSubview(std::move(keyboard));
  auto voice = panelButton("alt2VoiceBtn", {group - 43, 0, 42, 40}, 0xF5F5F5);
  voice->setImage(kit::Image::named("move_alt_record"), kit::ControlState::kNormal);
  voice->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control& sender) { altInputMode(&sender); });
  alt2VoiceBtn_ = box->addSubview(std::move(voice));
  auto send = panelButton("sendTextBtn", {group - 44, 0, 44, 40}, 0x35C284);
  send->setImage(kit::Image::named("move_keypress_done"), kit::ControlState::kNormal);
  send->layer()->setCornerRadius(3);
  auto strip = std::make_unique<kit::View>(kit::Rect{0, 0, 3, 40});
  strip->setBackgroundColor(kit::Color::fromRGB(0x35C284));
  strip->setUserInteractionEnabled(false);
  send->addSubview(std::move(strip));
  send->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { uploadText(); });
  sendTextBtn_ = box->addSubview(std::move(send));

  imGroupView_ = panel->addSubview(std::move(box));
  panel->setHidden(true);
  imContainer_ = content->addSubview(std::move(panel));
}

void PXCarViewController::viewDidLoad() {
  PXMoveBaseViewController::viewDidLoad();
  baseView()->bringSubviewToFront(imContainer_);
  baseView()->bringSubviewToFront(recordingView_);
}

void PXCarViewController::placeButtons(double rise) {
  placeSideButtons(baseView()->bounds().height - kButtonBase - rise);
}

void PXCarViewController::placeRestingViews() {
  const double h = baseView()->bounds().height;
  kit::Rect panel = imContainer_->frame();
  imContainer_->setFrame({0, h - kFooterHeight - kNotePanelHeight, baseView()->bounds().width, panel.height});
  placeButtons(0);
}

void PXCarViewController::layoutMovingViews(bool animated) {
  PXMoveBaseViewController::layoutMovingViews(animated);
  const double h = baseView()->bounds().height;
  imContainer_->setHidden(false);
  if (animated) {
    kit::Rect frame = imContainer_->frame();
    frame.y = h - kFooterHeight;
    imContainer_->setFrame(frame);
    kit::View::animate(kPanelSlide, [this] { placeRestingViews(); });
  } else {
    placeRestingViews();
  }
  placeButtons(0);
  altInputMode(alt2VoiceBtn_);
  baseView()->bringSubviewToFront(imContainer_);
  baseView()->bringSubviewToFront(recordingView_);
  if (!dismissKeyBoardRecognizer_ && !attachedRecognizer_) {
    dismissKeyBoardRecognizer_ = std::make_unique<kit::TapGestureRecognizer>(
        // Safe: the recognizer belongs to this screen or its content view.
        [this](kit::GestureRecognizer&) { dismissKeyboard(); });
  }
}

void PXCarViewController::viewDidLayoutSubviews() {
  PXMoveBaseViewController::viewDidLayoutSubviews();
  if (currentStatus() == kStatusRunning && imContainer_ && !raisedByKeyboard_) placeRestingViews();
}

void PXCarViewController::chooseDidComplete(const PXUserBaiduLocInfo& destination,
                                            const PXUserBaiduLocInfo& startPosition) {
  if (!routeSearch() || !routeSearch()->drivingSearch(routePlan(startPosition, destination))) moveStartFailed();
}

void PXCarViewController::onGetDrivingRouteResult(kit::MapRouteSearch& /*searcher*/, const kit::MapRouteResult& result,
                                                  int errorCode) {
  routeAnswered(result, errorCode, kDrivingFactor);
}

// ---- Input modes and text notes ----

void PXCarViewController::dismissKeyboard() { baseView()->endEditing(true); }

void PXCarViewController::altInputMode(kit::Control* sender) {
  dismissKeyboard();
  if (sender == alt2KeyboardBtn_) {
    textField_->setHidden(false);
    alt2VoiceBtn_->setHidden(false);
    press4RecordBtn_->setHidden(true);
    alt2KeyboardBtn_->setHidden(true);
    sendTextBtn_->setHidden(true);
  } else if (sender == alt2VoiceBtn_) {
    press4RecordBtn_->setHidden(false);
    alt2KeyboardBtn_->setHidden(false);
    textField_->setHidden(true);
    alt2VoiceBtn_->setHidden(true);
    sendTextBtn_->setHidden(true);
  }
}

void PXCarViewController::imTextChange() {
  const bool hasText = !textField_->text().empty();
  sendTextBtn_->setHidden(!hasText);
  alt2KeyboardBtn_->setHidden(true);
  alt2VoiceBtn_->setHidden(hasText);
}

void PXCarViewController::uploadText() {
  dismissKeyboard();
  sendTextBtn_->setHidden(true);
  alt2KeyboardBtn_->setHidden(true);
  alt2VoiceBtn_->setHidden(false);
  const std::string text = textField_->text();
  if (text.empty()) return;
  uploadManager_ = std::make_unique<PXUploadManager>();
  // Safe: the manager belongs to this screen and reports nothing once it is gone.
  uploadManager_->onComplete = [this](const PXResult&) {
    textField_->setText("");
    PXFastServiceAlertView::show(kTextUploadedText);
  };
  uploadManager_->onError = [](int, const std::string&) { PXFastServiceAlertView::show(kTextFailedText); };
  uploadManager_->uploadText(text);
}

// ---- Voice notes ----

void PXCarViewController::pressDownInside() {
  startRecordingTime_ = kit::Time::now().secondsSince1970();
  recordingView_->startRecord();
  if (!recordingView_->capturing()) {
    // The microphone is taken (a guardian's recording runs) or cannot open:
    // no overlay pretends to record.
    recordingView_->setHidden(true);
    const bool askRecording = askRecordingView() && askRecordingView()->capturing();
    PXFastServiceAlertView::show(askRecording ? kRecorderBusyText : PXMoveTripRunner::kCannotRecordText);
    return;
  }
  recordingView_->setHidden(false);
}

void PXCarViewController::pressDragOutside() { cancelHeldNote(); }

void PXCarViewController::pressUpInside() {
  if (kit::Time::now().secondsSince1970() - startRecordingTime_ < kMinimumPress) {
    cancelHeldNote();
    return;
  }
  recordingView_->stopRecord();
  recordingView_->setHidden(true);
}

void PXCarViewController::cancelHeldNote() {
  // Requests the held note was to answer go to the guardian's own prompt.
  std::optional<std::string> asked = std::exchange(recordingView_->msg_ids, std::nullopt);
  recordingView_->cancelRecord();
  recordingView_->setHidden(true);
  if (asked) tripRunner().answerRequests(*asked);
}

void PXCarViewController::applicationWillResignActive() {
  PXMoveBaseViewController::applicationWillResignActive();
  pressUpInside();
}

// A note held while the screen goes (a trip ended, the alarm pushed over it)
// ends as a release would, so what was said reaches the guardians.
void PXCarViewController::viewWillDisappear(bool animated) {
  PXMoveBaseViewController::viewWillDisappear(animated);
  if (recordingView_->capturing()) pressUpInside();
}

void PXCarViewController::handleMemoryWarning() {
  PXMoveBaseViewController::handleMemoryWarning();
  pressUpInside();
}

// ---- Keyboard ----

void PXCarViewController::registerNotifications() {
  PXMoveBaseViewController::registerNotifications();
  observe(kit::Keyboard::kWillShowNotification, [this](const kit::Notification& n) { keyboardDidShow(n); });
  observe(kit::Keyboard::kWillHideNotification, [this](const kit::Notification& n) { keyboardDidHide(n); });
}

void PXCarViewController::keyboardDidShow(const kit::Notification& notification) {
  if (!textField_ || !textField_->isFirstResponder()) return;
  const double keyboard = kit::Keyboard::frameFromUserInfo(notification.userInfo).height;
  const double duration = notification.userInfo[kit::Keyboard::kAnimationDurationKey].doubleValue();
  if (keyboard <= kFooterHeight) return;
  const double h = baseView()->bounds().height;
  kit::AnimationOptions options;
  // The panel moves once the keyboard's edge reaches its resting bottom.
  options.delay = duration * kFooterHeight / keyboard;
  options.beginFromCurrentState = true;
  kit::View::animate(
      duration * (keyboard - kFooterHeight) / keyboard,
      [this, h, keyboard] {
        kit::Rect frame = imContainer_->frame();
        frame.y = h - keyboard - kNotePanelHeight;
        imContainer_->setFrame(frame);
        placeButtons(keyboard - kFooterHeight);
      },
      {}, options);
  raisedByKeyboard_ = true;
  if (dismissKeyBoardRecognizer_) {
    attachedRecognizer_ = baseView()->addGestureRecognizer(std::move(dismissKeyBoardRecognizer_));
  }
}

void PXCarViewController::keyboardDidHide(const kit::Notification& notification) {
  // The field has given its focus up by now: the rise it made is what counts.
  if (!raisedByKeyboard_) return;
  raisedByKeyboard_ = false;
  const double keyboard = kit::Keyboard::frameFromUserInfo(notification.userInfo).height;
  const double duration = notification.userInfo[kit::Keyboard::kAnimationDurationKey].doubleValue();
  kit::AnimationOptions options;
  options.beginFromCurrentState = true;
  kit::View::animate(
      keyboard > kFooterHeight ? duration * (keyboard - kFooterHeight) / keyboard : 0,
      [this] { placeRestingViews(); }, {}, options);
  if (attachedRecognizer_) {
    // The recognizer may be running this very call: take it off on the next turn.
    kit::MainQueue::post([weak = weakThis()] {
      auto* screen = static_cast<PXCarViewController*>(weak.get());
      if (!screen || !screen->attachedRecognizer_) return;
      kit::GestureRecognizer* recognizer = screen->attachedRecognizer_;
      screen->attachedRecognizer_ = nullptr;
      auto again = std::make_unique<kit::TapGestureRecognizer>(
          [screen](kit::GestureRecognizer&) { screen->dismissKeyboard(); });
      screen->baseView()->removeGestureRecognizer(recognizer);
      screen->dismissKeyBoardRecognizer_ = std::move(again);
    });
  }
}
