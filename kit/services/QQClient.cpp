#include "kit/services/QQClient.h"

#include "kit/base/AppContext.h"
#include "kit/base/Log.h"

namespace kit {
namespace {

class NoQQAuthorization final : public QQAuthorization {
 public:
  std::string accessToken() const override { return {}; }
  std::string openId() const override { return {}; }
  bool authorize(const std::vector<std::string>&, bool) override {
    KIT_LOG(kInfo) << "qq: not installed; sign-in not started";
    return false;
  }
  bool requestProfile() override { return false; }
};

// A machine without QQ.
class NoQQClient final : public QQClient {
 public:
  std::unique_ptr<QQAuthorization> createAuthorization(const std::string&, QQSignInReceiver&) override {
    return std::make_unique<NoQQAuthorization>();
  }
  bool isAppInstalled() const override { return false; }
  bool supportsSingleSignOn() const override { return false; }
  int sendNews(const QQNewsMessage& message) override {
    KIT_LOG(kInfo) << "qq: not installed; news not sent: " << message.url;
    return kNotInstalled;
  }
  int sendText(const std::string&) override {
    KIT_LOG(kInfo) << "qq: not installed; text not sent";
    return kNotInstalled;
  }
  bool handleOpenURL(const std::string&) override { return false; }
};

}  // namespace

QQClient& QQClient::current() { return AppContext::current().singleton<QQClient, NoQQClient>(); }

QQClient& QQClient::install(std::unique_ptr<QQClient> client) {
  return AppContext::current().setSingleton<QQClient>(std::move(client));
}

}  // namespace kit
