#include "kit/services/testing/FakeWeiboClient.h"

#include <memory>

#include "kit/base/MainQueue.h"

namespace kit::testing {

FakeWeiboClient& FakeWeiboClient::install() {
  return static_cast<FakeWeiboClient&>(WeiboClient::install(std::make_unique<FakeWeiboClient>()));
}

bool FakeWeiboClient::registerApp(const std::string& appKey) {
  registeredKeys_.push_back(appKey);
  return true;
}

bool FakeWeiboClient::sendAuthorizeRequest(const std::string& redirectURI, const std::string& scope) {
  authorizeRequests_.push_back({redirectURI, scope});
  return installed_;
}

bool FakeWeiboClient::handleOpenURL(const std::string& url, WeiboReceiver& receiver) {
  handledURLs_.push_back(url);
  auto it = callbacks_.find(url);
  if (it == callbacks_.end()) return false;
  if (it->second.isRequest) {
    receiver.weiboDidReceiveRequest();
  } else {
    receiver.weiboDidReceiveAnswer(it->second.answer ? &*it->second.answer : nullptr);
  }
  return true;
}

void FakeWeiboClient::requestUserProfile(const std::string& userId, const std::string& accessToken,
                                         WeiboWebCompletion completion) {
  profileRequests_.push_back({userId, accessToken});
  answerLater("users/profile", profileOutcomes_, std::move(completion));
}

void FakeWeiboClient::postStatus(const WeiboStatus& status, WeiboWebCompletion completion) {
  postedStatuses_.push_back(status);
  answerLater("statuses/post", statusOutcomes_, std::move(completion));
}

void FakeWeiboClient::answerLater(std::string url, std::deque<Outcome>& scripted, WeiboWebCompletion completion) {
  Outcome outcome;
  if (!scripted.empty()) {
    outcome = std::move(scripted.front());
    scripted.pop_front();
  }
  MainQueue::post([url = std::move(url), outcome = std::move(outcome), completion = std::move(completion)] {
    if (completion) completion(WeiboWebRequest{url}, outcome.result, outcome.error ? &*outcome.error : nullptr);
  });
}

std::string FakeWeiboClient::callbackURL(std::optional<WeiboAnswer> answer) {
  return addCallback({false, std::move(answer)});
}

std::string FakeWeiboClient::requestURL() { return addCallback({true, std::nullopt}); }

std::string FakeWeiboClient::addCallback(Callback callback) {
  const std::string scheme = "wb" + (registeredKeys_.empty() ? std::string("-unregistered") : registeredKeys_.back());
  std::string url = scheme + "://answer/" + std::to_string(callbacks_.size() + 1);
  callbacks_[url] = std::move(callback);
  return url;
}

}  // namespace kit::testing
