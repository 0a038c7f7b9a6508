#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/services/QQClient.h"

namespace kit::testing {

// A QQ client a test drives: installed with single sign-on unless told
// otherwise, recording sign-ins, profile requests and sends, answering sends
// with the code the test chose, handing the app the sign-in outcomes the test
// puts into callback URLs, and answering accepted profile requests on the main
// loop with the answers the test scripted (none scripted: no answer comes).
class FakeQQClient final : public QQClient {
 public:
  // A sign-in outcome as the callback URL brings it.
  struct SignIn {
    enum class Kind { kSignedIn, kNotSignedIn, kNoNetwork };
    Kind kind = Kind::kSignedIn;
    std::string accessToken;  // kSignedIn
    std::string openId;       // kSignedIn
    bool cancelled = false;   // kNotSignedIn
  };
  struct Authorize {
    std::vector<std::string> permissions;
    bool inBrowser = false;
  };

  static FakeQQClient& install();
  ~FakeQQClient() override;

  // QQClient:
  std::unique_ptr<QQAuthorization> createAuthorization(const std::string& appId,
                                                        QQSignInReceiver& receiver) override;
  bool isAppInstalled() const override { return installed_; }
  bool supportsSingleSignOn() const override { return singleSignOn_; }
  int sendNews(const QQNewsMessage& message) override;
  int sendText(const std::string& text) override;
  bool handleOpenURL(const std::string& url) override;

  void setInstalled(bool installed) { installed_ = installed; }
  void setSupportsSingleSignOn(bool supported) { singleSignOn_ = supported; }
  void setSendCode(int code) { sendCode_ = code; }
  void setProfileRequestAccepted(bool accepted) { profileAccepted_ = accepted; }
  // The answer to the next accepted profile request; nullopt: a null answer object.
  void scriptProfileAnswer(std::optional<QQProfileAnswer> answer) { profileAnswers_.push_back(std::move(answer)); }

  // A callback URL on the "tencent" + application id scheme that carries `signIn`.
  std::string callbackURL(const SignIn& signIn);

  const std::vector<std::string>& createdForAppIds() const { return appIds_; }
  const std::vector<Authorize>& authorizeRequests() const { return authorizeRequests_; }
  int profileRequests() const { return profileRequests_; }
  const std::vector<QQNewsMessage>& sentNews() const { return sentNews_; }
  const std::vector<std::string>& sentTexts() const { return sentTexts_; }
  const std::vector<std::string>& handledURLs() const { return handledURLs_; }

 private:
  class Authorization;
  friend class Authorization;

  bool installed_ = true;
  bool singleSignOn_ = true;
  int sendCode_ = kSent;
  bool profileAccepted_ = true;
  std::deque<std::optional<QQProfileAnswer>> profileAnswers_;
  std::vector<std::string> appIds_;
  std::vector<Authorize> authorizeRequests_;
  int profileRequests_ = 0;
  std::vector<QQNewsMessage> sentNews_;
  std::vector<std::string> sentTexts_;
  std::vector<std::string> handledURLs_;
  std::map<std::string, SignIn> signIns_;  // by callback URL
  Authorization* authorization_ = nullptr;  // the newest one alive
};

}  // namespace kit::testing
