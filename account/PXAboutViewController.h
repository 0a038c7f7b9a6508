#pragma once

#include <string>

#include "kit/gui/WebView.h"
#include "ui/base/PXBaseViewController.h"

// "服务协议": the service agreement page from the service's static web host,
// loaded from the network each time the screen is made (the web view keeps
// no cache). The overlay goes when the page has loaded or failed; a failure
// leaves the page empty. Main thread only.
class PXAboutViewController : public PXBaseViewController, public kit::WebViewDelegate {
 public:
  static constexpr char kTitle[] = "服务协议";
  static constexpr double kLoadTimeout = 10000;

  PXAboutViewController();
  ~PXAboutViewController() override;

  void viewDidLoad() override;

  kit::WebView* webView() const { return webView_; }
  // The agreement page's address: the build constant unless a test of this
  // app context set another.
  static std::string agreementURL();
  static void setAgreementURLForTesting(std::string url);

  // kit::WebViewDelegate:
  void didFinishLoad(kit::WebView& webView) override;
  void didFailLoad(kit::WebView& webView, const std::string& localizedDescription) override;

 private:
  kit::WebView* webView_ = nullptr;
};
