#include "core/net/PXSignInAlert.h"

#include "core/PXNotification.h"
#include "kit/base/AppContext.h"
#include "kit/base/Log.h"

namespace {

struct PresenterHolder {
  std::unique_ptr<PXSignInAlertPresenter> presenter;
};

PresenterHolder& holder() { return kit::AppContext::current().singleton<PresenterHolder>(); }

}  // namespace

void PXSignInAlert::installPresenter(std::unique_ptr<PXSignInAlertPresenter> presenter) {
  holder().presenter = std::move(presenter);
}

void PXSignInAlert::show(const std::string& message) {
  if (PXSignInAlertPresenter* presenter = holder().presenter.get()) {
    presenter->showSignInAlert(message, kButtonTitle);
    return;
  }
  KIT_LOG(kInfo) << "sign-in lost: " << message;
}

bool PXSignInAlert::rootIsNavigationStack() {
  PXSignInAlertPresenter* presenter = holder().presenter.get();
  return presenter && presenter->rootIsNavigationStack();
}

void PXSignInAlert::buttonPressed() {
  kit::NotificationCenter::defaultCenter().post(PXNotification::kUserMustLogin);
}
