#include "kit/services/testing/FakeWechatClient.h"

#include <memory>

namespace kit::testing {

FakeWechatClient& FakeWechatClient::install() {
  return static_cast<FakeWechatClient&>(WechatClient::install(std::make_unique<FakeWechatClient>()));
}

bool FakeWechatClient::registerApp(const std::string& appId) {
  registeredAppIds_.push_back(appId);
  return true;
}

bool FakeWechatClient::sendWebPage(const WechatWebPage& page) {
  sentWebPages_.push_back(page);
  return installed_;
}

bool FakeWechatClient::sendAuthRequest(const WechatAuthRequest& request) {
  sentAuthRequests_.push_back(request);
  return installed_;
}

bool FakeWechatClient::handleOpenURL(const std::string& url, WechatAnswerReceiver& receiver) {
  handledURLs_.push_back(url);
  auto it = answers_.find(url);
  if (it == answers_.end()) return false;
  receiver.onAnswer(it->second);
  return true;
}

bool FakeWechatClient::openApp() {
  ++appOpenings_;
  return installed_;
}

std::string FakeWechatClient::callbackURL(const WechatAnswer& answer) {
  const std::string scheme = registeredAppIds_.empty() ? "wx-unregistered" : registeredAppIds_.back();
  std::string url = scheme + "://answer/" + std::to_string(answers_.size() + 1);
  answers_[url] = answer;
  return url;
}

}  // namespace kit::testing
