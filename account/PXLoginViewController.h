#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/PXSmsCodeCountdown.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "core/social/PXSNSOpenHandle.h"
#include "core/social/PXSNSShareDelegate.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/ScrollView.h"
#include "kit/gui/TextField.h"
#include "ui/alerts/PXProgressOverlay.h"
#include "ui/base/PXBaseViewController.h"

// The sign-in page, the root of the sign-in stack: a mobile number and a
// one-time SMS code ("一键登录"), or WeChat, QQ or Weibo when their clients are
// usable. A new number goes on to the profile registration, a platform
// account without a phone to the phone binding; every success ends in the
// sign-in completion, which opens home. The form scrolls above the keyboard,
// which a strip over it puts away. Main thread only.
class PXLoginViewController : public PXBaseViewController, public PXRequestDelegate, public PXSNSShareDelegate {
 public:
  static constexpr char kLoginTitle[] = "一键登录";
  static constexpr char kInvalidPhoneForCode[] = "手机号码不正确";
  static constexpr char kInvalidPhoneForLogin[] = "手机号不正确";
  static constexpr char kMissingCode[] = "请输入验证码";
  static constexpr char kAgreementLine[] = "点击“一键登录”按钮，即表示你同意";
  static constexpr char kPlatformCaption[] = "第三方快速登录";

  PXLoginViewController();
  ~PXLoginViewController() override;

  bool isFromHome() const { return isFromHome_; }
  void setIsFromHome(bool fromHome) { isFromHome_ = fromHome; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void registerNotifications() override;

  // Button actions.
  void verifyButtonClicked();
  void loginButtonClicked();
  void protocolButtonClicked();
  void keyBoardButtonClicked();
  void wechatButtonClicked();
  void qqButtonClicked();
  void weiboButtonClicked();

  // The sign-in button follows the fields; the code button's colour follows the number.
  void checkConfirmButtonStatus();
  // One countdown step of the code button (-1 ends it).
  void updateVerifyButtonText(int n);
  // The sign-in completion; false when the answer does not sign the user in.
  bool handleSegueWithLoginSuccess(const PXResult& result);
  // Pushes the phone binding with the token of a platform account without a phone.
  void segueBindPhoneVC(std::optional<std::string> xtoken);
  void showLoading();
  void hideLoading();

  // PXSNSShareDelegate:
  void loginSuccess(PXSNSOpenHandle& handle) override;
  void loginFail(PXSNSOpenHandle& handle, const kit::Value& error) override;
  void loginCancel(PXSNSOpenHandle& handle) override;
  // PXRequestDelegate: the social sign-in's answer.
  void requestOnComplete(PXGenericRequest& request, const PXResult& result, int err_no,
                         const std::string& msg) override;

  kit::ScrollView* scrollView() const { return scrollView_; }
  kit::TextField* phoneTextField() const { return phoneTextField_; }
  kit::Button* verifyButton() const { return verifyButton_; }
  kit::TextField* passwordTextField() const { return passwordTextField_; }
  kit::Button* loginButton() const { return loginButton_; }
  kit::Button* protocolButton() const { return protocolButton_; }
  PXProgressOverlay* progressHub() const { return progressHub_; }
  kit::View* keyBoardDisappearView() const { return keyBoardDisappearView_; }
  kit::Button* keyBoardDisappearButton() const { return keyBoardDisappearButton_; }
  double keyBoardOriginY() const { return keyBoardOriginY_; }
  PXGenericRequest* request() const { return request_.get(); }
  PXGenericRequest* verifyCodeRequest() const { return verifyCodeRequest_.get(); }
  PXGenericRequest* thirdPartyRequest() const { return thirdPartyRequest_.get(); }
  // The platform row; null for a platform that is not usable (and the caption
  // when none is).
  kit::Label* platformCaption() const { return platformCaption_; }
  kit::Button* wechatButton() const { return wechatButton_; }
  kit::Button* qqButton() const { return qqButton_; }
  kit::Button* weiboButton() const { return weiboButton_; }

 private:
  void buildForm();
  void buildPlatformRow();
  // Makes this screen the handle's delegate, records the platform and starts its sign-in.
  void startSocialSignIn(PXSNSOpenHandle& handle, uint64_t shareType, const std::function<void()>& start);
  void setUpField(kit::TextField& field);
  void keyboardWillShow(const kit::Notification& notification);
  void keyboardWillHide(const kit::Notification& notification);
  void createKeyboardDisappearView();
  void moveKeyboardStrip(double top, const kit::Notification& notification);
  void loginDidComplete(const PXResult& result, int errNo, const std::string& msg);

  bool isFromHome_ = false;
  kit::ScrollView* scrollView_ = nullptr;
  kit::View* phoneView_ = nullptr;
  kit::TextField* phoneTextField_ = nullptr;
  kit::Button* verifyButton_ = nullptr;
  kit::View* passwordView_ = nullptr;
  kit::TextField* passwordTextField_ = nullptr;
  kit::Button* loginButton_ = nullptr;
  kit::Button* protocolButton_ = nullptr;
  kit::Label* platformCaption_ = nullptr;
  kit::Button* wechatButton_ = nullptr;
  kit::Button* qqButton_ = nullptr;
  kit::Button* weiboButton_ = nullptr;
  PXProgressOverlay* progressHub_ = nullptr;
  kit::View* keyBoardDisappearView_ = nullptr;
  kit::Button* keyBoardDisappearButton_ = nullptr;
  kit::TextField* currentPointTextField_ = nullptr;
  double keyBoardOriginY_ = 0;
  // The base screen's content and bar views, taken out of the view tree:
  // this page lays out the whole screen itself.
  std::unique_ptr<kit::View> unusedBaseView_;
  std::unique_ptr<kit::View> unusedNaviImageView_;
  std::unique_ptr<PXGenericRequest> request_;
  std::unique_ptr<PXGenericRequest> verifyCodeRequest_;
  std::unique_ptr<PXGenericRequest> thirdPartyRequest_;
  PXSmsCodeCountdown countdown_;
  kit::OneShotTimer bindPhoneTimer_;
  kit::WeakPtrFactory<PXLoginViewController> weakFactory_{this};  // Last member.
};
