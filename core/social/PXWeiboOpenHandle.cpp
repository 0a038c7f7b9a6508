#include "core/social/PXWeiboOpenHandle.h"

#include "core/PXBuildConstants.h"
#include "kit/base/AppContext.h"

PXWeiboOpenHandle::PXWeiboOpenHandle() : PXSNSOpenHandle(static_cast<int32_t>(kShareTypeWeibo)) {}

PXWeiboOpenHandle::~PXWeiboOpenHandle() = default;

PXWeiboOpenHandle& PXWeiboOpenHandle::sharedInstance() {
  return kit::AppContext::current().singleton<PXWeiboOpenHandle>();
}

bool PXWeiboOpenHandle::isWeiboAvaliable() const {
  kit::WeiboClient& client = kit::WeiboClient::current();
  return client.isAppInstalled() && client.canSingleSignOn();
}

void PXWeiboOpenHandle::weiboAuth() {
  kit::WeiboClient& client = kit::WeiboClient::current();
  client.setDebugMode(true);
  client.registerApp(kPXWeiboAppKey);
  isAuth_ = true;
}

void PXWeiboOpenHandle::ssoAuthLogin() {
  beginOutsideOperation();
  kit::WeiboClient::current().sendAuthorizeRequest(kPXWeiboRedirectURI, kAuthScope);
}

bool PXWeiboOpenHandle::handleOpenURL(const std::string& url) {
  return kit::WeiboClient::current().handleOpenURL(url, *this);
}

void PXWeiboOpenHandle::weiboDidReceiveAnswer(const kit::WeiboAnswer* answer) {
  if (!answer || answer->kind != kit::WeiboAnswer::Kind::kAuthorize) return;
  if (answer->statusCode != kit::WeiboAnswer::kSuccess) {
    report([this](PXSNSShareDelegate& d) { d.loginFail(*this, kit::Value()); });
    return;
  }
  userInfo().openID = answer->userId;
  userInfo().accessToken = answer->accessToken;
  report([this](PXSNSShareDelegate& d) { d.loginSuccess(*this); });
}

void PXWeiboOpenHandle::requestUserInfo() {
  kit::WeiboClient::current().requestUserProfile(
      userInfo().openID, userInfo().accessToken,
      [weak = weakFactory_.weakPtr()](const kit::WeiboWebRequest& request, const kit::WeiboWebResult& result,
                                      const kit::WeiboWebError* error) {
        if (PXWeiboOpenHandle* self = weak.get()) self->weiboRequestHandle(request, result, error);
      });
}

void PXWeiboOpenHandle::weiboRequestHandle(const kit::WeiboWebRequest& /*request*/,
                                           const kit::WeiboWebResult& result, const kit::WeiboWebError* error) {
  if (error) {
    report([this](PXSNSShareDelegate& d) { d.getUserInfoFailed(*this, kit::Value()); });
  } else if (result.user) {
    const kit::WeiboUser& user = *result.user;
    userInfo().nickName = user.name;
    userInfo().gender = user.gender == "m" ? 1 : 2;
    userInfo().avatarImageUrl = user.largeAvatarUrl;
    report([this, &user](PXSNSShareDelegate& d) { d.getUserInfoSuccess(*this, user.dictionary); });
  }
  PXSNSOpenHandle::sharedInstance().setShareType(kShareTypeNone);
}

void PXWeiboOpenHandle::shareWeiboText(const std::string& text, const std::string& imageUrl,
                                       const kit::Image& image, const kit::Value& otherInfo,
                                       ShareCompletion completion) {
  kit::WeiboStatus status;
  status.text = text;
  if (!image.isNull()) status.imageData = encodedImageData(image);
  status.imageUrl = imageUrl;
  status.accessToken = userInfo().accessToken;
  status.otherProperties = otherInfo;
  kit::WeiboClient::current().postStatus(status, std::move(completion));
}
