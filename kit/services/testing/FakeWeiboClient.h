#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/services/WeiboClient.h"

namespace kit::testing {

// A Weibo client a test drives: installed with single sign-on unless told
// otherwise, recording registrations, sign-ins, profile requests and status
// posts; it hands the app the answers the test puts into callback URLs and
// answers web requests on the main loop with the outcomes the test scripted
// (none scripted: an empty result without error).
class FakeWeiboClient final : public WeiboClient {
 public:
  struct Authorize {
    std::string redirectURI;
    std::string scope;
  };
  struct ProfileRequest {
    std::string userId;
    std::string accessToken;
  };
  struct Outcome {
    WeiboWebResult result;
    std::optional<WeiboWebError> error;
  };

  static FakeWeiboClient& install();

  // WeiboClient:
  void setDebugMode(bool enabled) override { debugMode_ = enabled; }
  bool registerApp(const std::string& appKey) override;
  bool isAppInstalled() const override { return installed_; }
  bool canSingleSignOn() const override { return singleSignOn_; }
  bool sendAuthorizeRequest(const std::string& redirectURI, const std::string& scope) override;
  bool handleOpenURL(const std::string& url, WeiboReceiver& receiver) override;
  void requestUserProfile(const std::string& userId, const std::string& accessToken,
                          WeiboWebCompletion completion) override;
  void postStatus(const WeiboStatus& status, WeiboWebCompletion completion) override;

  void setInstalled(bool installed) { installed_ = installed; }
  void setCanSingleSignOn(bool can) { singleSignOn_ = can; }
  void scriptProfileOutcome(Outcome outcome) { profileOutcomes_.push_back(std::move(outcome)); }
  void scriptStatusOutcome(Outcome outcome) { statusOutcomes_.push_back(std::move(outcome)); }

  // A callback URL on the "wb" + application key scheme that carries `answer`
  // (nullopt: a URL that carries no answer).
  std::string callbackURL(std::optional<WeiboAnswer> answer);
  // A callback URL that carries a request from Weibo.
  std::string requestURL();

  bool debugMode() const { return debugMode_; }
  const std::vector<std::string>& registeredKeys() const { return registeredKeys_; }
  const std::vector<Authorize>& authorizeRequests() const { return authorizeRequests_; }
  const std::vector<ProfileRequest>& profileRequests() const { return profileRequests_; }
  const std::vector<WeiboStatus>& postedStatuses() const { return postedStatuses_; }
  const std::vector<std::string>& handledURLs() const { return handledURLs_; }

 private:
  struct Callback {
    bool isRequest = false;
    std::optional<WeiboAnswer> answer;
  };
  std::string addCallback(Callback callback);
  static void answerLater(std::string url, std::deque<Outcome>& scripted, WeiboWebCompletion completion);

  bool debugMode_ = false;
  bool installed_ = true;
  bool singleSignOn_ = true;
  std::vector<std::string> registeredKeys_;
  std::vector<Authorize> authorizeRequests_;
  std::vector<ProfileRequest> profileRequests_;
  std::vector<WeiboStatus> postedStatuses_;
  std::vector<std::string> handledURLs_;
  std::deque<Outcome> profileOutcomes_;
  std::deque<Outcome> statusOutcomes_;
  std::map<std::string, Callback> callbacks_;  // by URL
};

}  // namespace kit::testing
