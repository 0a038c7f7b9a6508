#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/social/PXSNSOpenHandle.h"
#include "kit/gui/Image.h"
#include "kit/services/QQClient.h"

// The QQ handle (sourceType 2): signs in through the QQ client's sign-in
// object (made once by tencentOauth()), fetches the profile and sends news
// messages and texts, whose send result it shows itself as an alert. Sign-in
// and profile outcomes go to the delegate. Main thread only.
class PXTencentOpenHandle : public PXSNSOpenHandle, private kit::QQSignInReceiver {
 public:
  PXTencentOpenHandle();
  ~PXTencentOpenHandle() override;

  static PXTencentOpenHandle& sharedInstance();

  // The permissions asked at sign-in, in order.
  static const std::vector<std::string>& permissions();

  // QQ is installed and signs in by itself.
  bool isQQAvaliable() const;
  // The sign-in object exists (not: somebody is signed in).
  bool isQQAuth() const { return isAuth_; }
  // Makes the sign-in object once; callers run it before any other QQ operation.
  void tencentOauth();
  // Starts a sign-in in the QQ application.
  void setPermissions();
  bool handleOpenUrl(const std::string& url);
  // PXSNSOpenHandle: a refused request reports getUserInfoFailed() at once.
  void requestUserInfo() override;

  // Sends a link; `description` shows under the title.
  void shareNewsMessageWithNetworkImage(const std::string& description, const std::string& title,
                                        const std::string& url, const kit::Image& thumbImage);
  void shareText(const std::string& text);
  // Shows the alert that goes with a send code (none for success and unknown codes).
  void handleSendResult(int32_t code);
  // The alert text for a send code; empty: no alert.
  static std::string sendResultText(int32_t code);

  kit::QQAuthorization* oauth() const { return oauth_.get(); }

 private:
  // kit::QQSignInReceiver:
  void qqDidSignIn() override;
  void qqDidNotSignIn(bool cancelled) override;
  void qqSignInHadNoNetwork() override;
  void qqProfileAnswer(const kit::QQProfileAnswer* answer) override;

  void reportLoginFail();

  std::unique_ptr<kit::QQAuthorization> oauth_;
  bool isAuth_ = false;
};
