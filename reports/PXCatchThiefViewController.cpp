#include "reports/PXCatchThiefViewController.h"

#include "kit/gui/NavigationController.h"

PXCatchThiefViewController::PXCatchThiefViewController() = default;
PXCatchThiefViewController::~PXCatchThiefViewController() = default;

void PXCatchThiefViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  catchManView_ = view()->addSubview(std::make_unique<PXCatchManView>(view()->bounds()));
  catchManView_->finishTakingPicture = [weakSelf = weakFactory_.weakPtr()] {
    PXCatchThiefViewController* self = weakSelf.get();
    if (!self) return;
    // Only this screen closes itself: a capture that ends while another screen is on top leaves it.
    kit::NavigationController* navigation = self->navigationController();
    if (navigation && navigation->topViewController() == self) navigation->popViewController(/*animated=*/true);
  };
}

void PXCatchThiefViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  catchManView_->startRunning();
}

void PXCatchThiefViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  catchManView_->stopRunning();
}
