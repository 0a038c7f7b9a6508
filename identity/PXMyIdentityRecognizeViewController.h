#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/launch/PXScreen.h"
#include "core/model/PXIdentityItem.h"
#include "core/net/PXGenericRequest.h"
#include "identity/PXIdentityNumberField.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/ScrollView.h"
#include "kit/gui/TextField.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/base/PXBaseViewController.h"

// "我的身份证": where the user's own real-name verification stands, with the
// one action that fits: the entry form (number and name, then the photograph
// step), the wait for the review, the verified identity with "解绑", or the
// failed review with its reason and "重新认证". The state comes from the
// caller's record or, without one, from the server. Main thread only.
class PXMyIdentityRecognizeViewController : public PXBaseViewController,
                                            public PXMaskAlertViewDelegate,
                                            public PXRequestDelegate {
 public:
  static constexpr char kTitle[] = "我的身份证";
  static constexpr char kEmptyNumber[] = "身份证号码不能为空";
  static constexpr char kEmptyName[] = "真实姓名不能为空";
  static constexpr char kInvalidNumber[] = "身份证号码不合法";
  static constexpr char kUnbindQuestion[] = "解绑后，您将无法使用身份证验证功能。确定解绑吗？";

  explicit PXMyIdentityRecognizeViewController(std::optional<PXIdentityItem> dataModel = std::nullopt);
  // The registry's factory: the record from "dataModel" (a dictionary) and the
  // flag from "isFromResultView", both optional.
  static std::unique_ptr<PXScreen> createScreen(const kit::Value& options);
  ~PXMyIdentityRecognizeViewController() override;

  // Set by the caller before the view loads: a failed review then shows the entry form.
  void setIsFromResultView(bool fromResultView) { isFromResultView_ = fromResultView; }
  bool isFromResultView() const { return isFromResultView_; }

  void registerNotifications() override;
  void viewDidLoad() override;
  void handleMemoryWarning() override;
  // A tap outside the fields closes the keyboard.
  void touchesBegan(const kit::Touch& touch) override;

  void submitApplyButtonClicked();
  void unbindButtonClicked();
  void reRecognizeButtonClicked();

  // PXMaskAlertViewDelegate:
  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) override;
  // PXRequestDelegate (the state request):
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;

  const std::optional<PXIdentityItem>& dataModel() const { return dataModel_; }
  kit::ScrollView* scrollView() const { return scrollView_; }
  kit::ImageView* statusImageView() const { return statusImageView_; }
  kit::View* recoView() const { return recoView_; }
  kit::TextField* idNumberTextField() const { return idNumberTextField_; }
  kit::TextField* realNameTextField() const { return realNameTextField_; }
  kit::Button* submitApplyButton() const { return submitApplyButton_; }
  kit::Button* unbindButton() const { return unbindButton_; }
  kit::Button* reRecognizeButton() const { return reRecognizeButton_; }
  PXMaskAlertView* unbindAlertView() const { return unbindAlertView_.get(); }
  double keyBoardOriginY() const { return keyBoardOriginY_; }

 private:
  void requestState();
  void buildStateView();
  void removeRecoView();
  kit::View* addRecoView();
  void buildEntryForm();
  void buildReviewView();
  void buildVerifiedView();
  void buildFailedView();
  void unbindFinished(int err_no, const std::string& msg);
  void keyboardWillShow(const kit::Notification& notification);
  void keyboardWillHide();
  double rowHeight() const;

  std::optional<PXIdentityItem> dataModel_;
  bool isFromResultView_ = false;
  double keyBoardOriginY_ = 0;
  PXIdentityNumberField numberRules_;
  std::unique_ptr<PXGenericRequest> request_;
  std::unique_ptr<PXGenericRequest> unbindRequest_;
  kit::WeakPtr<PXMaskAlertView> unbindAlertView_;

  kit::ScrollView* scrollView_ = nullptr;
  kit::ImageView* statusImageView_ = nullptr;
  kit::View* recoView_ = nullptr;
  kit::TextField* idNumberTextField_ = nullptr;
  kit::TextField* realNameTextField_ = nullptr;
  kit::Button* submitApplyButton_ = nullptr;
  kit::Button* unbindButton_ = nullptr;
  kit::Button* reRecognizeButton_ = nullptr;
  kit::WeakPtrFactory<PXMyIdentityRecognizeViewController> weakFactory_{this};  // Last member.
};
