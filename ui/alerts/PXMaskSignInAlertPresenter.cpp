#include "ui/alerts/PXMaskSignInAlertPresenter.h"

#include "core/kit/QKViewController.h"
#include "core/launch/PXFastLaunchService.h"
#include "ui/alerts/PXMaskAlertView.h"

PXMaskSignInAlertPresenter::PXMaskSignInAlertPresenter() = default;
PXMaskSignInAlertPresenter::~PXMaskSignInAlertPresenter() = default;

void PXMaskSignInAlertPresenter::showSignInAlert(const std::string& message, const std::string& buttonTitle) {
  // A lost sign-in is told once the alarm has closed: the person raising it
  // meets nothing over its buttons.
  PXMaskAlertView::show(std::make_unique<PXMaskAlertView>("", "", message, weakFactory_.weakPtr(), buttonTitle));
}

bool PXMaskSignInAlertPresenter::rootIsNavigationStack() const {
  if (kit::Window* window = QKWindow::qk_mainWindow(); window && window->rootViewController()) {
    return dynamic_cast<kit::NavigationController*>(window->rootViewController()) != nullptr;
  }
  PXWindow* launchWindow = PXFastLaunchService::sharedInstance().window();
  PXScreen* root = launchWindow ? launchWindow->rootViewController() : nullptr;
  return root && root->rootScreen() != nullptr;
}

void PXMaskSignInAlertPresenter::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& /*alert*/, long /*index*/) {
  PXSignInAlert::buttonPressed();
}
