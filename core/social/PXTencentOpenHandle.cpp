#include "core/social/PXTencentOpenHandle.h"

#include "core/PXBuildConstants.h"
#include "core/kit/KFExtension.h"
#include "core/social/PXWechatOpenHandle.h"
#include "core/system/PXModalAlert.h"
#include "kit/base/AppContext.h"

PXTencentOpenHandle::PXTencentOpenHandle() : PXSNSOpenHandle(static_cast<int32_t>(kShareTypeQQ)) {}

PXTencentOpenHandle::~PXTencentOpenHandle() = default;

PXTencentOpenHandle& PXTencentOpenHandle::sharedInstance() {
  return kit::AppContext::current().singleton<PXTencentOpenHandle>();
}

const std::vector<std::string>& PXTencentOpenHandle::permissions() {
  static const std::vector<std::string> kPermissions = {
      "get_user_info", "get_simple_userinfo", "add_album",         "add_idol",
      "add_one_blog",  "add_pic_t",           "add_share",         "add_topic",
      "check_page_fans", "del_idol",          "del_t",             "get_fanslist",
      "get_idollist",  "get_info",            "get_other_info",    "get_repost_list",
      "list_album",    "upload_pic",          "get_vip_info",      "get_vip_rich_info",
      "get_intimate_friends_weibo", "match_nick_tips_weibo",
  };
  return kPermissions;
}

bool PXTencentOpenHandle::isQQAvaliable() const {
  kit::QQClient& client = kit::QQClient::current();
  return client.isAppInstalled() && client.supportsSingleSignOn();
}

void PXTencentOpenHandle::tencentOauth() {
  if (!oauth_) oauth_ = kit::QQClient::current().createAuthorization(kPXQQAppId, *this);
  isAuth_ = true;
}

void PXTencentOpenHandle::setPermissions() {
  if (!oauth_) return;
  beginOutsideOperation();
  oauth_->authorize(permissions(), /*inBrowser=*/false);
}

bool PXTencentOpenHandle::handleOpenUrl(const std::string& url) { return kit::QQClient::current().handleOpenURL(url); }

void PXTencentOpenHandle::requestUserInfo() {
  if (oauth_ && oauth_->requestProfile()) return;
  report([this](PXSNSShareDelegate& d) { d.getUserInfoFailed(*this, kit::Value()); });
}

void PXTencentOpenHandle::shareNewsMessageWithNetworkImage(const std::string& description,
                                                           const std::string& title, const std::string& url,
                                                           const kit::Image& thumbImage) {
  kit::QQNewsMessage message;
  message.url = url;
  message.title = title;
  message.description = description;
  message.previewData = PXWechatOpenHandle::thumbnailData(thumbImage);
  beginOutsideOperation();
  handleSendResult(kit::QQClient::current().sendNews(message));
}

void PXTencentOpenHandle::shareText(const std::string& text) {
  beginOutsideOperation();
  handleSendResult(kit::QQClient::current().sendText(text));
}

std::string PXTencentOpenHandle::sendResultText(int32_t code) {
  switch (code) {
    case kit::QQClient::kNotInstalled:
      return "抱歉，您未安装QQ客户端，无法通过QQ进行好友邀请";
    case kit::QQClient::kApiNotSupported:
      return "抱歉，API接口不支持";
    case kit::QQClient::kMessageTypeInvalid:
    case kit::QQClient::kMessageContentNull:
    case kit::QQClient::kMessageContentInvalid:
    case kit::QQClient::kSendFailed:
      return "发送失败";
    case kit::QQClient::kAppNotRegistered:
      return "App未注册";
    default:
      return {};
  }
}

void PXTencentOpenHandle::handleSendResult(int32_t code) {
  std::string text = sendResultText(code);
  if (text.empty()) return;
  PXModalAlert::show({"", std::move(text), {"确定"}, nullptr});
}

void PXTencentOpenHandle::reportLoginFail() {
  report([this](PXSNSShareDelegate& d) { d.loginFail(*this, kit::Value()); });
}

void PXTencentOpenHandle::qqDidSignIn() {
  const std::string token = oauth_ ? oauth_->accessToken() : std::string();
  if (trim(token).empty()) {
    reportLoginFail();
    return;
  }
  userInfo().accessToken = token;
  userInfo().openID = oauth_->openId();
  report([this](PXSNSShareDelegate& d) { d.loginSuccess(*this); });
}

// A cancelled sign-in fails like any other: the callers treat both alike.
void PXTencentOpenHandle::qqDidNotSignIn(bool /*cancelled*/) { reportLoginFail(); }

void PXTencentOpenHandle::qqSignInHadNoNetwork() { reportLoginFail(); }

void PXTencentOpenHandle::qqProfileAnswer(const kit::QQProfileAnswer* answer) {
  if (answer && answer->json.isDictionary()) {
    const kit::Value& json = answer->json;
    userInfo().nickName = stringValueForKey(json, "nickname", "");
    userInfo().avatarImageUrl = stringValueForKey(json, "figureurl_qq_2", "");
    userInfo().gender = stringValueForKey(json, "gender", "") == "男" ? 1 : 2;
    report([this, &json](PXSNSShareDelegate& d) { d.getUserInfoSuccess(*this, json); });
  } else {
    report([this](PXSNSShareDelegate& d) { d.getUserInfoFailed(*this, kit::Value()); });
  }
  PXSNSOpenHandle::sharedInstance().setShareType(kShareTypeNone);
}
