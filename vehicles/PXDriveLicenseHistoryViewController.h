#pragma once

#include <memory>
#include <string>
#include <utility>

#include "core/model/PXDriveLicenseInfo.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXNotReadyWait.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/gui/TableView.h"
#include "ui/base/PXBaseViewController.h"

// The user's saved licence queries, one row each (holder, remaining points,
// time of the last query), hosted by the entry screen. A tap queries the
// licence again and opens its result page with the delete button; a swipe
// deletes at once. When the list empties the query form takes its place and
// the host's right item goes. It shows the entry screen's own list object, so
// a delete on a result page shows on return. Main thread only.
class PXDriveLicenseHistoryViewController : public PXBaseViewController,
                                            public PXRequestDelegate,
                                            public kit::TableViewDataSource,
                                            public kit::TableViewDelegate {
 public:
  static constexpr double kRetrySeconds = 1;
  // The user's saved queries.
  static constexpr char kListPath[] = "user/driver/licenses";

  static constexpr int kFullScore = 12;

  explicit PXDriveLicenseHistoryViewController(PXDriveLicenseQueryList historyList);

  // The chart's remaining and lost points of a saved query: its "left_score"
  // held to 0...12, so a score out of range still draws a whole ring (the
  // label keeps the server's text).
  static std::pair<int, int> chartScores(const kit::Value& query);
  ~PXDriveLicenseHistoryViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  const PXDriveLicenseQueryList& historyList() const { return historyList_; }
  kit::TableView* tableView() const { return tableView_; }
  // The query form embedded once the list is empty; none before.
  kit::ViewController* searchController() const { return searchController_; }
  bool isWaitingToAskAgain() const { return resultWait_.isWaitingToAskAgain(); }

  // kit::TableViewDataSource, kit::TableViewDelegate:
  int numberOfSections(kit::TableView& tableView) override;
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForFooter(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::View> viewForFooter(kit::TableView& tableView, int section) override;
  bool canEditRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void commitEditingStyle(kit::TableView& tableView, kit::TableViewCellEditingStyle style,
                          kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;

 private:
  void requestLicenseResultInfo();
  void embedSearchIfEmpty();

  PXDriveLicenseQueryList historyList_;
  std::string qid_;
  std::string licenseInfoSid_;
  std::unique_ptr<PXGenericRequest> listRequest_;
  std::unique_ptr<PXGenericRequest> queryRequest_;
  std::unique_ptr<PXGenericRequest> resultRequest_;
  std::unique_ptr<PXGenericRequest> deleteRequest_;
  // Safe: the wait is a member of this screen.
  PXNotReadyWait resultWait_{{.interval = kit::seconds(kRetrySeconds)}, [this] { requestLicenseResultInfo(); }};
  kit::TableView* tableView_ = nullptr;
  kit::ViewController* searchController_ = nullptr;
  kit::WeakPtrFactory<PXDriveLicenseHistoryViewController> weakFactory_{this};  // Last member.
};
