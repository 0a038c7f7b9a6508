#pragma once

#include <memory>
#include <optional>
#include <string>

#include "account/PXSmsCodeCountdown.h"
#include "account/PXVerifyCodeAlertView.h"
#include "core/net/PXGenericRequest.h"
#include "core/social/PXSNSOpenHandle.h"
#include "core/social/PXSNSShareDelegate.h"
#include "core/social/PXSNSUserInfo.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/TextField.h"
#include "ui/base/PXBaseViewController.h"

// "绑定手机号": after a WeChat, QQ or Weibo sign-in that has no phone yet, the
// user proves a mobile number with an SMS code (cause 3) while the platform's
// profile is fetched; "确定" registers the account with the number, the code,
// the binding token and that profile, and ends in the sign-in completion.
// When the server wants a picture code first (6017), the picture-code alert
// takes it, and the SMS code is asked for again with it. SMS-code errors show
// as alerts, binding errors as toasts. Main thread only.
class PXBindPhoneViewController : public PXBaseViewController,
                                  public PXSNSShareDelegate,
                                  public PXVerifyCodeMaskViewDelegate {
 public:
  static constexpr char kTitle[] = "绑定手机号";
  static constexpr char kAgreementLine[] = "点击“确定”按钮，即表示你同意";
  static constexpr char kInvalidPhone[] = "手机号码不正确";
  // The SMS-code request's parameter that carries the typed picture code.
  static constexpr char kPictureCodeParam[] = "verify_code";
  static constexpr size_t kPhoneLength = 11;

  explicit PXBindPhoneViewController(std::optional<std::string> xtoken);
  ~PXBindPhoneViewController() override;

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void handleMemoryWarning() override;

  // Button actions.
  void verifyCodeButtonClicked();
  void confirmButtonClicked();
  void protocolButtonClicked();
  // One countdown step of the code button (-1 ends it).
  void updateVerifyButtonText(int n);
  // The buttons follow the fields.
  void textDidChange();

  // PXSNSShareDelegate:
  void getUserInfoSuccess(PXSNSOpenHandle& handle, const kit::Value& userJson) override;
  void getUserInfoFailed(PXSNSOpenHandle& handle, const kit::Value& error) override;
  // PXVerifyCodeMaskViewDelegate: "确定" with a code asks for the SMS code again with it.
  void verifyCodeAlertView(PXVerifyCodeAlertView& alert, int buttonIndex, const std::string& verifyCode) override;

  const std::optional<std::string>& xtoken() const { return xtoken_; }
  kit::TextField* phoneTextField() const { return phoneTextField_; }
  kit::Button* verifyCodeButton() const { return verifyCodeButton_; }
  kit::TextField* verifyCodeTextField() const { return verifyCodeTextField_; }
  kit::Button* confirmButton() const { return confirmButton_; }
  kit::Button* protocolButton() const { return protocolButton_; }
  bool needVerifyCode() const { return needVerifyCode_; }
  const std::optional<std::string>& verifyCode() const { return verifyCode_; }
  PXVerifyCodeAlertView* verifyCodeAlertView() const { return verifyCodeAlertView_.get(); }
  PXSNSOpenHandle* openHandle() const { return openHandle_; }
  bool request3rdInfoSuccess() const { return request3rdInfoSuccess_; }

 private:
  void buildForm();
  void askForProfile();
  void showVerifyCodeAlert(const std::string& phone);
  void smsCodeFailed(int errNo, const std::string& msg, const std::string& phone);
  void smsCodeSent();

  std::optional<std::string> xtoken_;
  kit::TextField* phoneTextField_ = nullptr;
  kit::Button* verifyCodeButton_ = nullptr;
  kit::TextField* verifyCodeTextField_ = nullptr;
  kit::Button* confirmButton_ = nullptr;
  kit::Button* protocolButton_ = nullptr;
  std::unique_ptr<PXGenericRequest> verifyCodeRequest_;
  std::unique_ptr<PXGenericRequest> registerRequest_;
  bool needVerifyCode_ = false;
  std::optional<std::string> verifyCode_;
  std::unique_ptr<PXVerifyCodeAlertView> verifyCodeAlertView_;
  PXSNSOpenHandle* openHandle_ = nullptr;  // the handles live as long as the app context
  bool request3rdInfoSuccess_ = false;
  PXSNSUserInfo thirdUserinfo_;
  kit::Value otherInfo_;
  PXSmsCodeCountdown countdown_;
  kit::WeakPtrFactory<PXBindPhoneViewController> weakFactory_{this};  // Last member.
};
