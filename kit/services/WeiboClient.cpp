#include "kit/services/WeiboClient.h"

#include "kit/base/AppContext.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"

namespace kit {
namespace {

// A machine without Weibo: web requests fail later, on the main loop, as an
// unreachable service would.
class NoWeiboClient final : public WeiboClient {
 public:
  void setDebugMode(bool) override {}
  bool registerApp(const std::string&) override { return true; }
  bool isAppInstalled() const override { return false; }
  bool canSingleSignOn() const override { return false; }
  bool sendAuthorizeRequest(const std::string&, const std::string&) override {
    KIT_LOG(kInfo) << "weibo: not installed; sign-in not started";
    return false;
  }
  bool handleOpenURL(const std::string&, WeiboReceiver&) override { return false; }
  void requestUserProfile(const std::string&, const std::string&, WeiboWebCompletion completion) override {
    fail("profile request", std::move(completion));
  }
  void postStatus(const WeiboStatus&, WeiboWebCompletion completion) override {
    fail("status post", std::move(completion));
  }

 private:
  static void fail(std::string what, WeiboWebCompletion completion) {
    KIT_LOG(kInfo) << "weibo: no service on this machine; " << what << " not sent";
    MainQueue::post([what = std::move(what), completion = std::move(completion)] {
      const WeiboWebError error{-1, "no Weibo service on this machine"};
      if (completion) completion(WeiboWebRequest{what}, WeiboWebResult{}, &error);
    });
  }
};

}  // namespace

WeiboClient& WeiboClient::current() { return AppContext::current().singleton<WeiboClient, NoWeiboClient>(); }

WeiboClient& WeiboClient::install(std::unique_ptr<WeiboClient> client) {
  return AppContext::current().setSingleton<WeiboClient>(std::move(client));
}

}  // namespace kit
