#pragma once

#include <string>

#include "ui/base/PXBaseViewController.h"

// The page shown for a screen whose subsystem is not built yet: a back item
// and the screen's name, so the way there can be used and tested.
class PXPlaceholderViewController : public PXBaseViewController {
 public:
  explicit PXPlaceholderViewController(std::string screenName);
  ~PXPlaceholderViewController() override;

  const std::string& screenName() const { return screenName_; }
  void viewDidLoad() override;

 private:
  std::string screenName_;
};
