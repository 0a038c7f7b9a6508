#include "account/PXAboutViewController.h"

#include <optional>

#include "core/PXBuildConstants.h"
#include "kit/base/AppContext.h"

namespace {

// Per app context, so a test's address goes with its context.
struct AgreementAddress {
  std::optional<std::string> url;
};

std::optional<std::string>& testingURL() { return kit::AppContext::current().singleton<AgreementAddress>().url; }

}  // namespace

PXAboutViewController::PXAboutViewController() = default;
PXAboutViewController::~PXAboutViewController() = default;

std::string PXAboutViewController::agreementURL() { return testingURL().value_or(kPXServiceAgreementURL); }

void PXAboutViewController::setAgreementURLForTesting(std::string url) {
  testingURL() = url.empty() ? std::nullopt : std::optional<std::string>(std::move(url));
}

void PXAboutViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  baseView()->setBackgroundColor(kit::Color::fromARGB(0xFFF8F8F8));
  auto web = std::make_unique<kit::WebView>(baseView()->bounds());
  web->setBackgroundColor(kit::Color::clear());
  web->setAutoresizingMask(kit::kFlexibleHeight);
  web->setDelegate(this);
  web->setName("webView");
  webView_ = baseView()->addSubview(std::move(web));

  showProgressHud();
  webView_->loadRequest(agreementURL(), kLoadTimeout);
}

void PXAboutViewController::didFinishLoad(kit::WebView& /*webView*/) { hideProgressHud(-1); }

void PXAboutViewController::didFailLoad(kit::WebView& /*webView*/, const std::string& /*localizedDescription*/) {
  hideProgressHud(-1);
}
