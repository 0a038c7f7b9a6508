#pragma once

#include <memory>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/Label.h"
#include "kit/gui/TextField.h"
#include "kit/gui/Window.h"
#include "ui/alerts/PXProgressOverlay.h"

class PXVerifyCodeAlertView;

// What the picture-code alert reports: index 1 with the typed text on "确定",
// 0 on a tap beside the panel (the text as it stands, possibly empty).
class PXVerifyCodeMaskViewDelegate {
 public:
  virtual void verifyCodeAlertView(PXVerifyCodeAlertView& /*alert*/, int /*buttonIndex*/,
                                   const std::string& /*verifyCode*/) {}

 protected:
  ~PXVerifyCodeMaskViewDelegate() = default;
};

// The picture-code alert: a panel above the keyboard, in a window of its own
// over a dark veil, with the picture the server draws for a phone number
// (downloaded to Documents/<number>_verifyCode; a tap on it fetches a new
// one), a field for what it shows and "确定". What the owner does with the
// text is the owner's business; hiding clears the delegate, so the owner sets
// it before every show. The owner keeps one alert and reuses it. Main thread only.
//
//   alert_->delegate = weakFactory_.weakPtr();
//   alert_->setPhoneNumber(phone);
//   alert_->show();
class PXVerifyCodeAlertView {
 public:
  static constexpr char kPrompt[] = "网络繁忙，请输入验证码";
  static constexpr char kEmptyCodeNotice[] = "无效的验证码";
  static constexpr char kPlaceholderPicture[] = "base_verifyCode_place_holder";

  PXVerifyCodeAlertView();
  ~PXVerifyCodeAlertView();
  PXVerifyCodeAlertView(const PXVerifyCodeAlertView&) = delete;
  PXVerifyCodeAlertView& operator=(const PXVerifyCodeAlertView&) = delete;

  kit::WeakPtr<PXVerifyCodeMaskViewDelegate> delegate;

  const std::string& phoneNumber() const { return phoneNumber_; }
  void setPhoneNumber(std::string phone) { phoneNumber_ = std::move(phone); }

  // Empties the field, fetches a new picture, takes the keyboard and shows.
  void show();
  // Clears the delegate, gives up the keyboard and hides.
  void hide();
  bool isShowing() const { return !window_->isHidden(); }

  // Fetches the picture for the number (nothing for an invalid number).
  void showVerifyCode();
  void confirmButtonClicked();
  void contentControlPressed();

  // Where the picture for `phone` is kept.
  static std::string verifyCodePath(const std::string& phone);

  kit::Window* window() const { return window_.get(); }
  kit::View* backgroundView() const { return backgroundView_; }
  kit::Label* vefiryCodeLabel() const { return vefiryCodeLabel_; }
  kit::TextField* inputTextField() const { return inputTextField_; }
  kit::Button* verifyCodeButton() const { return verifyCodeButton_; }
  kit::Button* confirmButton() const { return confirmButton_; }
  kit::Control* contentControl() const { return contentControl_; }
  PXProgressOverlay* progressHub() const { return progressHub_; }
  PXGenericRequest* verifyCodeRequest() const { return verifyCodeRequest_.get(); }

 private:
  void buildViews();
  void updateViews();
  void didFetchPicture(const std::string& path);
  void callPressedButtonAtIndex(int index);

  std::string phoneNumber_;
  std::unique_ptr<kit::Window> window_;
  kit::Control* contentControl_ = nullptr;
  kit::View* backgroundView_ = nullptr;
  kit::Label* vefiryCodeLabel_ = nullptr;
  kit::View* inputView_ = nullptr;
  kit::TextField* inputTextField_ = nullptr;
  kit::Button* verifyCodeButton_ = nullptr;
  kit::Button* confirmButton_ = nullptr;
  PXProgressOverlay* progressHub_ = nullptr;
  std::unique_ptr<PXGenericRequest> verifyCodeRequest_;
};
