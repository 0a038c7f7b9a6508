#pragma once

#include <memory>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/base/Timer.h"
#include "kit/base/Value.h"
#include "kit/gui/Controls.h"
#include "kit/gui/TextField.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/province/PXSelectProvinceDelegate.h"
#include "ui/views/PXTipsCardView.h"
#include "vehicles/PXBindResultCheck.h"

// The form "绑定车辆" that binds one car to the user: the plate (prefix from
// the picker, the rest typed), the engine number and the owner switch. The
// server checks the data while the form asks for the outcome once a second.
// Accepted, the form pops itself a second later, or, embedded in another
// screen (`ifAddListView`), puts a bound-cars list over itself. In modify mode
// the form shows a bound car read-only and changes only its owner flag.
//
// The outcome check outlives the form: a form left by Back still gets its
// toast shown, and the delayed pop or embedding runs only on a form that is
// still alive and shown. Main thread only.
class PXCarBindingViewController : public PXBaseViewController,
                                   public PXRequestDelegate,
                                   public PXSelectProvinceDelegate {
 public:
  static constexpr char kTitle[] = "绑定车辆";
  static constexpr char kDefaultProvince[] = "京";
  static constexpr char kIncompleteText[] = "请输入完整车辆信息";
  static constexpr char kBindingText[] = "绑定中";
  static constexpr char kModifyingText[] = "修改中";
  static constexpr char kBoundText[] = "绑定成功";
  static constexpr char kModifiedText[] = "修改成功";
  static constexpr size_t kPlateLength = 8;
  static constexpr size_t kEngineLength = 20;
  static constexpr double kLeaveDelaySeconds = 1;

  PXCarBindingViewController();
  ~PXCarBindingViewController() override;

  bool modifyMode() const { return modifyMode_; }
  void setModifyMode(bool modify) { modifyMode_ = modify; }
  // The bound car being modified, shared with the list that shows it: the
  // form writes "is_owner" back into it.
  void setCarInfo(std::weak_ptr<kit::Value> car) { carInfo_ = std::move(car); }
  bool ifAddListView() const { return ifAddListView_; }
  void setIfAddListView(bool embedded) { ifAddListView_ = embedded; }
  const std::string& sid() const { return sid_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void touchesBegan(const kit::Touch& touch) override;
  void handleMemoryWarning() override;

  void provinceSelectButtonClicked();
  void engineTipButtonClicked();
  void myCarTipButtonClicked();
  void bottomButtonClicked();
  // PXSelectProvinceDelegate:
  void didSelectSimpleProvince(const std::string& simple) override;
  // PXRequestDelegate: the binding and owner-flag requests.
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;

  kit::Button* provinceSelectButton() const { return provinceSelectButton_; }
  kit::TextField* carNumberTextField() const { return carNumberTextField_; }
  kit::TextField* engineNumberTextField() const { return engineNumberTextField_; }
  kit::Button* engineTipButton() const { return engineTipButton_; }
  kit::Button* ownerTipButton() const { return ownerTipButton_; }
  kit::Switch* myCarSwitch() const { return myCarSwitch_; }
  kit::Button* bindButton() const { return bindButton_; }
  PXTipsCardView* engineTips() const { return engineTips_.get(); }
  PXTipsCardView* ownerTips() const { return ownerTips_.get(); }
  // The embedded list put over the form after a binding, if any.
  kit::ViewController* addedList() const { return addedList_; }

 private:
  void initUI();
  kit::TextField* addField(kit::View* box, const char* caption, const char* placeholder);
  kit::Button* addTipButton(kit::View* box);
  bool shouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                              const std::string& replacement);
  void endEditing();
  void showTips(kit::WeakPtr<PXTipsCardView>& card, kit::Button* button, const char* title,
                kit::Size size, PXTipsCardView::GenieEdge edge);
  void requestBinding();
  void requestBindingState();
  void requestModifyOwner();
  void bindingAccepted();
  void leaveAfterSuccess();
  void endWait();
  void removeOverlays();

  bool modifyMode_ = false;
  std::weak_ptr<kit::Value> carInfo_;
  bool ifAddListView_ = false;
  std::string sid_;
  std::unique_ptr<PXGenericRequest> bindingRequest_;
  std::unique_ptr<PXGenericRequest> modifyOwnerRequest_;
  kit::WeakPtr<PXBindResultCheck> stateCheck_;
  kit::OneShotTimer leaveTimer_;

  kit::View* form_ = nullptr;            // in the view, or kept in keptForm_
  std::unique_ptr<kit::View> keptForm_;  // between a memory warning and the next load
  kit::Button* provinceSelectButton_ = nullptr;
  kit::TextField* carNumberTextField_ = nullptr;
  kit::TextField* engineNumberTextField_ = nullptr;
  kit::Button* engineTipButton_ = nullptr;
  kit::Button* ownerTipButton_ = nullptr;
  kit::Switch* myCarSwitch_ = nullptr;
  kit::Button* bindButton_ = nullptr;
  kit::ViewController* addedList_ = nullptr;
  kit::WeakPtr<PXTipsCardView> engineTips_;
  kit::WeakPtr<PXTipsCardView> ownerTips_;
  kit::WeakPtrFactory<PXCarBindingViewController> weakFactory_{this};  // Last member.
};
