#include "ui/base/PXNavigationController.h"

PXNavigationController::PXNavigationController() = default;
PXNavigationController::PXNavigationController(std::unique_ptr<kit::ViewController> root)
    : kit::NavigationController(std::move(root)) {}
PXNavigationController::~PXNavigationController() = default;

void PXNavigationController::viewDidAppear(bool animated) {
  kit::NavigationController::viewDidAppear(animated);
  if (kit::GestureRecognizer* pop = interactivePopGestureRecognizer()) {
    pop->setEnabled(true);
    // Safe: the gesture belongs to this controller's view.
    pop->shouldBegin = [this](kit::GestureRecognizer&) { return gestureRecognizerShouldBegin(); };
  }
}

bool PXNavigationController::gestureRecognizerShouldBegin() const { return viewControllers().size() > 1; }
