#include "core/social/PXWechatOpenHandle.h"

#include <chrono>

#include "core/PXBuildConstants.h"
#include "core/kit/KFExtension.h"
#include "core/kit/PXImageResizing.h"
#include "core/kit/QKURL.h"
#include "kit/base/AppContext.h"
#include "kit/base/Json.h"
#include "kit/base/MainQueue.h"

PXWechatOpenHandle::PXWechatOpenHandle()
    : PXSNSOpenHandle(static_cast<int32_t>(kShareTypeWechat)), oauthBaseURL_(kPXWechatOAuthBaseURL) {
  kit::WechatClient::current().registerApp(kPXWechatAppId);
}

PXWechatOpenHandle::~PXWechatOpenHandle() = default;

PXWechatOpenHandle& PXWechatOpenHandle::sharedInstance() {
  return kit::AppContext::current().singleton<PXWechatOpenHandle>();
}

bool PXWechatOpenHandle::isWechatAvaliable() const {
  kit::WechatClient& client = kit::WechatClient::current();
  return client.isAppInstalled() && client.isApiSupported();
}

kit::Size PXWechatOpenHandle::thumbnailSize(kit::Size size) {
  if (size.width <= kThumbnailSide && size.height <= kThumbnailSide) return size;
  if (size.width > size.height) return {kThumbnailSide, size.height * kThumbnailSide / size.width};
  return {size.width * kThumbnailSide / size.height, kThumbnailSide};
}

std::vector<uint8_t> PXWechatOpenHandle::thumbnailData(const kit::Image& image) {
  if (image.isNull()) return {};
  return encodedImageData(PXImageResizing::scaleToSize(image, thumbnailSize(image.size())));
}

void PXWechatOpenHandle::shareWebPageStart(const std::string& url, const std::string& title,
                                           const std::string& description, const kit::Image& thumbImage,
                                           bool isCircle) {
  kit::WechatWebPage page;
  page.pageUrl = url;
  page.title = title;
  page.mediaTagName = title;
  page.description = description;
  page.thumbData = thumbnailData(thumbImage);
  page.scene = isCircle ? kit::WechatWebPage::kSceneMoments : kit::WechatWebPage::kSceneChat;
  page.textOnly = false;
  beginOutsideOperation();
  kit::WechatClient::current().sendWebPage(page);
}

void PXWechatOpenHandle::sendAuthRequest() {
  beginOutsideOperation();
  kit::WechatClient::current().sendAuthRequest({kPXWechatAppId, kAuthScope, kAuthState});
}

void PXWechatOpenHandle::sendProfileRequest() { kit::WechatClient::current().openApp(); }

bool PXWechatOpenHandle::handleOpenURL(const std::string& url) {
  return kit::WechatClient::current().handleOpenURL(url, *this);
}

void PXWechatOpenHandle::onAnswer(const kit::WechatAnswer& answer) {
  if (answer.kind == kit::WechatAnswer::Kind::kSignIn) {
    if (answer.errCode != 0) {
      report([this](PXSNSShareDelegate& d) { d.loginFail(*this, kit::Value()); });
      return;
    }
    tokenRequest_ = startRequest(tokenURL(oauthBaseURL_, answer.code));
    return;
  }
  if (answer.errCode == kit::WechatAnswer::kCancelled) {
    report([this](PXSNSShareDelegate& d) { d.shareDidCancel(*this); });
  } else if (answer.errCode == 0) {
    report([this](PXSNSShareDelegate& d) { d.shareSuccess(*this); });
  } else {
    report([this](PXSNSShareDelegate& d) { d.shareFail(*this, kit::Value()); });
  }
  PXSNSOpenHandle::sharedInstance().setShareType(kShareTypeNone);
}

void PXWechatOpenHandle::requestUserInfo() {
  if (stringIsNullOrEmpty(userInfo().accessToken) || stringIsNullOrEmpty(userInfo().openID)) return;
  userinfoRequest_ = startRequest(profileURL(oauthBaseURL_, userInfo().accessToken, userInfo().openID));
}

std::string PXWechatOpenHandle::tokenURL(const std::string& base, const std::string& code) {
  // The code comes from outside: every value is escaped.
  return base + "sns/oauth2/access_token?appid=" + qk_URLEncodedString(kPXWechatAppId) +
         "&secret=" + qk_URLEncodedString(kPXWechatAppSecret) + "&code=" + qk_URLEncodedString(code) +
         "&grant_type=authorization_code";
}

std::string PXWechatOpenHandle::profileURL(const std::string& base, const std::string& accessToken,
                                           const std::string& openId) {
  return base + "sns/userinfo?access_token=" + qk_URLEncodedString(accessToken) +
         "&openid=" + qk_URLEncodedString(openId);
}

std::unique_ptr<PXWechatOpenHandle::WebRequest> PXWechatOpenHandle::startRequest(std::string url) {
  auto request = std::make_unique<WebRequest>();
  WebRequest* raw = request.get();
  kit::HttpRequest http;
  http.method = kit::HttpMethod::kGet;
  http.url = std::move(url);
  const auto timeout = std::chrono::seconds(kRequestTimeoutSeconds);
  // Safe: the transfer and the timer belong to the request, which this handle
  // owns; destroying the request cancels both.
  kit::HttpClient::Handlers handlers;
  handlers.onFinish = [this, raw](kit::HttpResponse response) { requestFinished(raw, &response); };
  handlers.onProgress = [this, raw, timeout] {
    raw->timeout.start(timeout, [this, raw] { requestFinished(raw, nullptr); });
  };
  raw->transfer = kit::HttpClient::current().start(std::move(http), std::move(handlers));
  raw->timeout.start(timeout, [this, raw] { requestFinished(raw, nullptr); });
  return request;
}

void PXWechatOpenHandle::requestFinished(WebRequest* request, const kit::HttpResponse* response) {
  // The finished request leaves its slot now but is destroyed only after this
  // task: its handler is still running, and a delegate may start a new request.
  std::unique_ptr<WebRequest>* slot = nullptr;
  if (request == tokenRequest_.get()) slot = &tokenRequest_;
  if (request == userinfoRequest_.get()) slot = &userinfoRequest_;
  if (!slot) return;  // replaced meanwhile
  const bool isToken = slot == &tokenRequest_;
  request->timeout.stop();
  if (request->transfer) request->transfer->cancel();  // a time-out abandons the transfer
  kit::MainQueue::deleteSoon(std::move(*slot));
  if (isToken) {
    tokenFinished(response);
  } else {
    userinfoFinished(response);
  }
}

void PXWechatOpenHandle::tokenFinished(const kit::HttpResponse* response) {
  const TokenAnswer answer =
      response && response->succeeded ? readTokenAnswer(response->body) : TokenAnswer{};
  if (!answer.succeeded) {
    report([this](PXSNSShareDelegate& d) { d.loginFail(*this, kit::Value()); });
    return;
  }
  userInfo().accessToken = answer.access_token;
  userInfo().openID = answer.openid;
  userInfo().unionid = answer.unionid;
  report([this](PXSNSShareDelegate& d) { d.loginSuccess(*this); });
}

void PXWechatOpenHandle::userinfoFinished(const kit::HttpResponse* response) {
  if (!response || !response->succeeded) {
    report([this](PXSNSShareDelegate& d) { d.getUserInfoFailed(*this, kit::Value()); });
    PXSNSOpenHandle::sharedInstance().setShareType(kShareTypeNone);
    return;
  }
  const ProfileAnswer answer = readProfileAnswer(response->body);
  switch (answer.kind) {
    case ProfileAnswer::Kind::kNotDictionary:
      return;
    case ProfileAnswer::Kind::kError:
      // An error answer has no profile: storing its empty fields would
      // register a person without a name.
      report([this](PXSNSShareDelegate& d) { d.getUserInfoFailed(*this, kit::Value()); });
      break;
    case ProfileAnswer::Kind::kProfile:
      userInfo().nickName = answer.nickname;
      userInfo().avatarImageUrl = answer.headimgurl;
      userInfo().gender = answer.sex;
      report([this, &answer](PXSNSShareDelegate& d) { d.getUserInfoSuccess(*this, answer.json); });
      break;
  }
  PXSNSOpenHandle::sharedInstance().setShareType(kShareTypeNone);
}

PXWechatOpenHandle::TokenAnswer PXWechatOpenHandle::readTokenAnswer(std::string_view body) {
  const std::optional<kit::Value> json = kit::Json::parse(body);
  if (!json || !json->isDictionary() || intValueForKey(*json, "errcode", 0) != 0) return {};
  TokenAnswer answer;
  answer.access_token = stringValueForKey(*json, "access_token", "");
  answer.openid = stringValueForKey(*json, "openid", "");
  answer.unionid = stringValueForKey(*json, "unionid", "");
  // Without a token and an open id there is nobody to sign in.
  answer.succeeded = !answer.access_token.empty() && !answer.openid.empty();
  return answer;
}

PXWechatOpenHandle::ProfileAnswer PXWechatOpenHandle::readProfileAnswer(std::string_view body) {
  std::optional<kit::Value> json = kit::Json::parse(body);
  ProfileAnswer answer;
  if (!json || !json->isDictionary()) return answer;
  if (intValueForKey(*json, "errcode", 0) != 0) {
    answer.kind = ProfileAnswer::Kind::kError;
    return answer;
  }
  answer.kind = ProfileAnswer::Kind::kProfile;
  answer.nickname = stringValueForKey(*json, "nickname", "");
  answer.headimgurl = stringValueForKey(*json, "headimgurl", "");
  answer.sex = intValueForKey(*json, "sex", 0);
  answer.json = std::move(*json);
  return answer;
}
