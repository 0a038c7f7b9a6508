#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/gui/Button.h"
#include "kit/gui/Geometry.h"
#include "kit/gui/Window.h"

namespace kit {

// The edit menu: a dark bubble with its items ("拷贝") just above a rect of
// a view, in a window of its own over every other. A tap on an item hides the
// menu and runs the item; a tap anywhere else only hides it. One per
// AppContext; main thread only.
//
//   MenuController::shared().showMenu({{"拷贝", [this] { copy(); }}}, *label, label->bounds());
class MenuController {
 public:
  struct Item {
    std::string title;
    std::function<void()> action;
  };
  static constexpr char kCopyTitle[] = "拷贝";

  static MenuController& shared();

  MenuController();
  ~MenuController();
  MenuController(const MenuController&) = delete;
  MenuController& operator=(const MenuController&) = delete;

  // `targetRect` in `target`'s coordinates; the bubble points at its top edge
  // (its bottom edge when there is no room above).
  void showMenu(std::vector<Item> items, const View& target, Rect targetRect);
  void hideMenu();
  bool isMenuVisible() const { return window_ && !window_->isHidden(); }

  // The bubble's item buttons while shown, in order (for tests).
  const std::vector<Button*>& itemButtons() const { return buttons_; }

 private:
  void run(size_t index);

  std::unique_ptr<Window> window_;
  View* bubble_ = nullptr;
  std::vector<Item> items_;
  std::vector<Button*> buttons_;
};

}  // namespace kit
