#include "kit/services/WechatClient.h"

#include "kit/base/AppContext.h"
#include "kit/base/Log.h"

namespace kit {
namespace {

// A machine without WeChat: nothing can be sent and no answer ever comes.
class NoWechatClient final : public WechatClient {
 public:
  bool registerApp(const std::string&) override { return true; }
  bool isAppInstalled() const override { return false; }
  bool isApiSupported() const override { return false; }
  bool sendWebPage(const WechatWebPage& page) override {
    KIT_LOG(kInfo) << "wechat: not installed; web page not sent: " << page.pageUrl;
    return false;
  }
  bool sendAuthRequest(const WechatAuthRequest&) override {
    KIT_LOG(kInfo) << "wechat: not installed; sign-in not sent";
    return false;
  }
  bool handleOpenURL(const std::string&, WechatAnswerReceiver&) override { return false; }
  bool openApp() override {
    KIT_LOG(kInfo) << "wechat: not installed; nothing to open";
    return false;
  }
};

}  // namespace

WechatClient& WechatClient::current() { return AppContext::current().singleton<WechatClient, NoWechatClient>(); }

WechatClient& WechatClient::install(std::unique_ptr<WechatClient> client) {
  return AppContext::current().setSingleton<WechatClient>(std::move(client));
}

}  // namespace kit
