#pragma once

#include <string>

#include <memory>

#include "core/model/PXDriveLicenseInfo.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/gui/TableView.h"
#include "ui/base/PXBaseViewController.h"

// "驾照查分信息": the answer of a licence-points query, a header card with the
// licence (a renewal row only when there is a renewal date, the expired mark
// over an overdue licence), then the deductions folded behind one row. Shown
// for a saved query it can delete it ("删除驾照"): a delete removes the entry
// from the caller's own list and leaves the page. The result is set once and
// never changes. Main thread only.
class PXDriveSearchResultViewController : public PXBaseViewController,
                                          public PXRequestDelegate,
                                          public kit::TableViewDataSource,
                                          public kit::TableViewDelegate {
 public:
  static constexpr char kTitle[] = "驾照查分信息";
  static constexpr double kHeaderHeight = 183;
  static constexpr double kHeaderHeightWithRenewal = 214;
  // Deletes a saved query ("qid").
  static constexpr char kDeletePath[] = "user/driver/license/delete";

  // The deletion of the saved query `qid`, answered to `delegate`. Once the
  // server has taken it, the query goes from `historyList` (when there is
  // one), whether or not the screen that sent it is still there.
  static std::unique_ptr<PXGenericRequest> deleteRequest(const std::string& qid, PXDriveLicenseQueryList historyList,
                                                         kit::WeakPtr<PXRequestDelegate> delegate);

  explicit PXDriveSearchResultViewController(PXDriveLicenseInfo licenseDataModel);
  ~PXDriveSearchResultViewController() override;

  void viewDidLoad() override;
  void rightBarButtonItemPressed(kit::Control& sender) override;

  // Set before the page is shown, for a saved query only.
  void setShowRightButton(bool show) { showRightButton_ = show; }
  void setQid(std::string qid) { qid_ = std::move(qid); }
  void setHistoryList(PXDriveLicenseQueryList historyList) { historyList_ = std::move(historyList); }

  bool isExpanded() const { return isExpanded_; }
  kit::TableView* tableView() const { return tableView_; }
  kit::Button* rightButton() const { return rightButton_; }

  // kit::TableViewDataSource, kit::TableViewDelegate:
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  // PXRequestDelegate: the delete.
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;

  const PXDriveLicenseInfo& licenseDataModel() const { return licenseDataModel_; }
  PXGenericRequest* deleteLicenseHistoryRequest() const { return deleteLicenseHistoryRequest_.get(); }
  // The white header card; none without a licence.
  kit::View* tableBackgroundView() const { return tableBackgroundView_; }
  kit::View* expiredView() const { return expiredView_; }

 private:
  std::unique_ptr<kit::View> buildHeader();
  void deleteLicense();

  const PXDriveLicenseInfo licenseDataModel_;
  kit::View* tableBackgroundView_ = nullptr;
  kit::View* expiredView_ = nullptr;
  bool showRightButton_ = false;
  std::string qid_;
  PXDriveLicenseQueryList historyList_;
  bool isExpanded_ = false;
  std::unique_ptr<PXGenericRequest> deleteLicenseHistoryRequest_;
  kit::TableView* tableView_ = nullptr;
  kit::Button* rightButton_ = nullptr;
  kit::WeakPtrFactory<PXDriveSearchResultViewController> weakFactory_{this};  // Last member.
};
