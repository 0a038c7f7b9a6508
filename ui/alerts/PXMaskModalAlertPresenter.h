#pragma once

#include <string>

#include "core/system/PXModalAlert.h"

// Shows the core services' alerts (push prompts, reminders) as the
// application's modal alert on the alert stack, and their short notices as
// the toast. Installed by PXInterfaceKit::install().
class PXMaskModalAlertPresenter : public PXModalAlertPresenter {
 public:
  void showAlert(PXModalAlertRequest request) override;
  void showToast(const std::string& text) override;
};
