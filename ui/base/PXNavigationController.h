#pragma once

#include <memory>

#include "kit/gui/NavigationController.h"

// The application's navigation stack. The swipe-back gesture starts only
// when there is a screen to go back to.
class PXNavigationController : public kit::NavigationController {
 public:
  PXNavigationController();
  explicit PXNavigationController(std::unique_ptr<kit::ViewController> root);
  ~PXNavigationController() override;

  void viewDidAppear(bool animated) override;
  bool gestureRecognizerShouldBegin() const;
};
