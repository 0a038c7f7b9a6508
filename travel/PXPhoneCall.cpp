#include "travel/PXPhoneCall.h"

#include "core/kit/QKURL.h"
#include "kit/gui/Application.h"
#include "ui/alerts/PXMaskAlertView.h"

bool PXPhoneCall::call(const std::string& number) {
  const std::string url = "tel:" + qk_URLEncodedString(number);
  kit::Application& application = kit::Application::shared();
  return application.canOpenURL(url) && application.openURL(url);
}

void PXPhoneCall::showUnavailableAlert() { PXMaskAlertView::showWithTitle("提示", "不好意思，电话功能暂时不可用。", "关闭"); }
