#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/model/PXViolationStatusList.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/gui/Controls.h"
#include "kit/gui/TableView.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/alerts/PXMaskAlertViewDelegate.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/share/PXVehicleShare.h"

// The screen "违章查询" of home's violations button: the user's cars
// registered for violation queries. A row opens the car's violations; a swipe
// and a confirmation remove the car on the server; the add buttons open the
// binding form; the share button shares the feature. The list reloads quietly
// on every "VEHICLE_LIST_REFRESH" for the screen's whole life, also while a
// form or a violations screen covers it. Main thread only.
class PXVehicleListViewController : public PXBaseViewController,
                                    public PXRequestDelegate,
                                    public PXMaskAlertViewDelegate,
                                    public kit::TableViewDataSource,
                                    public kit::TableViewDelegate {
 public:
  static constexpr char kTitle[] = "违章查询";
  static constexpr char kDeleteConfirmText[] = "确定删除车辆";
  static constexpr double kHeaderHeight = 15;
  static constexpr double kFooterHeight = 80;

  PXVehicleListViewController();
  ~PXVehicleListViewController() override;

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void registerNotifications() override;
  void handleMemoryWarning() override;
  void rightBarButtonItemPressed(kit::Control& sender) override;

  void getInfo(bool showSpinner);
  void refreshView() { getInfo(false); }
  void requestDeleteVehicle(const std::string& vioId);
  void addVehicleButtonClicked();

  const std::optional<PXViolationStatusList>& dataModel() const { return dataModel_; }
  kit::TableView* tableView() const { return tableView_; }
  kit::View* noVehicleView() const { return noVehicleView_; }
  kit::Button* noVehicleAddButton() const { return noVehicleAddButton_; }
  kit::View* footView() const { return footView_; }
  kit::Button* footAddButton() const { return footAddButton_; }
  kit::ActivityIndicatorView* indicatorView() const;
  PXGenericRequest* request() const { return request_.get(); }
  PXGenericRequest* deleteRequest() const { return deleteRequest_.get(); }
  PXVehicleShare& share() { return share_; }
  // Nothing asked of the server is still unanswered.
  bool isIdle() const;

  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;
  // PXMaskAlertViewDelegate: the removal confirmation.
  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) override;
  // kit::TableViewDataSource:
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  bool canEditRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void commitEditingStyle(kit::TableView& tableView, kit::TableViewCellEditingStyle style,
                          kit::IndexPath indexPath) override;
  // kit::TableViewDelegate:
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::string titleForDeleteConfirmationButton(kit::TableView& tableView, kit::IndexPath indexPath) override;

 private:
  size_t carCount() const { return dataModel_ ? dataModel_->vios.size() : 0; }
  void showNoVehicleView();
  void createNoDataView();
  void createTableFootView();
  void showCars();
  void dropSpinner();

  std::optional<PXViolationStatusList> dataModel_;
  std::unique_ptr<PXGenericRequest> request_;
  std::unique_ptr<PXGenericRequest> deleteRequest_;
  // The car whose removal is confirmed, and the one the server is asked to remove.
  std::string confirmingVioId_;
  std::string deletingVioId_;
  kit::WeakPtr<PXMaskAlertView> deleteAlertView_;
  PXVehicleShare share_;
  kit::TableView* tableView_ = nullptr;
  kit::View* footView_ = nullptr;
  kit::Button* footAddButton_ = nullptr;
  kit::View* noVehicleView_ = nullptr;
  kit::Button* noVehicleAddButton_ = nullptr;
  kit::WeakPtr<kit::ActivityIndicatorView> indicatorView_;
  kit::WeakPtrFactory<PXVehicleListViewController> weakFactory_{this};  // Last member.
};
