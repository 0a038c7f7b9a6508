#pragma once

#include "kit/base/WeakPtr.h"
#include "reports/PXCatchManView.h"
#include "ui/base/PXBaseViewController.h"

// A screen of the live back-camera picture that counts down five seconds,
// takes one picture into the photo album and closes itself. Nothing in the
// application opens it. Main thread only.
class PXCatchThiefViewController : public PXBaseViewController {
 public:
  PXCatchThiefViewController();
  ~PXCatchThiefViewController() override;

  PXCatchManView* catchManView() const { return catchManView_; }

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  PXCatchManView* catchManView_ = nullptr;
  kit::WeakPtrFactory<PXCatchThiefViewController> weakFactory_{this};  // Last member.
};
