#pragma once

#include <functional>
#include <string>

#include "core/social/PXSNSOpenHandle.h"
#include "kit/base/Value.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Image.h"
#include "kit/services/WeiboClient.h"

// The Weibo handle (sourceType 3): registers the app key (weiboAuth()), signs
// in through the Weibo application, fetches the profile and posts statuses
// with the token of the last sign-in. Sign-in and profile outcomes go to the
// delegate; a status post's result goes only to the caller's completion.
// Main thread only.
class PXWeiboOpenHandle : public PXSNSOpenHandle, private kit::WeiboReceiver {
 public:
  static constexpr char kAuthScope[] = "all";

  using ShareCompletion = std::function<void(const kit::WeiboWebRequest& request, const kit::WeiboWebResult& result,
                                             const kit::WeiboWebError* error)>;

  PXWeiboOpenHandle();
  ~PXWeiboOpenHandle() override;

  static PXWeiboOpenHandle& sharedInstance();

  // Weibo is installed and signs in by itself.
  bool isWeiboAvaliable() const;
  // The app key is registered (not: somebody is signed in).
  bool isWeiboAuth() const { return isAuth_; }
  // Registers the app key once; callers run it before any other Weibo operation.
  void weiboAuth();
  // Starts a sign-in in the Weibo application.
  void ssoAuthLogin();
  bool handleOpenURL(const std::string& url);
  // PXSNSOpenHandle:
  void requestUserInfo() override;
  // Posts a status with the stored token; `image` goes at its full size.
  void shareWeiboText(const std::string& text, const std::string& imageUrl, const kit::Image& image,
                      const kit::Value& otherInfo, ShareCompletion completion);
  // The profile answer.
  void weiboRequestHandle(const kit::WeiboWebRequest& request, const kit::WeiboWebResult& result,
                          const kit::WeiboWebError* error);

 private:
  // kit::WeiboReceiver:
  void weiboDidReceiveAnswer(const kit::WeiboAnswer* answer) override;
  void weiboDidReceiveRequest() override {}

  bool isAuth_ = false;
  kit::WeakPtrFactory<PXWeiboOpenHandle> weakFactory_{this};  // Last member.
};
