#include "travel/PXPhoneCall.h"

#include "core/kit/QKURL.h"
#include "kit/base/AppContext.h"
#include "kit/gui/Application.h"
#include "ui/alerts/PXMaskAlertView.h"

namespace {

struct DialerState {
  bool canDial = false;
};

DialerState& dialer() { return kit::AppContext::current().singleton<DialerState>(); }

}  // namespace

bool PXPhoneCall::call(const std::string& number) {
  if (!dialer().canDial) return false;
  return kit::Application::shared().openURL("tel:" + qk_URLEncodedString(number));
}

void PXPhoneCall::showUnavailableAlert() { PXMaskAlertView::showWithTitle("提示", "不好意思，电话功能暂时不可用。", "关闭"); }

void PXPhoneCall::setCanDialForTesting(bool canDial) { dialer().canDial = canDial; }
