#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/model/PXVehicleItem.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/alerts/PXMaskAlertViewDelegate.h"
#include "ui/base/PXBaseViewController.h"
#include "vehicles/PXAddCarDelegate.h"
#include "vehicles/PXAddCarViewController.h"
#include "vehicles/PXVehicleManageViewCell.h"

// The older car screen "添加车辆": two tabs, the bound cars (with unbinding)
// and the binding records with their review state, a tip that depends on
// whether any car is bound, and a button to the older add-car form. Replies
// are merged into the lists by car id, never replacing them. Posts
// "ADD_CAR_SUCCESS" and "REMOVE_CAR_SUCCESS" with the number of bound cars and
// starts over on "CAR_VERIFY_RESULT". Main thread only.
class PXVehicleManagerViewController : public PXBaseViewController,
                                       public PXRequestDelegate,
                                       public PXAddCarDelegate,
                                       public PXVehicleManagerCellDelegate,
                                       public PXMaskAlertViewDelegate,
                                       public kit::TableViewDataSource,
                                       public kit::TableViewDelegate {
 public:
  static constexpr char kTitle[] = "添加车辆";
  static constexpr char kCongratulationTip[] = "*恭喜，您已经可以无限次数挪车，您还可以继续添加爱车，方便你我";
  static constexpr char kInvitationTip[] =
      "*如实添加爱车信息，您将获得无次数限制的挪车服务。若他人请您挪车，Tollan将优先呼叫您登录的手机号。"
      "您的信息将会被严格保密";

  PXVehicleManagerViewController();
  ~PXVehicleManagerViewController() override;

  void viewDidLoad() override;
  void registerNotifications() override;
  void handleMemoryWarning() override;

  void getInfo();
  void getBindRecordInfo();
  void currentBindButtonClicked();
  void bindRecordButtonClicked();
  void addCarButtonClicked();
  void refreshData(const kit::Value& status);

  // PXAddCarDelegate:
  void successAddCar(const PXVehicleItem& item) override;
  // PXVehicleManagerCellDelegate:
  void vehicleManagerCellDidClickDelete(PXVehicleManageViewCell& cell, const std::string& carID) override;
  // PXMaskAlertViewDelegate: the unbind question.
  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) override;
  // PXRequestDelegate: the two lists.
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;
  // kit::TableViewDataSource / kit::TableViewDelegate:
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

  const std::vector<PXVehicleItem>& vehicleRecordArray() const { return vehicleRecordArray_; }
  const std::vector<PXVehicleItem>& bindRecordArray() const { return bindRecordArray_; }
  bool isShowMyCar() const { return isShowMyCar_; }
  kit::Label* tipLabel() const { return tipLabel_; }
  kit::Button* addCarButton() const { return addCarButton_; }
  kit::Button* currentBindButton() const { return currentBindButton_; }
  kit::Button* bindRecordButton() const { return bindRecordButton_; }
  kit::View* currentIdicatorView() const { return currentIdicatorView_; }
  kit::TableView* tableView() const { return tableView_; }
  kit::TableView* bindRecordView() const { return bindRecordView_; }
  kit::View* whiteView() const { return whiteView_; }
  kit::View* typeView() const { return typeView_; }

 private:
  void unbindSucceeded();
  void buildTabsAndTables();
  void setTip(const char* tip);
  void refreshViewLayout();
  void showTab(bool myCars);
  static void merge(std::vector<PXVehicleItem>& into, const std::vector<PXVehicleItem>& reply);

  std::vector<PXVehicleItem> vehicleRecordArray_;
  std::vector<PXVehicleItem> bindRecordArray_;
  bool isShowMyCar_ = true;
  bool isEverLoadMyCar_ = false;
  bool isEverLoadRecord_ = false;
  std::unique_ptr<PXGenericRequest> request_;
  std::unique_ptr<PXGenericRequest> bindRecordRequest_;
  std::unique_ptr<PXGenericRequest> deleteRequest_;
  std::string deleteItemID_;
  // The add-car form's entries, kept from one opening to the next until a car was added.
  std::shared_ptr<PXAddCarViewController::Draft> addCarDraft_ = std::make_shared<PXAddCarViewController::Draft>();
  kit::WeakPtr<PXMaskAlertView> deleteAlertView_;

  kit::View* whiteView_ = nullptr;
  kit::View* typeView_ = nullptr;
  kit::Label* tipLabel_ = nullptr;
  kit::Button* addCarButton_ = nullptr;
  kit::Button* currentBindButton_ = nullptr;
  kit::Button* bindRecordButton_ = nullptr;
  kit::View* currentIdicatorView_ = nullptr;
  kit::TableView* tableView_ = nullptr;
  kit::TableView* bindRecordView_ = nullptr;
  kit::WeakPtrFactory<PXVehicleManagerViewController> weakFactory_{this};  // Last member.
};
