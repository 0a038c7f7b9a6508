#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/social/PXSNSOpenHandle.h"
#include "kit/base/Timer.h"
#include "kit/base/Value.h"
#include "kit/gui/Geometry.h"
#include "kit/gui/Image.h"
#include "kit/net/HttpClient.h"
#include "kit/services/WechatClient.h"

// The WeChat handle (sourceType 1): registers the app with the WeChat client
// when first touched, shares web pages to a chat or Moments, signs in (an
// authorisation code from WeChat, then the token from WeChat's OAuth interface
// over HTTPS) and fetches the profile from the same interface. Outcomes go to
// the delegate (PXSNSShareDelegate). Main thread only.
class PXWechatOpenHandle : public PXSNSOpenHandle, private kit::WechatAnswerReceiver {
 public:
  static constexpr char kAuthScope[] = "snsapi_message,snsapi_userinfo,snsapi_friend,snsapi_contact";
  static constexpr char kAuthState[] = "tollanWechatAuth";
  static constexpr double kThumbnailSide = 128;
  // WeChat's OAuth interface sets no time-out of its own.
  static constexpr int kRequestTimeoutSeconds = 20;

  // What a token answer gave; `succeeded` false for every failure.
  struct TokenAnswer {
    bool succeeded = false;
    std::string access_token;
    std::string openid;
    std::string unionid;
  };
  // What a profile answer gave.
  struct ProfileAnswer {
    enum class Kind {
      kNotDictionary,  // nothing is reported
      kError,          // a dictionary with a non-zero "errcode"
      kProfile,
    };
    Kind kind = Kind::kNotDictionary;
    kit::Value json;
    std::string nickname;
    std::string headimgurl;
    int sex = 0;
  };

  PXWechatOpenHandle();
  ~PXWechatOpenHandle() override;

  static PXWechatOpenHandle& sharedInstance();

  // WeChat is installed and takes this client's requests.
  bool isWechatAvaliable() const;
  void shareWebPageStart(const std::string& url, const std::string& title, const std::string& description,
                         const kit::Image& thumbImage, bool isCircle = false);
  void sendAuthRequest();
  // Opens the WeChat application; nothing comes back.
  void sendProfileRequest();
  // A callback URL on WeChat's scheme; answers what the client says.
  bool handleOpenURL(const std::string& url);
  // PXSNSOpenHandle: nothing without a token and an open id.
  void requestUserInfo() override;

  // The size of a thumbnail of `size`: at most kThumbnailSide on the longer side.
  static kit::Size thumbnailSize(kit::Size size);
  // The thumbnail's bytes (JPEG 0.6, PNG when JPEG gives nothing); empty for no image.
  static std::vector<uint8_t> thumbnailData(const kit::Image& image);
  // The two answers of the OAuth interface, read from any body.
  static TokenAnswer readTokenAnswer(std::string_view body);
  static ProfileAnswer readProfileAnswer(std::string_view body);
  // The OAuth interface's base ("https://host/"); tests use a loopback server.
  static std::string tokenURL(const std::string& base, const std::string& code);
  static std::string profileURL(const std::string& base, const std::string& accessToken, const std::string& openId);

  void setOAuthBaseURLForTesting(std::string base) { oauthBaseURL_ = std::move(base); }

 private:
  struct WebRequest {
    std::unique_ptr<kit::HttpTransfer> transfer;
    kit::OneShotTimer timeout;
  };

  // kit::WechatAnswerReceiver:
  void onAnswer(const kit::WechatAnswer& answer) override;
  bool isCompletingAnswer() const override { return tokenRequest_ || userinfoRequest_; }

  std::unique_ptr<WebRequest> startRequest(std::string url);
  void requestFinished(WebRequest* request, const kit::HttpResponse* response);
  void tokenFinished(const kit::HttpResponse* response);
  void userinfoFinished(const kit::HttpResponse* response);

  std::string oauthBaseURL_;
  // The last of each; a new one replaces (and cancels) the old one.
  std::unique_ptr<WebRequest> tokenRequest_;
  std::unique_ptr<WebRequest> userinfoRequest_;
};
