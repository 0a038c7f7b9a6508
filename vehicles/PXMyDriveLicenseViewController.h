#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/model/PXDriveLicenseInfo.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXNotReadyWait.h"
#include "core/net/PXRequestDelegate.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/alerts/PXMaskAlertViewDelegate.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/views/PXTipsCardView.h"
#include "vehicles/PXDriveLicenseInputView.h"
#include "vehicles/PXMyDriveLicenseView.h"

// "我的驾照": the licence the signed-in user has bound to the account. With a
// licence it shows the card and the bar button "解绑"; without one the input
// panel and "添加". The last licence received is cached for this user and
// shown at once on the next opening while the server is asked again. Binding
// and querying send a start request and then ask for its result every 3 s
// while the server is not ready; once a binding was sent, every failure but a
// missing network is asked again. All re-asks belong to the screen and end
// when it goes away. Main thread only.
class PXMyDriveLicenseViewController : public PXBaseViewController,
                                       public PXRequestDelegate,
                                       public PXMaskAlertViewDelegate,
                                       public PXDriveLicenseInputViewDelegate {
 public:
  static constexpr char kTitle[] = "我的驾照";
  static constexpr char kUnbindTitle[] = "解绑";
  static constexpr char kAddTitle[] = "添加";
  static constexpr char kBindingText[] = "添加中";
  static constexpr char kUnbindingText[] = "解绑中";
  static constexpr char kUnbindQuestion[] = "确定解绑吗?";
  static constexpr int kNoNetwork = 89999;
  static constexpr int kNoLicense = 6050;
  static constexpr double kRetrySeconds = 3;

  PXMyDriveLicenseViewController();
  ~PXMyDriveLicenseViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void rightBarButtonItemPressed(kit::Control& sender) override;
  void backBarButtonItemPressed(kit::Control& sender) override;
  void retryBtnClicked(void* sender) override;

  void requestLicenseInfo();
  void requestLicenseResultInfo();
  void requestBindResult();
  void createInputView(bool clearLicenseView);
  void createMyLicenseView();
  void shadowButtonClicked();

  // PXDriveLicenseInputViewDelegate:
  void showTipsShadowView(const kit::Rect& rect, bool isArchive) override;
  void addMyDriveLicenseWithLicenseID(const std::string& licenseID, const std::string& archiveNumber) override;
  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;
  // PXMaskAlertViewDelegate: the unbind question.
  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) override;

  kit::Button* rightButton() const { return rightButton_; }
  PXDriveLicenseInputView* inputView() const { return inputView_; }
  PXMyDriveLicenseView* myLicenseView() const { return myLicenseView_; }
  PXTipsCardView* tipsShadowView() const { return tipsShadowView_.get(); }
  const std::optional<PXDriveLicenseInfo>& licenseInfoDataModel() const { return licenseInfoDataModel_; }
  bool isEverBind() const { return isEverBind_; }
  // A re-ask is due.
  bool isWaitingToAskAgain() const {
    return bindResultWait_.isWaitingToAskAgain() || licenseInfoWait_.isWaitingToAskAgain() ||
           licenseResultWait_.isWaitingToAskAgain();
  }

 private:
  // After a binding the licence may take a while to appear: every failure but
  // a missing network is asked again.
  bool askAgainOnceBound(int err_no) const { return err_no != kNoNetwork && isEverBind_; }
  void stopAskingAgain();
  // Binding or unbinding failed: overlay away, the server's word, the button back.
  void bindFailed(const std::string& msg);
  // A query ended without a licence.
  void queryFailed();
  void removeTipsShadowView();

  bool needPreInput_ = false;
  bool isEverBind_ = false;
  kit::Button* rightButton_ = nullptr;
  PXDriveLicenseInputView* inputView_ = nullptr;
  PXMyDriveLicenseView* myLicenseView_ = nullptr;
  kit::WeakPtr<PXTipsCardView> tipsShadowView_;
  std::optional<PXDriveLicenseInfo> licenseInfoDataModel_;
  std::unique_ptr<PXGenericRequest> licenseInfoRequest_;
  std::unique_ptr<PXGenericRequest> licenseInfoResultRequest_;
  std::unique_ptr<PXGenericRequest> bindRequest_;
  std::unique_ptr<PXGenericRequest> bindResultRequest_;
  std::unique_ptr<PXGenericRequest> unBindRequest_;
  std::string bindInfoSid_;
  std::string licenseInfoSid_;
  kit::WeakPtr<PXMaskAlertView> unbindAlertView_;
  // Safe: the waits are members of this screen.
  PXNotReadyWait bindResultWait_{{.interval = kit::seconds(kRetrySeconds)}, [this] { requestBindResult(); }};
  PXNotReadyWait licenseInfoWait_{
      {.interval = kit::seconds(kRetrySeconds), .askAgainOn = [this](int err_no) { return askAgainOnceBound(err_no); }},
      [this] { requestLicenseInfo(); }};
  PXNotReadyWait licenseResultWait_{
      {.interval = kit::seconds(kRetrySeconds),
       .askAgainOn = [this](int err_no) { return err_no == kPXNotReady || askAgainOnceBound(err_no); }},
      [this] { requestLicenseResultInfo(); }};
  kit::WeakPtrFactory<PXMyDriveLicenseViewController> weakFactory_{this};  // Last member.
};
