#pragma once

#include <memory>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/Label.h"
#include "kit/gui/TextField.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/alerts/PXMaskAlertViewDelegate.h"
#include "ui/base/PXBaseViewController.h"

// "更换手机号": takes the new number, checks it, confirms it and has the
// server send an SMS code to it, then opens the code screen. Main thread only.
class PXChangePhoneNumberViewController : public PXBaseViewController, public PXMaskAlertViewDelegate {
 public:
  static constexpr char kTitle[] = "更换手机号";

  PXChangePhoneNumberViewController();
  ~PXChangePhoneNumberViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void rightBarButtonItemPressed(kit::Control& sender) override;

  // PXMaskAlertViewDelegate: button 1 of the confirmation sends the code.
  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) override;

  kit::Button* rightFinishButton() const { return rightFinishButton_; }
  kit::TextField* phoneTextField() const { return phoneTextField_; }
  kit::Label* hintLabel() const { return hintLabel_; }
  kit::Label* currentPhoneLabel() const { return currentPhoneLabel_; }
  PXMaskAlertView* phoneAlertView() const { return phoneAlertView_.get(); }

 private:
  void sendVerifyCode(const std::string& phone);

  kit::Button* rightFinishButton_ = nullptr;
  kit::TextField* phoneTextField_ = nullptr;
  kit::Label* hintLabel_ = nullptr;
  kit::Label* currentPhoneLabel_ = nullptr;
  std::unique_ptr<PXGenericRequest> verifyCodeRequest_;
  kit::WeakPtr<PXMaskAlertView> phoneAlertView_;
  kit::WeakPtrFactory<PXChangePhoneNumberViewController> weakFactory_{this};
};
