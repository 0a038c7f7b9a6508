#pragma once

#include <memory>

#include "core/net/PXGenericRequest.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/TextField.h"
#include "ui/alerts/PXProgressOverlay.h"
#include "ui/base/PXBaseViewController.h"

// "个人基本信息": edits the nickname and gender, sends them with
// "user/profile/update", stores them and goes back after "修改成功". An answer
// that arrives after the user left still stores what the server took. An
// answer naming another account ("uid") moves the sign-in there, announced
// with kUserIdChange as a sign-in is. Main thread only.
class PXModifyBaseInfoViewController : public PXBaseViewController {
 public:
  static constexpr char kTitle[] = "个人基本信息";
  static constexpr char kEmptyNickName[] = "昵称不能为空";

  PXModifyBaseInfoViewController();
  ~PXModifyBaseInfoViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void femaleButtonClicked();
  void maleButtonClicked();
  void confirmButtonClicked();

  kit::ImageView* avatarUserImageView() const { return avatarUserImageView_; }
  kit::TextField* nickNameTextField() const { return nickNameTextField_; }
  kit::Button* femaleButton() const { return femaleButton_; }
  kit::Button* maleButton() const { return maleButton_; }
  kit::Button* confirmButton() const { return confirmButton_; }
  PXProgressOverlay* progressHub() const { return progressHub_; }
  bool modifySuccess() const { return modifySuccess_; }

 private:
  void showLoading();
  void finished(int errNo, const std::string& msg);
  void overlayWasHidden();
  void setGender(bool female);

  kit::ImageView* avatarUserImageView_ = nullptr;
  kit::TextField* nickNameTextField_ = nullptr;
  kit::Button* femaleButton_ = nullptr;
  kit::Button* maleButton_ = nullptr;
  kit::Button* confirmButton_ = nullptr;
  PXProgressOverlay* progressHub_ = nullptr;
  std::unique_ptr<PXGenericRequest> request_;
  bool modifySuccess_ = false;
  kit::WeakPtrFactory<PXModifyBaseInfoViewController> weakFactory_{this};
};
