#pragma once

#include <memory>
#include <string>

#include "core/launch/PXScreen.h"
#include "kit/gui/ViewController.h"

// A real screen as start-up and routing see it: it owns a view controller
// until someone (a navigation stack, a window) takes it. Main thread only.
class PXViewControllerScreen final : public PXScreen {
 public:
  explicit PXViewControllerScreen(std::unique_ptr<kit::ViewController> controller);
  ~PXViewControllerScreen() override;

  std::string screenName() const override { return name_; }
  PXScreen* rootScreen() const override { return root_.get(); }

  kit::ViewController* controller() const { return controller_.get(); }
  std::unique_ptr<kit::ViewController> takeController() { return std::move(controller_); }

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
};
