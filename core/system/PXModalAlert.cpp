#include "core/system/PXModalAlert.h"

#include "kit/base/AppContext.h"
#include "kit/base/Log.h"

namespace {

struct PresenterHolder {
  std::unique_ptr<PXModalAlertPresenter> presenter;
};

PresenterHolder& holder() { return kit::AppContext::current().singleton<PresenterHolder>(); }

}  // namespace

void PXModalAlert::installPresenter(std::unique_ptr<PXModalAlertPresenter> presenter) {
  holder().presenter = std::move(presenter);
}

void PXModalAlert::show(PXModalAlertRequest request) {
  if (PXModalAlertPresenter* presenter = holder().presenter.get()) {
    presenter->showAlert(std::move(request));
    return;
  }
  KIT_LOG(kInfo) << "alert: " << request.title << (request.title.empty() ? "" : ": ") << request.message;
}

void PXModalAlert::showToast(const std::string& text) {
  if (PXModalAlertPresenter* presenter = holder().presenter.get()) {
    presenter->showToast(text);
    return;
  }
  KIT_LOG(kInfo) << "toast: " << text;
}
