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

  // The controller's answers to message routing, when it implements them.
  PXMessageScreen* messageScreen() override;

  // PXNavigationStack: the top screen stands for the controller on top of
  // the stack, with its name and its answers to message routing; it speaks
  // for the controller that was on top when it was asked, so ask again once
  // the stack has changed. A pushed screen's controller goes onto the stack.
  PXScreen* topScreen() const override;
  PXScreen* pushScreen(std::unique_ptr<PXScreen> screen, bool animated) override;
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
  class StackedScreen;
  // What topScreen() answers: the controller on top when last asked.
  mutable std::unique_ptr<StackedScreen> top_;
  // Last: it goes first, with the controller it took, while the rest is intact.
  std::unique_ptr<kit::Window> window_;
};
