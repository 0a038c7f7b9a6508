#pragma once

#include <memory>

#include "kit/gui/ViewController.h"

// A side-menu layout: a content screen over a menu screen. The container owns
// its menu; the content is shown, not owned (its owner keeps it while it is
// the content, and replaces it before dropping it). Opening the menu slides
// the content aside by kRevealWidth; a new content closes the menu.
// Main thread only.
class PXSideMenuController : public kit::ViewController {
 public:
  static constexpr double kRevealWidth = 260;

  explicit PXSideMenuController(std::unique_ptr<kit::ViewController> menu);
  ~PXSideMenuController() override;

  kit::ViewController* menuViewController() const { return menu_; }
  kit::ViewController* contentViewController() const { return content_; }
  // Replaces the content (null shows none); animated, it slides in over 0.3 s.
  void setContentViewController(kit::ViewController* content, bool animated);
  bool isMenuVisible() const { return menuVisible_; }
  void setMenuVisible(bool visible, bool animated);

  void viewDidLoad() override;

 private:
  void placeContent(bool animated);

  kit::ViewController* menu_ = nullptr;
  kit::ViewController* content_ = nullptr;
  bool menuVisible_ = false;
};
