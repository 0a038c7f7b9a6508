#pragma once

#include <string>

#include "core/net/PXSignInAlert.h"
#include "kit/base/WeakPtr.h"
#include "ui/alerts/PXMaskAlertViewDelegate.h"

// Shows the request layer's sign-in-lost alert as the application's modal
// alert; its button tells PXSignInAlert. Installed by PXInterfaceKit::install().
class PXMaskSignInAlertPresenter : public PXSignInAlertPresenter, public PXMaskAlertViewDelegate {
 public:
  PXMaskSignInAlertPresenter();
  ~PXMaskSignInAlertPresenter() override;

  void showSignInAlert(const std::string& message, const std::string& buttonTitle) override;
  // The key window's root screen when it has views, else the launch window's.
  bool rootIsNavigationStack() const override;

  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) override;

 private:
  kit::WeakPtrFactory<PXMaskSignInAlertPresenter> weakFactory_{this};  // Last member.
};
