#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model/PXViolationListItem.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "core/net/PXViolationRebinder.h"
#include "kit/base/Value.h"
#include "kit/gui/Controls.h"
#include "kit/gui/TableView.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/alerts/PXMaskAlertViewDelegate.h"
#include "ui/base/PXBaseViewController.h"
#include "vehicles/PXBarSpinner.h"
#include "vehicles/PXCarBindingListCell.h"

// The user's bound cars, one card each: unbind, change the owner flag, bind
// a further car, or open a car's violations (binding the car for violation
// queries again, up to three times in a row, when the server has lost that
// binding). The list fetches the cars on every appearance; when no car is
// left it covers itself with an embedded binding form. Main thread only.
class PXCarBindingListViewController : public PXBaseViewController,
                                       public PXRequestDelegate,
                                       public PXMaskAlertViewDelegate,
                                       public PXCarBindingListCellDelegate,
                                       public kit::TableViewDataSource,
                                       public kit::TableViewDelegate {
 public:
  using Car = std::shared_ptr<kit::Value>;

  static constexpr char kTitle[] = "绑定车辆";
  static constexpr char kUnbindQuestion[] = "要解绑该车辆吗？";
  static constexpr char kUnbindingText[] = "解绑中";
  static constexpr char kLoadingText[] = "加载中";
  static constexpr char kRebindText[] = "违章信息已解绑，请重新绑定";
  static constexpr double kFooterHeight = 70;

  PXCarBindingListViewController();
  ~PXCarBindingListViewController() override;

  // The cars to show before the first fetch answers (nil: a spinner shows).
  void setBindingList(std::vector<Car> cars) { bindingList_ = std::move(cars); }
  const std::optional<std::vector<Car>>& bindingList() const { return bindingList_; }
  // The plate as the card shows it.
  static std::string displayPlate(const std::string& carNo);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void requestBindingList();
  void goToBinding();
  void requestViolation();

  // PXCarBindingListCellDelegate:
  void carBindingCellModifyCar(PXCarBindingListCell& cell, const Car& car) override;
  void carBindingCellUnbindCar(PXCarBindingListCell& cell, const Car& car) override;
  // PXMaskAlertViewDelegate: the unbind question.
  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) override;
  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;
  // The table and its footer go with the view; they are made again as it loads.
  void handleMemoryWarning() override;
  // kit::TableViewDataSource / kit::TableViewDelegate:
  int numberOfSections(kit::TableView& tableView) override;
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView,
                                                 kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForFooter(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::View> viewForFooter(kit::TableView& tableView, int section) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

  kit::TableView* tableView() const { return tableView_; }
  kit::Button* footerButton() const { return footerButton_; }
  kit::ShapeLayer* footerFrame() const { return footerFrame_; }
  kit::ActivityIndicatorView* indicatorView() const { return indicatorView_.get(); }
  int vioBindRequestCount() const { return rebinder_.rebindCount(); }
  // The binding form embedded when no car is left, if any.
  kit::ViewController* embeddedForm() const { return embeddedForm_; }

 private:
  std::unique_ptr<kit::View> getTableFooterView();
  void embedForm();
  // A rebinding that cannot go on ends the wait with the message.
  void rebindFailed();
  void hideOverlay() { hideProgressHudOverContent(); }

  std::optional<std::vector<Car>> bindingList_;
  std::string carID_;
  Car bindingListItemDic_;
  std::optional<int64_t> vioID_;
  std::optional<PXViolationListItem> violationListItem_;
  std::unique_ptr<PXGenericRequest> bindingListRequest_;
  std::unique_ptr<PXGenericRequest> unbindCarRequest_;
  // The tapped car's summary, under the overlay, with a toast for each failure.
  PXViolationRebinder rebinder_;
  kit::WeakPtr<PXMaskAlertView> unbindAlertView_;

  kit::TableView* tableView_ = nullptr;
  kit::Button* footerButton_ = nullptr;
  kit::ShapeLayer* footerFrame_ = nullptr;
  kit::WeakPtr<PXBarSpinner> indicatorView_;
  kit::ViewController* embeddedForm_ = nullptr;
  kit::WeakPtrFactory<PXCarBindingListViewController> weakFactory_{this};  // Last member.
};
