#include "kit/gui/MenuController.h"

#include <algorithm>

#include "kit/base/AppContext.h"
#include "kit/gui/Layer.h"
#include "kit/gui/Screen.h"

namespace kit {

namespace {

constexpr double kItemHeight = 36;
constexpr double kItemPadding = 14;
constexpr double kGap = 4;

}  // namespace

MenuController& MenuController::shared() { return AppContext::current().singleton<MenuController>(); }

MenuController::MenuController() = default;
MenuController::~MenuController() = default;

void MenuController::showMenu(std::vector<Item> items, const View& target, Rect targetRect) {
  hideMenu();
  if (items.empty() || !target.window()) return;
  items_ = std::move(items);
  if (!window_) {
    window_ = std::make_unique<Window>(Screen::main().bounds());
    // Above the alerts and the sheets, which sit at most two levels above the alert level.
    window_->setWindowLevel(Window::kLevelAlert + 3);
    window_->setBackgroundColor(Color::clear());
    window_->setName("menuWindow");
  }
  window_->removeAllSubviews();
  buttons_.clear();
  // A tap beside the bubble only closes the menu.
  auto outside = std::make_unique<Button>(window_->bounds());
  outside->setName("menuOutside");
  // Safe: the control belongs to this controller's window.
  outside->addAction(ControlEvent::kTouchUpInside, [this](Control&) { hideMenu(); });
  window_->addSubview(std::move(outside));

  auto bubble = std::make_unique<View>();
  bubble->setBackgroundColor(Color::fromARGB(0xE6202020));
  bubble->layer()->setCornerRadius(6);
  bubble->setClipsToBounds(true);
  bubble->setName("menuBubble");
  bubble_ = window_->addSubview(std::move(bubble));
  double x = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    auto button = std::make_unique<Button>();
    button->setTitle(items_[i].title, ControlState::kNormal);
    button->setTitleColor(Color::white(), ControlState::kNormal);
    button->setTitleColor(Color::fromARGB(0xFF9A9A9A), ControlState::kHighlighted);
    button->titleLabel()->setFont(Font::system(14));
    const double width = std::ceil(button->sizeThatFits({0, 0}).width) + 2 * kItemPadding;
    button->setFrame({x, 0, width, kItemHeight});
    // Safe: the button belongs to this controller's window.
    button->addAction(ControlEvent::kTouchUpInside, [this, i](Control&) { run(i); });
    buttons_.push_back(bubble_->addSubview(std::move(button)));
    x += width;
  }

  // Where the target is on the screen (the windows share the screen's origin).
  const Rect onWindow = target.convertRectToView(targetRect, nullptr);
  const Point origin = target.window()->frame().origin();
  const Rect onScreen{onWindow.x + origin.x, onWindow.y + origin.y, onWindow.width, onWindow.height};
  const Rect screen = window_->bounds();
  const double left = std::clamp(onScreen.x + (onScreen.width - x) / 2, 0.0, std::max(0.0, screen.width - x));
  double top = onScreen.y - kGap - kItemHeight;
  if (top < 0) top = onScreen.y + onScreen.height + kGap;
  bubble_->setFrame({left, top, x, kItemHeight});
  window_->setHidden(false);
}

void MenuController::hideMenu() {
  if (window_) window_->setHidden(true);
}

void MenuController::run(size_t index) {
  // The item may show the menu again: take its action out first.
  std::function<void()> action = index < items_.size() ? items_[index].action : nullptr;
  hideMenu();
  if (action) action();
}

}  // namespace kit
