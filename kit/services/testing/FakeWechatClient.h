#pragma once

#include <map>
#include <string>
#include <vector>

#include "kit/services/WechatClient.h"

namespace kit::testing {

// A WeChat client a test drives: installed and supporting the interface unless
// told otherwise, recording every request, and handing the app the answers
// the test puts into callback URLs.
//
//   auto& wechat = kit::testing::FakeWechatClient::install();
//   ... the app sends a sign-in ...
//   appDelegate.openURL(wechat.callbackURL({WechatAnswer::Kind::kSignIn, 0, "CODE"}));
class FakeWechatClient final : public WechatClient {
 public:
  static FakeWechatClient& install();

  // WechatClient:
  bool registerApp(const std::string& appId) override;
  bool isAppInstalled() const override { return installed_; }
  bool isApiSupported() const override { return apiSupported_; }
  bool sendWebPage(const WechatWebPage& page) override;
  bool sendAuthRequest(const WechatAuthRequest& request) override;
  bool handleOpenURL(const std::string& url, WechatAnswerReceiver& receiver) override;
  bool openApp() override;

  void setInstalled(bool installed) { installed_ = installed; }
  void setApiSupported(bool supported) { apiSupported_ = supported; }

  // A callback URL on the registered application id's scheme that carries `answer`.
  std::string callbackURL(const WechatAnswer& answer);

  const std::vector<std::string>& registeredAppIds() const { return registeredAppIds_; }
  const std::vector<WechatWebPage>& sentWebPages() const { return sentWebPages_; }
  const std::vector<WechatAuthRequest>& sentAuthRequests() const { return sentAuthRequests_; }
  const std::vector<std::string>& handledURLs() const { return handledURLs_; }
  int appOpenings() const { return appOpenings_; }

 private:
  bool installed_ = true;
  bool apiSupported_ = true;
  std::vector<std::string> registeredAppIds_;
  std::vector<WechatWebPage> sentWebPages_;
  std::vector<WechatAuthRequest> sentAuthRequests_;
  std::vector<std::string> handledURLs_;
  int appOpenings_ = 0;
  std::map<std::string, WechatAnswer> answers_;  // by callback URL
};

}  // namespace kit::testing
