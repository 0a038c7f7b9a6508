#include "ui/alerts/PXMaskModalAlertPresenter.h"

#include <memory>
#include <utility>
#include <vector>

#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/alerts/PXMaskAlertView.h"

namespace {

// Carries one request's button handler. The alert keeps it in its context, so
// it lives exactly as long as the alert that holds it weakly as its delegate.
class RequestDelegate final : public PXMaskAlertViewDelegate {
 public:
  explicit RequestDelegate(std::function<void(int)> onButton) : onButton_(std::move(onButton)) {}

  kit::WeakPtr<RequestDelegate> weakPtr() { return weakFactory_.weakPtr(); }

  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& /*alert*/, long index) override {
    if (onButton_) onButton_(static_cast<int>(index));
  }

 private:
  std::function<void(int)> onButton_;
  kit::WeakPtrFactory<RequestDelegate> weakFactory_{this};  // Last member.
};

}  // namespace

void PXMaskModalAlertPresenter::showAlert(PXModalAlertRequest request) {
  auto delegate = std::make_shared<RequestDelegate>(std::move(request.onButton));
  std::string cancelTitle;
  std::vector<std::string> otherTitles;
  if (!request.buttons.empty()) {
    cancelTitle = request.buttons.front();
    otherTitles.assign(request.buttons.begin() + 1, request.buttons.end());
  }
  PXMaskAlertView::Options options;
  options.waitsForAlarm = request.waitsForAlarm;
  auto alert = std::make_unique<PXMaskAlertView>(request.title, "", request.message, delegate->weakPtr(),
                                                 cancelTitle, std::move(otherTitles), std::move(options));
  alert->context = std::move(delegate);
  PXMaskAlertView::show(std::move(alert));
}

void PXMaskModalAlertPresenter::showToast(const std::string& text) { PXFastServiceAlertView::show(text); }
