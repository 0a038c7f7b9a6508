#include "kit/services/testing/FakeQQClient.h"

#include <memory>

#include "kit/base/MainQueue.h"
#include "kit/base/WeakPtr.h"

namespace kit::testing {

class FakeQQClient::Authorization final : public QQAuthorization {
 public:
  Authorization(FakeQQClient& client, QQSignInReceiver& receiver) : client_(&client), receiver_(receiver) {}
  ~Authorization() override {
    if (client_ && client_->authorization_ == this) client_->authorization_ = nullptr;
  }

  std::string accessToken() const override { return accessToken_; }
  std::string openId() const override { return openId_; }
  bool authorize(const std::vector<std::string>& permissions, bool inBrowser) override {
    if (!client_) return false;
    client_->authorizeRequests_.push_back({permissions, inBrowser});
    return client_->installed_;
  }
  bool requestProfile() override {
    if (!client_) return false;
    ++client_->profileRequests_;
    if (!client_->profileAccepted_) return false;
    if (client_->profileAnswers_.empty()) return true;
    std::optional<QQProfileAnswer> answer = std::move(client_->profileAnswers_.front());
    client_->profileAnswers_.pop_front();
    MainQueue::post([weak = weakFactory_.weakPtr(), answer = std::move(answer)] {
      if (Authorization* self = weak.get()) self->receiver_.qqProfileAnswer(answer ? &*answer : nullptr);
    });
    return true;
  }

  void deliver(const SignIn& signIn) {
    switch (signIn.kind) {
      case SignIn::Kind::kSignedIn:
        accessToken_ = signIn.accessToken;
        openId_ = signIn.openId;
        receiver_.qqDidSignIn();
        break;
      case SignIn::Kind::kNotSignedIn:
        receiver_.qqDidNotSignIn(signIn.cancelled);
        break;
      case SignIn::Kind::kNoNetwork:
        receiver_.qqSignInHadNoNetwork();
        break;
    }
  }

  FakeQQClient* client_;
  QQSignInReceiver& receiver_;
  std::string accessToken_;
  std::string openId_;
  WeakPtrFactory<Authorization> weakFactory_{this};  // Last member.
};

FakeQQClient& FakeQQClient::install() {
  return static_cast<FakeQQClient&>(QQClient::install(std::make_unique<FakeQQClient>()));
}

FakeQQClient::~FakeQQClient() {
  if (authorization_) authorization_->client_ = nullptr;
}

std::unique_ptr<QQAuthorization> FakeQQClient::createAuthorization(const std::string& appId,
                                                                    QQSignInReceiver& receiver) {
  appIds_.push_back(appId);
  auto authorization = std::make_unique<Authorization>(*this, receiver);
  authorization_ = authorization.get();
  return authorization;
}

int FakeQQClient::sendNews(const QQNewsMessage& message) {
  sentNews_.push_back(message);
  return sendCode_;
}

int FakeQQClient::sendText(const std::string& text) {
  sentTexts_.push_back(text);
  return sendCode_;
}

bool FakeQQClient::handleOpenURL(const std::string& url) {
  handledURLs_.push_back(url);
  auto it = signIns_.find(url);
  if (it == signIns_.end() || !authorization_) return false;
  authorization_->deliver(it->second);
  return true;
}

std::string FakeQQClient::callbackURL(const SignIn& signIn) {
  const std::string scheme = "tencent" + (appIds_.empty() ? std::string("-unregistered") : appIds_.back());
  std::string url = scheme + "://answer/" + std::to_string(signIns_.size() + 1);
  signIns_[url] = signIn;
  return url;
}

}  // namespace kit::testing
