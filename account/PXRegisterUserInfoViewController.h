#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "kit/gui/Button.h"
#include "kit/gui/TextField.h"
#include "ui/alerts/PXProgressOverlay.h"
#include "ui/base/PXBaseViewController.h"

// "用户信息": the profile of a number's first sign-in, a nickname and a
// gender (female until the user picks male), sent with the registration
// token the sign-in answer gave. Success ends in the sign-in completion,
// which leaves the stored avatar alone. Main thread only.
class PXRegisterUserInfoViewController : public PXBaseViewController {
 public:
  static constexpr char kTitle[] = "用户信息";
  static constexpr char kEmptyNickName[] = "昵称不能为空";

  // No token: the request goes without one.
  explicit PXRegisterUserInfoViewController(std::optional<std::string> xtoken);
  ~PXRegisterUserInfoViewController() override;

  void viewDidLoad() override;

  // "完成".
  void rightBarButtonItemPressed(kit::Control& sender) override;
  void femaleButtonClicked();
  void maleButtonClicked();
  void showLoading();
  void hideLoading();

  const std::optional<std::string>& xtoken() const { return xtoken_; }
  kit::TextField* nickNameTextField() const { return nickNameTextField_; }
  kit::Button* femaleButton() const { return femaleButton_; }
  kit::Button* maleButton() const { return maleButton_; }
  kit::Button* rightFinishButton() const { return rightFinishButton_; }
  PXProgressOverlay* progressHub() const { return progressHub_; }
  PXGenericRequest* request() const { return request_.get(); }

 private:
  void registerUser();

  std::optional<std::string> xtoken_;
  kit::TextField* nickNameTextField_ = nullptr;
  kit::Button* femaleButton_ = nullptr;
  kit::Button* maleButton_ = nullptr;
  kit::Button* rightFinishButton_ = nullptr;
  PXProgressOverlay* progressHub_ = nullptr;
  std::unique_ptr<PXGenericRequest> request_;
};
