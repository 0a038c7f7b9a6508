#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/location/PXUserBaiduLocInfo.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/PickerView.h"
#include "kit/gui/TextField.h"
#include "movecar/PXMoveCar.h"
#include "movecar/PXMoveCarDelegate.h"
#include "movecar/PXSelectAddressDelegate.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/alerts/PXMaskAlertViewDelegate.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/province/PXSelectProvinceDelegate.h"
#include "ui/views/PXPickerSheetView.h"
#include "ui/views/PXTipsCardView.h"

namespace kit {
class NavigationController;
}

// The move-car request form: the blocking car's plate (kind, prefix, number;
// a yellow plate also names the vehicle type), the place where it stands,
// chosen in the address picker, and an optional short message to its owner.
// The confirm button asks the user to confirm the plate (warning first about
// a five-character number), sends "car/shift/apply" and hands the created
// request to the delegate. Under the form the add-car button invites the user
// to bind a car, which lifts the limit of free requests.
//
// The move-car container creates it with the user's move-car state (none when
// the state could not be had), sets naviController, parentVC and delegate,
// and shows it as its page; the form's overlays (the wheel sheet, the help
// card) go into the navigation controller's view and the container presents
// the prefix and address pickers. Shown on its own, the form's own navigation
// controller and the form itself serve. Main thread only.
class PXMoveCarViewController : public PXBaseViewController,
                                public PXRequestDelegate,
                                public PXMaskAlertViewDelegate,
                                public PXSelectProvinceDelegate,
                                public PXSelectAddressDelegate,
                                public kit::PickerViewDataSource {
 public:
  static constexpr char kTitle[] = "便捷挪车";
  static constexpr char kApplyPath[] = "car/shift/apply";
  static constexpr const char* kStatePath = PXMoveCar::kPath;
  static constexpr char kDefaultProvince[] = "京";
  static constexpr char kDefaultLimitTips[] = "添加爱车，解除次数使用限制";
  static constexpr char kMoreCarsTitle[] = "继续添加爱车，方便您和他人";
  static constexpr char kCarUnderReviewTitle[] = "您添加的爱车信息，正在审核中";
  static constexpr char kNoPlaceText[] = "点击获取地址";
  static constexpr char kBlueKind[] = "蓝色车牌";
  static constexpr char kYellowKind[] = "黄色车牌";
  static constexpr char kOtherKind[] = "其他车牌";
  static constexpr char kKindWheelTitle[] = "车牌颜色";
  static constexpr char kVehicleWheelTitle[] = "车型";
  static constexpr char kTrailerType[] = "挂车";
  static constexpr char kLargeVehicleType[] = "大型车";
  static constexpr char kMotorcycleType[] = "摩托车";
  static constexpr char kMessageTooLongText[] = "捎句话不能超过16个字";
  static constexpr char kEmptyPrefixText[] = "车牌号前缀不能为空";
  static constexpr char kInvalidNumberText[] = "车牌号不合法";
  static constexpr char kCreationFailedText[] = "发起挪车失败，请重试";
  static constexpr char kContactingDesc[] = "正在联系该车主";
  static constexpr char kCarBindingScreen[] = "PXCarBindingBaseViewController";
  static constexpr int kMessageLimit = 16;
  static constexpr int kShortPlateAlertTag = 101;
  static constexpr int kConfirmAlertTag = 102;
  static constexpr double kSectionMoveDuration = 0.3;

  // `dataModel`: the user's move-car state; null is allowed.
  explicit PXMoveCarViewController(std::shared_ptr<PXMoveCar> dataModel);
  ~PXMoveCarViewController() override;

  // The container's navigation controller; the container owns this form, so
  // both outlive it. Unset, the form's own navigation controller serves.
  kit::NavigationController* naviController = nullptr;
  // The container, which presents the two pickers. Unset, the form presents them.
  kit::ViewController* parentVC = nullptr;
  kit::WeakPtr<PXMoveCarDelegate> delegate;

  // Evaluates the confirm button from the fields; the second form with
  // `carNumber` standing for the number field's text (a paste about to land).
  void checkConfirmButtonStatus();
  void checkConfirmButtonStatusWithCarNumber(const std::string& carNumber);
  void confirmButtonClicked();
  void sendNewMoveCarRequest();
  // Whether the user has entered anything (the container asks before leaving).
  bool checkEditStatus() const;

  // State, for the container and tests.
  const std::shared_ptr<PXMoveCar>& moveCarDataModel() const { return moveCarDataModel_; }
  const std::string& limit_tips() const { return limit_tips_; }
  int carType() const { return carType_; }
  int yellowCarType() const { return yellowCarType_; }
  const std::string& provinceString() const { return provinceString_; }
  int pickerType() const { return pickerType_; }
  const std::optional<PXUserBaiduLocInfo>& locationInfo() const { return locationInfo_; }
  kit::TextField* currentTextField() const { return currentTextField_; }
  PXGenericRequest* request() const { return request_.get(); }
  PXGenericRequest* refreshRequest() const { return refreshRequest_.get(); }
  kit::WeakPtr<PXMaskAlertView> confirmAlertView() const { return confirmAlertView_; }
  // The overlays, while they exist.
  PXPickerSheetView* pickerSheet() const { return pickerSheet_.get(); }
  PXTipsCardView* tipsCard() const { return tipsCard_.get(); }

  kit::View* carNumberInfoView() const { return carNumberInfoView_; }
  kit::Button* helpButton() const { return helpButton_; }
  kit::Button* carTypeButton() const { return carTypeButton_; }
  kit::Button* provinceButton() const { return provinceButton_; }
  kit::TextField* carNumberTextField() const { return carNumberTextField_; }
  kit::View* yellowNumberExtraInfoView() const { return yellowNumberExtraInfoView_; }
  kit::Button* yellowNumberExtraInfoButton() const { return yellowNumberExtraInfoButton_; }
  kit::View* nextStepView() const { return nextStepView_; }
  kit::Button* locationButton() const { return locationButton_; }
  kit::ImageView* locationIconView() const { return locationIconView_; }
  kit::Label* locationInfoLabel() const { return locationInfoLabel_; }
  kit::TextField* extraWordTextField() const { return extraWordTextField_; }
  kit::Label* extraWordNumberLabel() const { return extraWordNumberLabel_; }
  kit::Button* confirmButton() const { return confirmButton_; }
  kit::Label* localServiceLabel() const { return localServiceLabel_; }
  kit::Button* addCarButton() const { return addCarButton_; }

  // PXBaseViewController:
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void registerNotifications() override;
  void touchesBegan(const kit::Touch& touch) override;
  // PXSelectProvinceDelegate:
  void didSelectSimpleProvince(const std::string& simple) override;
  // PXSelectAddressDelegate:
  void didSelectAddress(const PXUserBaiduLocInfo* address) override;
  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;
  // PXMaskAlertViewDelegate:
  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) override;
  // kit::PickerViewDataSource:
  int numberOfRowsInPickerView(kit::PickerView& picker) override;
  std::unique_ptr<kit::View> viewForRow(kit::PickerView& picker, int row) override;
  double rowHeightForPickerView(kit::PickerView& picker) override;

 private:
  // Layout.
  void buildCard();
  void buildPlateRow(kit::View* card);
  void buildVehicleTypeRow(kit::View* card);
  void buildNextStep(kit::View* card);
  void buildNotice();
  void buildAddCarButton();
  void setPlateButtonTitle(kit::Button* button, const std::string& title);
  // Places the lower section under the plate row (or the vehicle-type row),
  // the card around them and the notice under the card.
  void placeLowerSection();

  // The prefix from the trip position's city, else the default.
  void setupProvince();
  void provinceButtonClicked();
  void locationButtonClicked();
  // The container presents; shown alone, the form does.
  void presentPicker(std::unique_ptr<kit::ViewController> root);

  // The wheel.
  void showPicker(int pickerType);
  void pickerDidConfirm(int row);
  void applyPlateKind(int row);
  void applyVehicleType(int row);
  // The number field's keyboard; a field being edited shows the new one at once.
  void setNumberKeyboard(kit::KeyboardType type);

  // Typing.
  bool shouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                              const std::string& replacement);
  void textFieldDidBeginEditing(kit::TextField& field);
  void textFieldDidEndEditing(kit::TextField& field);
  void textDidChange(const kit::Notification& notification);
  void endEditing();

  // The help card.
  void showTipsCard();
  void removeTipsCard();

  // The add-car button.
  void addCarButtonClicked();
  void setAddCarTitle(const std::string& title);
  void addCarSuccess(const kit::Value& carCount);
  void removeCarSuccess(const kit::Value& carCount);
  void refreshVerifyStatus(const kit::Value& status);

  // Submission.
  std::string carNumberText() const;
  std::string extraWordText() const;
  // "carno": the prefix and the number, or the number alone for other plates.
  std::string plateText() const;
  void showShortPlateAlert();
  void showConfirmAlert();
  void creationDidSucceed(const PXResult& result);

  // The navigation controller whose view takes the overlays.
  kit::NavigationController* hostNavigation() const;

  std::shared_ptr<PXMoveCar> moveCarDataModel_;
  std::string limit_tips_;
  int carType_ = 1;
  int yellowCarType_ = 2;
  std::string provinceString_;
  int pickerType_ = 1;
  std::optional<PXUserBaiduLocInfo> locationInfo_;
  kit::TextField* currentTextField_ = nullptr;
  kit::ObserverToken textChangeObservation_;
  std::unique_ptr<PXGenericRequest> request_;
  std::string sentCarNo_;  // "carno" of the creation request in flight
  std::unique_ptr<PXGenericRequest> refreshRequest_;
  kit::WeakPtr<PXMaskAlertView> confirmAlertView_;
  // These two live in the navigation controller's view.
  kit::WeakPtr<PXPickerSheetView> pickerSheet_;
  kit::WeakPtr<PXTipsCardView> tipsCard_;

  kit::View* carNumberInfoView_ = nullptr;
  kit::View* carNumberInfoChooseView_ = nullptr;
  kit::Button* helpButton_ = nullptr;
  kit::Button* carTypeButton_ = nullptr;
  kit::Button* provinceButton_ = nullptr;
  kit::View* provinceDivider_ = nullptr;
  kit::TextField* carNumberTextField_ = nullptr;
  kit::View* yellowNumberExtraInfoView_ = nullptr;
  kit::Button* yellowNumberExtraInfoButton_ = nullptr;
  kit::View* nextStepView_ = nullptr;
  kit::Button* locationButton_ = nullptr;
  kit::ImageView* locationIconView_ = nullptr;
  kit::Label* locationInfoLabel_ = nullptr;
  kit::TextField* extraWordTextField_ = nullptr;
  kit::Label* extraWordNumberLabel_ = nullptr;
  kit::Button* confirmButton_ = nullptr;
  kit::Label* localServiceLabel_ = nullptr;
  kit::Button* addCarButton_ = nullptr;

  kit::WeakPtrFactory<PXMoveCarViewController> weakFactory_{this};  // Last member.
};
