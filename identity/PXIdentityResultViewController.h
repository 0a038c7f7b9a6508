#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/messages/PXMessageScreen.h"
#include "core/messages/PXPushMessage.h"
#include "core/net/PXGenericRequest.h"
#include "core/model/PXIdentityItem.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "ui/base/PXBaseViewController.h"

// "验证结果": the outcome of one identity check, from its result message:
// the tested name and masked number (from the record kept when the check was
// accepted, or else from the server), whether they match, and how many checks
// are left with a button that leads on. Message routing hands a screen on top
// the next result instead of stacking another one. Main thread only.
class PXIdentityResultViewController : public PXBaseViewController, public PXMessageScreen {
 public:
  static constexpr char kTitle[] = "验证结果";
  static constexpr char kContinue[] = "继续验证";
  static constexpr char kVerifySelf[] = "我要实名认证";
  static constexpr char kNoResult[] = "这条消息没有附带验证结果";

  explicit PXIdentityResultViewController(std::optional<PXPushMessage> message);
  ~PXIdentityResultViewController() override;

  void registerNotifications() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void setResultView();
  void getSidCheckInfo();
  void getInfo();
  void setTimeLeftView();
  void verifyButtonClicked();

  // PXMessageScreen:
  void setMessageData(const PXPushMessage& message) override;
  void refreshView() override;

  const std::optional<PXPushMessage>& messageData() const { return messageData_; }
  const std::optional<PXIdentityItem>& itemDataModel() const { return itemDataModel_; }
  kit::Label* nameLabel() const { return nameLabel_; }
  kit::Label* idNumberLabel() const { return idNumberLabel_; }
  // Shown instead of name and number when the message names no check.
  kit::Label* noResultLabel() const { return noResultLabel_; }
  kit::ImageView* resultImageView() const { return resultImageView_; }
  kit::Label* timeLeftLabel() const { return timeLeftLabel_; }
  kit::Button* verifyButton() const { return verifyButton_; }
  // The picture name the stamp shows; empty before a result is known.
  const std::string& resultStampName() const { return resultStampName_; }
  // A lookup of the check was sent and has not been answered yet.
  bool isLookingUp() const { return request_ && !request_->isFinished(); }

 private:
  void buildView();
  void showResult(const std::string& name, const std::string& idNumber, int64_t status);
  void fitName();
  void stateFailed(const std::string& msg);

  std::optional<PXPushMessage> messageData_;
  kit::ImageView* resultAvatarImageView_ = nullptr;
  kit::Label* nameCaption_ = nullptr;
  kit::Label* nameLabel_ = nullptr;
  kit::Rect nameLineFrame_;
  kit::Label* idNumberCaption_ = nullptr;
  kit::Label* idNumberLabel_ = nullptr;
  kit::Label* noResultLabel_ = nullptr;
  kit::ImageView* resultImageView_ = nullptr;
  kit::Button* resultFaceImageView_ = nullptr;
  kit::Label* timeLeftLabel_ = nullptr;
  kit::Button* verifyButton_ = nullptr;
  kit::View* resultBGView_ = nullptr;
  std::string resultStampName_;
  std::unique_ptr<PXGenericRequest> leftTimeRequest_;
  std::unique_ptr<PXGenericRequest> request_;
  std::optional<PXIdentityItem> itemDataModel_;
  kit::WeakPtrFactory<PXIdentityResultViewController> weakFactory_{this};  // Last member.
};
