#pragma once

#include "ui/base/PXBaseViewController.h"

// "身份证": the confirmation that the photograph went up and that the review
// takes two to three working days. No actions. Main thread only.
class PXMyIDUploadSuccessViewController : public PXBaseViewController {
 public:
  void viewDidLoad() override;
};
