#pragma once

#include <memory>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "core/social/PXSNSShareDelegate.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/TextField.h"
#include "ui/base/PXBaseViewController.h"

// "好友验证": the name under which a friend sees the user. With it the user
// shares the own secret code by WeChat (type 1) or QQ (type 2), goes on to
// the SMS invitation (type 3), or asks to watch a user (type 4). Main thread.
//
//   auto screen = PXInputMyNameViewController::initWithSecretID(code);
//   screen->inviteType = PXInputMyNameViewController::kWechat;
//   screen->delegate = weakFactory_.weakPtr();
class PXInputMyNameViewController : public PXBaseViewController {
 public:
  enum InviteType : unsigned { kWechat = 1, kQQ = 2, kSms = 3, kApply = 4 };
  static constexpr char kTitle[] = "好友验证";
  static constexpr char kEmptyNameText[] = "输入不能为空";
  static constexpr char kWechatTitle[] = "Tollan，便捷挪车、身份验证样样行";
  static constexpr char kQQTitle[] = "Tollan";
  static constexpr size_t kShortNameUnits = 7;

  // For sending the own secret code; the opener sets inviteType 1, 2 or 3.
  static std::unique_ptr<PXInputMyNameViewController> initWithSecretID(std::string secretCode);
  // For a request to watch the user; inviteType 4.
  static std::unique_ptr<PXInputMyNameViewController> initWithUserID(std::string userID);

  PXInputMyNameViewController(std::string secretCode, std::string userID, unsigned type);
  ~PXInputMyNameViewController() override;

  unsigned inviteType = 0;
  kit::WeakPtr<PXSNSShareDelegate> delegate;

  const std::string& secretCode() const { return secretCode_; }
  const std::string& userID() const { return userID_; }
  kit::TextField* nameTextField() const { return nameTextField_; }
  kit::View* textHighlightView() const { return textHighlightView_; }
  kit::Button* rightFinishButton() const { return rightFinishButton_; }
  // A request to watch succeeded and the screen is about to go back.
  bool isGoingBack() const { return backTimer_.isRunning(); }

  // The name cut to its first 7 UTF-16 units when it has 8 or more, never
  // splitting a surrogate pair (cut before it).
  static std::string shortName(const std::string& name);
  // `base` with the code and the name as query values, each escaped alone.
  static std::string shareLink(const std::string& base, const std::string& code, const std::string& name);
  // The share page a QQ share links to.
  static std::string sharePageURL();

  void rightBarButtonItemPressed(kit::Control& sender) override;
  void setHighlightViewRect();
  void viewBack();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void send();

  std::string secretCode_;
  std::string userID_;
  kit::Button* rightFinishButton_ = nullptr;
  kit::TextField* nameTextField_ = nullptr;
  kit::View* textHighlightView_ = nullptr;
  std::unique_ptr<PXGenericRequest> inviteRequest_;
  kit::ObserverToken textChange_;
  kit::OneShotTimer backTimer_;
  kit::WeakPtrFactory<PXInputMyNameViewController> weakFactory_{this};  // Last member.
};
