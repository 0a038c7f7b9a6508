#include "ui/PXInterfaceKit.h"

#include <memory>

#include "core/net/PXSignInAlert.h"
#include "core/system/PXModalAlert.h"
#include "ui/alerts/PXMaskModalAlertPresenter.h"
#include "ui/alerts/PXMaskSignInAlertPresenter.h"
#include "ui/base/PXBaseViewController.h"

void PXInterfaceKit::install() {
  PXSignInAlert::installPresenter(std::make_unique<PXMaskSignInAlertPresenter>());
  PXModalAlert::installPresenter(std::make_unique<PXMaskModalAlertPresenter>());
  PXBaseViewController::setTranslucentNavigationBarAppearance();
}
