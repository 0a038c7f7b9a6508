#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "core/model/PXIdentityItem.h"
#include "identity/PXIdentityNumberField.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/Label.h"
#include "kit/gui/TextField.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/share/PXVehicleShare.h"

// "身份验证": checks whether another person's identity-card number is valid
// and belongs to a name. The server accepts the check at once and sends the
// outcome later as a message. The screen shows how many checks are left,
// warns when none are, and leads to the user's own real-name verification.
// Main thread only.
class PXIdentityRecogViewController : public PXBaseViewController, public PXMaskAlertViewDelegate {
 public:
  static constexpr char kTitle[] = "身份验证";
  static constexpr char kEmptyNumber[] = "身份证号不能为空";
  static constexpr char kEmptyName[] = "姓名不能为空";
  static constexpr char kInvalidNumber[] = "身份证号不合法";
  static constexpr char kAcceptedTitle[] = "验证申请已接受";
  static constexpr char kAcceptedMessage[] = "验证申请正在处理中，2分钟后您将收到验证的结果";
  static constexpr char kAuthSuccessNotification[] = "ID_AUTH_SUCCESS";
  static constexpr char kMyIdentityScreen[] = "PXMyIdentityRecognizeViewController";

  PXIdentityRecogViewController();
  static PXVehicleShare::Texts shareTexts();
  // The number as the check's record keeps it: of the 18 characters (blanks
  // around them aside) the first three and the last, the rest asterisks. A
  // number of another length is kept as asterisks alone: the unmasked number
  // is never stored.
  static std::string maskedIdNumber(const std::string& number);
  ~PXIdentityRecogViewController() override;

  void registerNotifications() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void handleMemoryWarning() override;
  // A tap outside the fields closes the keyboard.
  void touchesBegan(const kit::Touch& touch) override;

  void getInfo();
  void verifyButtonClicked();
  void myCardButtonClicked();
  void showTimesLeftAlertView();
  void refreshView();
  // The share button: recommends the application on WeChat, QQ or Weibo.
  void rightBarButtonItemPressed(kit::Control& sender) override;

  // PXMaskAlertViewDelegate:
  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long buttonIndex) override;

  kit::TextField* idNumberTextField() const { return idNumberTextField_; }
  kit::TextField* nameTextField() const { return nameTextField_; }
  kit::Button* verifyButton() const { return verifyButton_; }
  kit::Label* leftTimesLabel() const { return leftTimesLabel_; }
  kit::Button* myCardButton() const { return myCardButton_; }
  const std::optional<PXIdentityItem>& itemDataModel() const { return itemDataModel_; }
  PXMaskAlertView* timesLeftAlertView() const { return timesLeftAlertView_.get(); }
  bool needShowTimeAlertViewWhenrequestInfo() const { return needShowTimeAlertViewWhenrequestInfo_; }
  int64_t lastNumberLength() const { return numberRules_.lastNumberLength(); }
  PXVehicleShare& share() { return share_; }

 private:
  void buildForm();
  static void saveCheckRecord(const PXResult& result, const std::string& number, const std::string& name,
                              const std::string& applicant);
  void checkAccepted();
  void checkFailed(const std::string& msg);
  void stateReceived(const PXResult& result);
  void setMyCardCaption(const std::string& caption);

  kit::TextField* idNumberTextField_ = nullptr;
  kit::TextField* nameTextField_ = nullptr;
  kit::Button* verifyButton_ = nullptr;
  kit::Label* leftTimesLabel_ = nullptr;
  kit::Button* myCardButton_ = nullptr;
  kit::ImageView* myCardArrow_ = nullptr;
  PXIdentityNumberField numberRules_;
  PXVehicleShare share_;
  std::unique_ptr<PXGenericRequest> request_;
  std::unique_ptr<PXGenericRequest> leftTimeRequest_;
  std::optional<PXIdentityItem> itemDataModel_;
  kit::WeakPtr<PXMaskAlertView> timesLeftAlertView_;
  kit::WeakPtr<PXMaskAlertView> acceptedAlertView_;
  bool needShowTimeAlertViewWhenrequestInfo_ = true;
  kit::WeakPtr<PXIdentityRecogViewController> self_;
  kit::WeakPtrFactory<PXIdentityRecogViewController> weakFactory_{this};  // Last member.
};
