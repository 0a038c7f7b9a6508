#include "ui/alerts/PXMaskAlertView.h"

#include "core/kit/QKString.h"
#include "kit/gui/Screen.h"
#include "ui/alerts/PXAlarmEntrance.h"
#include "ui/alerts/PXMaskAlertViewManager.h"

namespace {

const kit::Color kTextColor = kit::Color::fromARGB(0xFF5C5C5E);
const kit::Color kButtonTitleColor = kit::Color::fromARGB(0xFF5897D5);
constexpr int kOtherButtonTagBase = 100;

// The alert's window: modal, but an alert that waits for the alarm leaves a
// touch on a way to the alarm to that way, wherever its box and buttons lie
// at the screen's size: a tap meant for the bell is never an answer to the
// dialog (its 好的 may lie over a ride's bell). A touch anywhere else, on the
// box or on the veil, stays the alert's.
class MaskAlertWindow final : public kit::Window {
 public:
  MaskAlertWindow(const kit::Rect& frame, const PXMaskAlertView& alert) : kit::Window(frame), alert_(alert) {}

  kit::View* hitTest(kit::Point point) override {
    if (alert_.waitsForAlarm() && PXAlarmEntrance::liesBehind(*this, point)) return nullptr;
    return kit::Window::hitTest(point);
  }

 private:
  const PXMaskAlertView& alert_;  // owns this window
};

}  // namespace

PXMaskAlertView::PXMaskAlertView(std::string title, std::string imageString, std::string message,
                                 kit::WeakPtr<PXMaskAlertViewDelegate> alertDelegate, std::string cancelTitle,
                                 std::vector<std::string> otherTitles, Options options)
    : delegate(std::move(alertDelegate)),
      title_(std::move(title)),
      message_(std::move(message)),
      imageString_(std::move(imageString)),
      cancelTitle_(std::move(cancelTitle)),
      otherTitles_(std::move(otherTitles)),
      isHighLevel_(options.isHighLevel),
      waitsForAlarm_(options.waitsForAlarm) {
  buildViews(std::move(options));
}

PXMaskAlertView::PXMaskAlertView(std::string title, std::string imageString, std::string message,
                                 kit::WeakPtr<PXMaskAlertViewDelegate> alertDelegate, std::string cancelTitle,
                                 std::vector<std::string> otherTitles)
    : PXMaskAlertView(std::move(title), std::move(imageString), std::move(message), std::move(alertDelegate),
                      std::move(cancelTitle), std::move(otherTitles), Options{}) {}

PXMaskAlertView::~PXMaskAlertView() {
  delegate.reset();
  context.reset();
}

void PXMaskAlertView::buildViews(Options options) {
  const kit::Rect screen = kit::Screen::main().bounds();
  window_ = std::make_unique<MaskAlertWindow>(screen, *this);
  window_->setWindowLevel(kit::Window::kLevelAlert + (isHighLevel_ ? 1 : 0));
  window_->setBackgroundColor(kit::Color::fromARGB(0xB3000000));
  window_->setName("maskAlertWindow");
  window_->setModal(true);

  auto control = std::make_unique<kit::Control>();
  control->setFrame(screen);
  control->setBackgroundColor(kit::Color::clear());
  control->setExclusiveTouch(true);
  control->setMultipleTouchEnabled(false);
  // Safe: the control belongs to this alert's window.
  control->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { contentControlPressed(); });
  contentControl_ = window_->addSubview(std::move(control));

  auto box = std::make_unique<kit::View>();
  // Opaque: nothing behind the veil shows through the message (a QR code would).
  box->setBackgroundColor(kit::Color::fromFloats(0.957f, 0.957f, 0.957f, 1.0f));
  box->setClipsToBounds(true);
  box->layer()->setCornerRadius(5);
  box->setName("backgroundView");
  backgroundView_ = contentControl_->addSubview(std::move(box));

  std::unique_ptr<kit::Label> title = std::move(options.titleLabel);
  if (title) {
    title->setText(title_);
  } else {
    title = std::make_unique<kit::Label>();
    title->setBackgroundColor(kit::Color::clear());
    title->setFont(kit::Font::boldSystem(17));
    title->setTextColor(kTextColor);
    title->setTextAlignment(kit::TextAlign::kCenter);
  }
  title->setName("titleLabel");

  auto image = std::make_unique<kit::ImageView>();
  image->setBackgroundColor(kit::Color::clear());
  image->setName("imageView");

  std::unique_ptr<kit::Label> messageLabel = std::move(options.messageLabel);
  if (messageLabel) {
    // A caller's label that comes with its own (attributed) text gives the
    // message and keeps its styling; otherwise it shows the message.
    if (message_.empty()) {
      message_ = messageLabel->text();
    } else {
      messageLabel->setText(message_);
    }
  } else {
    messageLabel = std::make_unique<kit::Label>();
    messageLabel->setBackgroundColor(kit::Color::clear());
    messageLabel->setFont(kit::Font::system(16));
    messageLabel->setTextColor(kTextColor);
    messageLabel->setTextAlignment(kit::TextAlign::kCenter);
    messageLabel->setVerticalAlignment(kit::VerticalAlignment::kTop);
    messageLabel->setNumberOfLines(0);
  }
  messageLabel->setName("messageLabel");

  auto line = std::make_unique<kit::View>();
  line->setBackgroundColor(kit::Color::fromARGB(0xFFD4D4D4));
  line->setName("horizonLineView");

  auto cancel = std::make_unique<PXMaskAlertButton>();
  cancel->setBackgroundColor(kit::Color::clear());
  cancel->setTitleColor(kButtonTitleColor, kit::ControlState::kNormal);
  cancel->titleLabel()->setFont(kit::Font::system(17));
  cancel->setTitle(cancelTitle_, kit::ControlState::kNormal);
  cancel->setName("cancelButton");
  // Safe: the button belongs to this alert's window.
  cancel->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { cancelButtonPressed(); });

  titleLabel_ = backgroundView_->addSubview(std::move(title));
  imageView_ = backgroundView_->addSubview(std::move(image));
  messageLabel_ = backgroundView_->addSubview(std::move(messageLabel));
  horizonLineView_ = backgroundView_->addSubview(std::move(line));
  cancelButton_ = backgroundView_->addSubview(std::move(cancel));
  buttons_.push_back(cancelButton_);
}

void PXMaskAlertView::layout() {
  const kit::Screen& screen = kit::Screen::main();
  const double scale = screen.scale();
  const double W = screen.bounds().width - 20 * scale;
  double y = 20;

  if (qk_isBlank(imageString_)) {
    imageView_->setHidden(true);
  } else {
    kit::Image picture = kit::Image::named(imageString_);
    const kit::Size size = picture.size();
    imageView_->setImage(std::move(picture));
    imageView_->setFrame({(W - size.width) / 2, 20, size.width, size.height});
    y = 20 + size.height + 20;
  }

  const bool hasTitle = !qk_isBlank(title_);
  if (hasTitle) {
    titleLabel_->setText(title_);
    kit::Rect f = titleLabel_->frame();
    if (f.width == 0 && f.height == 0) f = {0, 0, W - 40, 17};
    titleLabel_->setFrame({(W - f.width) / 2, y, f.width, f.height});
    y += f.height + 20;
  }

  if (!qk_isBlank(message_)) {
    if (messageLabel_->text().empty() && !messageLabel_->attributedText()) messageLabel_->setText(message_);
    const double h = messageLabel_->sizeThatFits({W - 40, 0}).height;
    if (hasTitle) y -= 10;
    messageLabel_->setFrame({20, y, W - 40, h});
    y += h + 20;
  }

  const double pixel = 1 / scale;
  horizonLineView_->setFrame({0, y, W, pixel});
  y += pixel;

  const size_t n = otherTitles_.size();
  const double b = W / static_cast<double>(n + 1);
  cancelButton_->setFrame({0, y, b, 50});
  if (b > 1) cancelButton_->setVerticalLineHidden(false);
  for (size_t i = 0; i < n; ++i) {
    auto button = std::make_unique<PXMaskAlertButton>();
    button->setBackgroundColor(kit::Color::clear());
    button->setTitleColor(kButtonTitleColor, kit::ControlState::kNormal);
    button->titleLabel()->setFont(kit::Font::system(17));
    button->setTitle(otherTitles_[i], kit::ControlState::kNormal);
    button->setFrame({b * static_cast<double>(i + 1), y, b, 50});
    button->setTag(kOtherButtonTagBase + 1 + static_cast<int>(i));
    // Safe: the button belongs to this alert's window.
    button->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control& sender) { otherButtonClicked(sender); });
    buttons_.push_back(backgroundView_->addSubview(std::move(button)));
  }

  const kit::Rect s = screen.bounds();
  const double height = y + 50;
  backgroundView_->setFrame({(s.width - W) / 2, (s.height - height) / 2, W, height});
}

kit::WeakPtr<PXMaskAlertView> PXMaskAlertView::show(std::unique_ptr<PXMaskAlertView> alert) {
  if (!alert) return {};
  PXMaskAlertViewManager& manager = PXMaskAlertViewManager::sharedInstance();
  if (!alert->laidOut_) {
    alert->layout();
    alert->laidOut_ = true;
  }
  // The stack shows it, unless it waits for the alarm while the alarm is open.
  PXMaskAlertView* raw = manager.addAlertView(std::move(alert));
  return raw->weakPtr();
}

kit::WeakPtr<PXMaskAlertView> PXMaskAlertView::showWithTitle(const std::string& title, const std::string& message,
                                                             const std::string& buttonTitle) {
  return show(std::make_unique<PXMaskAlertView>(title, "", message, nullptr, buttonTitle));
}

void PXMaskAlertView::hide() {
  PXMaskAlertViewManager& manager = PXMaskAlertViewManager::sharedInstance();
  if (!manager.contains(this)) return;
  delegate.reset();
  window_->setHidden(true);
  manager.removeAlertView(this);
}

void PXMaskAlertView::reShow() {
  if (window_->isHidden()) window_->setHidden(false);
}

void PXMaskAlertView::hideWindow() {
  if (!window_->isHidden()) window_->setHidden(true);
}

void PXMaskAlertView::updateTitleLabel(const std::string& text) { titleLabel_->setText(text); }

void PXMaskAlertView::updateContentLabel(const std::string& text) { messageLabel_->setText(text); }

void PXMaskAlertView::cancelButtonPressed() {
  kit::WeakPtr<PXMaskAlertView> self = weakPtr();
  callCancelled();
  if (!self) return;
  callPressedButtonAtIndex(0);
  if (!self) return;
  hide();
}

void PXMaskAlertView::otherButtonClicked(kit::Control& button) {
  kit::WeakPtr<PXMaskAlertView> self = weakPtr();
  callPressedButtonAtIndex(button.tag() - kOtherButtonTagBase);
  if (!self) return;
  hide();
}

void PXMaskAlertView::callCancelled() {
  if (PXMaskAlertViewDelegate* d = delegate.get()) d->maskAlertViewCancel(*this);
}

void PXMaskAlertView::callPressedButtonAtIndex(long index) {
  if (PXMaskAlertViewDelegate* d = delegate.get()) d->maskAlertViewClickedButtonAtIndex(*this, index);
}
