#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/share/PXWechatOpenMaskAlertView.h"

// "我的账号": the signed-in user's avatar, name and phone as stored on the phone,
// and the way to the profile editor, the own vehicles, driving licence,
// identity card, the settings and (when WeChat is usable) a WeChat feedback
// prompt. Sends no request; re-reads what it shows on every appearance.
// Main thread only.
class PXModifyUserInfoViewController : public PXBaseViewController,
                                       public PXWechatOpenMaskAlertViewDelegate {
 public:
  static constexpr char kTitle[] = "我的账号";
  static constexpr char kVehiclesScreen[] = "PXCarBindingBaseViewController";
  static constexpr char kDriveLicenseScreen[] = "PXMyDriveLicenseViewController";
  static constexpr char kIdentityScreen[] = "PXMyIdentityRecognizeViewController";

  PXModifyUserInfoViewController();
  ~PXModifyUserInfoViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void baseInfoButtonClicked();
  void myVehiclesButtonClicked();
  void myDriveCardButtonClicked();
  void myCardButtonClicked();
  void settingButtonClicked();
  void wechatFeedbackButtonClicked();

  // PXWechatOpenMaskAlertViewDelegate
  void confirm2WechatOpen() override;

  kit::ImageView* avatarUserImageView() const { return avatarUserImageView_; }
  kit::Label* userNameLabel() const { return userNameLabel_; }
  kit::Label* phoneLabel() const { return phoneLabel_; }
  kit::Button* headerButton() const { return headerButton_; }
  // The entries under the header, top to bottom ("我的车辆" ... "设置", "微信反馈").
  const std::vector<kit::Button*>& entryButtons() const { return entryButtons_; }
  PXWechatOpenMaskAlertView* alertView() const { return alertView_.get(); }

 private:
  kit::Button* addEntry(double y, const std::string& title, void (PXModifyUserInfoViewController::*action)());
  void pushRegistered(const std::string& name);

  kit::ImageView* avatarUserImageView_ = nullptr;
  kit::Label* userNameLabel_ = nullptr;
  kit::Label* phoneLabel_ = nullptr;
  kit::Button* headerButton_ = nullptr;
  std::vector<kit::Button*> entryButtons_;
  std::unique_ptr<PXWechatOpenMaskAlertView> alertView_;
  kit::WeakPtrFactory<PXModifyUserInfoViewController> weakFactory_{this};
};
