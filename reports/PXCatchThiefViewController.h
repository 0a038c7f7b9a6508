#pragma once

#include "kit/base/WeakPtr.h"
#include "reports/PXCatchManView.h"
#include "ui/base/PXBaseViewController.h"

// A screen that counts down five seconds over the back camera's picture,
// takes one photograph into the album and closes. Main thread only.
class PXCatchThiefViewController : public PXBaseViewController {
 public:
  ~PXCatchThiefViewController() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  PXCatchManView* catchManView() const { return catchManView_; }

 private:
  PXCatchManView* catchManView_ = nullptr;
  kit::WeakPtrFactory<PXCatchThiefViewController> weakFactory_{this};  // Last member.
};
