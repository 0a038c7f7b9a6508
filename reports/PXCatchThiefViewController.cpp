#include "reports/PXCatchThiefViewController.h"

#include "kit/gui/NavigationController.h"

PXCatchThiefViewController::~PXCatchThiefViewController() {
  if (catchManView_) catchManView_->finishTakingPicture = nullptr;
}

void PXCatchThiefViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  auto catchMan = std::make_unique<PXCatchManView>(view()->bounds());
  auto self = weakFactory_.weakPtr();
  catchMan->finishTakingPicture = [self] {
    PXCatchThiefViewController* screen = self.get();
    kit::NavigationController* navigation = screen ? screen->navigationController() : nullptr;
    // Only this screen closes: whatever the user went on to stays.
    if (navigation && navigation->topViewController() == screen) navigation->popViewController(/*animated=*/true);
  };
  catchManView_ = view()->addSubview(std::move(catchMan));
}

void PXCatchThiefViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  catchManView_->startRunning();
}

void PXCatchThiefViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  catchManView_->stopRunning();
}
