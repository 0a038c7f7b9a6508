#include "kit/gui/AlertView.h"

#include <algorithm>

#include "kit/base/AppContext.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/Label.h"
#include "kit/gui/Screen.h"
#include "kit/gui/Text.h"

namespace kit {

namespace {
struct ShownSheets {
  std::vector<std::unique_ptr<SystemSheet>> sheets;
};
ShownSheets& shown() { return AppContext::current().singleton<ShownSheets>(); }
}  // namespace

SystemSheet::~SystemSheet() = default;

std::unique_ptr<Window> SystemSheet::makeWindow() const { return std::make_unique<Window>(); }

const std::string& SystemSheet::buttonTitleAtIndex(int index) const {
  static const std::string kNone;
  if (index < 0 || index >= numberOfButtons()) return kNone;
  return buttons_[static_cast<size_t>(index)];
}

Button* SystemSheet::buttonAtIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(buttonViews_.size())) return nullptr;
  return buttonViews_[static_cast<size_t>(index)];
}

SystemSheet* SystemSheet::show(std::unique_ptr<SystemSheet> sheet) {
  SystemSheet* raw = sheet.get();
  raw->window_ = raw->makeWindow();
  raw->window_->setWindowLevel(Window::kLevelAlert);
  raw->window_->setModal(true);
  raw->window_->setBackgroundColor(Color::fromARGB(0x66000000));
  raw->buttonViews_.assign(raw->buttons_.size(), nullptr);
  raw->build(*raw->window_);
  raw->window_->setHidden(false);
  shown().sheets.push_back(std::move(sheet));
  return raw;
}

std::vector<SystemSheet*> SystemSheet::visibleSheets() {
  std::vector<SystemSheet*> list;
  for (const auto& s : shown().sheets) list.push_back(s.get());
  return list;
}

Button* SystemSheet::makeButton(View& parent, int index, const Rect& frame, Color color) {
  auto* button = parent.addSubview(std::make_unique<Button>(frame));
  button->setTitle(buttonTitleAtIndex(index), ControlState::kNormal);
  button->setTitleColor(color, ControlState::kNormal);
  button->setBackgroundColor(Color::fromRGB(0xF7F7F7));
  button->titleLabel()->setFont(index == cancelIndex_ ? Font::boldSystem(17) : Font::system(17));
  // Safe: the button belongs to this sheet's window.
  button->addAction(ControlEvent::kTouchUpInside, [this, index](Control&) { clicked(index); });
  buttonViews_[static_cast<size_t>(index)] = button;
  return button;
}

void SystemSheet::clicked(int index) {
  if (onClick) onClick(index);
  dismissWithClickedButtonIndex(index, true);
}

void SystemSheet::dismissWithClickedButtonIndex(int index, bool /*animated*/) {
  if (!window_) return;
  window_->setHidden(true);
  // The window may hold the button whose handler is running.
  MainQueue::deleteSoon(std::move(window_));
  buttonViews_.clear();
  auto& sheets = shown().sheets;
  auto it = std::find_if(sheets.begin(), sheets.end(), [this](const auto& s) { return s.get() == this; });
  std::unique_ptr<SystemSheet> self;
  if (it != sheets.end()) {
    self = std::move(*it);
    sheets.erase(it);
  }
  if (onDismiss) onDismiss(index);
  MainQueue::deleteSoon(std::move(self));
}

AlertView::AlertView(std::string title, std::string message, std::string cancelButtonTitle,
                     std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)) {
  if (!cancelButtonTitle.empty()) {
    cancelIndex_ = 0;
    addButtonTitle(std::move(cancelButtonTitle));
  }
  for (std::string& t : otherButtonTitles) addButtonTitle(std::move(t));
}

void AlertView::build(View& veil) {
  const double width = 270;
  const Font titleFont = Font::boldSystem(17);
  const Font messageFont = Font::system(13);
  const double titleHeight = title_.empty() ? 0 : TextMeasure::boundingSize(title_, titleFont, {width - 32, 0}).height;
  const double messageHeight =
      message_.empty() ? 0 : TextMeasure::boundingSize(message_, messageFont, {width - 32, 0}).height;
  const double buttonHeight = 44;
  const int count = numberOfButtons();
  const double buttonsHeight = count == 2 ? buttonHeight : buttonHeight * count;
  const double height = 20 + titleHeight + 4 + messageHeight + 20 + buttonsHeight;
  const Rect screen = veil.bounds();
  auto* box = veil.addSubview(std::make_unique<View>(Rect{(screen.width - width) / 2, (screen.height - height) / 2,
                                                          width, height}));
  box->setName("alertBox");
  box->setBackgroundColor(Color::fromRGB(0xF7F7F7));
  box->layer()->setCornerRadius(7);
  box->setClipsToBounds(true);
  auto* titleLabel = box->addSubview(std::make_unique<Label>(Rect{16, 20, width - 32, titleHeight}));
  titleLabel->setText(title_);
  titleLabel->setFont(titleFont);
  titleLabel->setNumberOfLines(0);
  titleLabel->setTextAlignment(TextAlign::kCenter);
  auto* messageLabel =
      box->addSubview(std::make_unique<Label>(Rect{16, 24 + titleHeight, width - 32, messageHeight}));
  messageLabel->setText(message_);
  messageLabel->setFont(messageFont);
  messageLabel->setNumberOfLines(0);
  messageLabel->setTextAlignment(TextAlign::kCenter);
  const double top = height - buttonsHeight;
  const Color blue = Color::fromRGB(0x007AFF);
  for (int i = 0; i < count; ++i) {
    Rect frame = count == 2 ? Rect{i * width / 2, top + 0.5, width / 2 - (i == 0 ? 0.5 : 0), buttonHeight - 0.5}
                            : Rect{0, top + i * buttonHeight + 0.5, width, buttonHeight - 0.5};
    makeButton(*box, i, frame, blue);
  }
}

ActionSheet::ActionSheet(std::string title, std::string cancelButtonTitle, std::string destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)) {
  if (!destructiveButtonTitle.empty()) {
    destructiveIndex_ = numberOfButtons();
    addButtonTitle(std::move(destructiveButtonTitle));
  }
  for (std::string& t : otherButtonTitles) addButtonTitle(std::move(t));
  if (!cancelButtonTitle.empty()) {
    cancelIndex_ = numberOfButtons();
    addButtonTitle(std::move(cancelButtonTitle));
  }
}

void ActionSheet::build(View& veil) {
  const Rect screen = veil.bounds();
  const double rowHeight = 44;
  const double titleHeight = title_.empty() ? 0 : 44;
  const int count = numberOfButtons();
  const double height = titleHeight + rowHeight * count + (cancelIndex_ >= 0 ? 8 : 0) + 8;
  auto* panel = veil.addSubview(std::make_unique<View>(Rect{8, screen.height - height, screen.width - 16, height}));
  panel->setName("actionSheet");
  if (!title_.empty()) {
    auto* label = panel->addSubview(std::make_unique<Label>(Rect{0, 0, panel->bounds().width, titleHeight}));
    label->setText(title_);
    label->setFont(Font::system(13));
    label->setTextColor(Color::fromRGB(0x8F8E94));
    label->setTextAlignment(TextAlign::kCenter);
    label->setBackgroundColor(Color::fromRGB(0xF7F7F7));
  }
  double y = titleHeight;
  for (int i = 0; i < count; ++i) {
    if (i == cancelIndex_) y += 8;
    const Color color = i == destructiveIndex_ ? Color::fromRGB(0xFF3B30) : Color::fromRGB(0x007AFF);
    makeButton(*panel, i, {0, y + 0.5, panel->bounds().width, rowHeight - 0.5}, color);
    y += rowHeight;
  }
}

}  // namespace kit
