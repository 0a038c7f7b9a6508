#pragma once

#include <memory>
#include <string>

#include "account/PXSmsCodeCountdown.h"
#include "core/net/PXGenericRequest.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/Label.h"
#include "kit/gui/TextField.h"
#include "ui/alerts/PXProgressOverlay.h"
#include "ui/base/PXBaseViewController.h"

// "填写验证码": takes the SMS code sent to the new number and submits the
// change; on success stores the number, announces it and returns to the root
// of the stack. Resending waits out a 60-second countdown. A change sent
// before the screen goes still ends, and is stored and announced. Main thread only.
class PXChangePhoneVerifyCodeViewController : public PXBaseViewController {
 public:
  static constexpr char kTitle[] = "填写验证码";

  explicit PXChangePhoneVerifyCodeViewController(std::string phoneNumber);
  ~PXChangePhoneVerifyCodeViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void confirmButtonClicked();
  void reSendButtonClicked();
  void updateReSendButtonText(int n);
  // The parameters of an SMS code for a phone change; a device id not yet stored is left out.
  static PXParams smsCodeParams(const std::string& phone);

  const std::string& phoneNumber() const { return phoneNumber_; }
  kit::Label* sentLabel() const { return sentLabel_; }
  kit::TextField* verifyCodeTextField() const { return verifyCodeTextField_; }
  kit::Button* confirmButton() const { return confirmButton_; }
  kit::Button* reSendButton() const { return reSendButton_; }
  PXProgressOverlay* progressHub() const { return progressHub_; }
  bool modifySuccess() const { return modifySuccess_; }

 private:
  void changeFinished(bool success);

  std::string phoneNumber_;
  kit::Label* sentLabel_ = nullptr;
  kit::TextField* verifyCodeTextField_ = nullptr;
  kit::Button* confirmButton_ = nullptr;
  kit::Button* reSendButton_ = nullptr;
  PXProgressOverlay* progressHub_ = nullptr;
  std::unique_ptr<PXGenericRequest> request_;
  std::unique_ptr<PXGenericRequest> verifyCodeRequest_;
  PXSmsCodeCountdown countdown_;
  bool modifySuccess_ = false;
  kit::WeakPtrFactory<PXChangePhoneVerifyCodeViewController> weakFactory_{this};  // Last member.
};
