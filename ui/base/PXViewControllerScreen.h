#pragma once

#include <memory>
#include <string>

#include "core/launch/PXScreen.h"
#include "kit/gui/ViewController.h"
#include "kit/gui/Window.h"

// A real screen as start-up and routing see it: it owns a view controller
// until someone (a navigation stack) takes it, or until it is first shown:
// then the controller moves into a window of the screen's own, which lives
// and dies with the screen. Over a navigation controller it is also the
// stack routing pushes onto (a message opening its feature screen). Main
// thread only.
class PXViewControllerScreen final : public PXScreen, public PXNavigationStack {
 public:
  explicit PXViewControllerScreen(std::unique_ptr<kit::ViewController> controller);
  ~PXViewControllerScreen() override;

  std::string screenName() const override { return name_; }
  PXScreen* rootScreen() const override { return root_.get(); }
  // This screen when its controller is a navigation controller, else null.
  PXNavigationStack* navigationStack() override;

  // PXNavigationStack: the top screen answers by name only, and only until
  // the next call; a pushed screen's controller goes onto the stack.
  PXScreen* topScreen() const override;
  void pushScreen(std::unique_ptr<PXScreen> screen, bool animated) override;
  void popScreen(bool animated) override;

  // The screen's controller: the window's root once the screen was shown.
  kit::ViewController* controller() const { return window_ ? window_->rootViewController() : controller_.get(); }
  // Null once the controller is in the screen's window.
  std::unique_ptr<kit::ViewController> takeController() { return std::move(controller_); }

  // The screen's window, null until the screen is first shown.
  kit::Window* window() const { return window_.get(); }
  // Makes the window on first use and makes it key and visible.
  void show();
  void hide();

  // The controller of a screen made by the registry: the real one, or a
  // placeholder page naming the screen when its subsystem is not built yet.
  static std::unique_ptr<kit::ViewController> controllerOf(std::unique_ptr<PXScreen> screen);
  // A navigation stack over `root`'s controller, as the registry's navigation factory.
  static std::unique_ptr<PXScreen> navigationWithRoot(std::unique_ptr<PXScreen> root);

 private:
  std::string name_;
  std::unique_ptr<kit::ViewController> controller_;
  // For a navigation stack: the root screen as routing describes it.
  std::unique_ptr<PXScreen> root_;
  // The name of the stack's top screen when it is not the root.
  mutable std::unique_ptr<PXScreen> top_;
  // Last: it goes first, with the controller it took, while the rest is intact.
  std::unique_ptr<kit::Window> window_;
};
