#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/model/PXViolationListItem.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXNotReadyWait.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/base/Timer.h"
#include "kit/gui/TableView.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/views/PXRefreshTableHeaderView.h"
#include "vehicles/PXVehicleDetailTableViewCell.h"

// The violations of one car, titled with its plate. It shows what it cached
// for the plate on an earlier visit, then has the server query the car
// ("violation/record/queryid", skipped right after a binding, page_source 0),
// asks for the result every second while the server is still querying, and
// ends the cycle by itself 60 s after it began. A pull forces a fresh query.
// Each result is cached per plate, makes the queried-cars list reload, and is
// compared with the one before for the change banner. Leaving the screen
// ends its work: nothing answers it afterwards. Main thread only.
//
//   auto screen = kit::ViewController::create<PXVehicleDetailViewController>(item);
//   screen->setPage_source(1);
//   navigationController()->pushViewController(std::move(screen), true);
class PXVehicleDetailViewController : public PXBaseViewController,
                                      public PXRequestDelegate,
                                      public PXRefreshTableHeaderDelegate,
                                      public kit::TableViewDataSource,
                                      public kit::TableViewDelegate {
 public:
  static constexpr char kTimeOutText[] = "请求超时，请稍后重试";
  static constexpr char kNewViolationsText[] = "哎呀，您有新的违章";
  static constexpr char kNoNewViolationsText[] = "太好了，您没有新的违章";
  static constexpr double kCycleSeconds = 60;
  static constexpr double kRetrySeconds = 1;
  static constexpr double kBannerHeight = 35;

  // initWithViolationItem: only its vio_id and hphm are used; none is allowed.
  explicit PXVehicleDetailViewController(std::optional<PXViolationListItem> item);
  ~PXVehicleDetailViewController() override;

  // 0: opened right after a binding (the server already queries); 1: start a query first.
  int page_source() const { return page_source_; }
  void setPage_source(int source) { page_source_ = source; }

  void viewDidLoad() override;
  void registerNotifications() override;
  void handleMemoryWarning() override;
  void backBarButtonItemPressed(kit::Control& sender) override;

  void requestQuery(bool refreshing);
  void requestResult();
  void requestTimeOut();
  // The change banner's text for a new summary against the one before; none: no banner.
  static std::optional<std::string> showToastWhenUpdateData(const std::optional<PXViolationListItem>& old,
                                                            const std::optional<PXViolationListItem>& now);
  static std::optional<std::string> showToastWhenUpdateData(const PXViolationListItem* old,
                                                            const PXViolationListItem* now);
  void showNoNewInfoTipsView(const std::string& text);
  void hideNoNewInfoTipsView();
  void applicationBecomeActive();

  const std::optional<PXViolationListItem>& item() const { return item_; }
  const std::optional<PXViolationListItem>& dataModel() const { return dataModel_; }
  kit::TableView* tableView() const { return tableView_; }
  PXRefreshTableHeaderView* refreshHeaderView() const { return refreshHeaderView_; }
  kit::Label* noNewInfoTipView() const { return noNewInfoTipView_; }
  bool isRefreshing() const { return isRefreshing_; }
  bool isEverRequest() const { return isEverRequest_; }
  bool isRquestFinish() const { return isRquestFinish_; }
  // A query or result request not answered yet.
  bool isAsking() const;
  bool isRetryPending() const { return resultWait_.isWaitingToAskAgain(); }
  bool isWatchdogRunning() const { return timeOutTimer_.isRunning(); }

  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;
  // PXRefreshTableHeaderDelegate:
  void pxRefreshTableHeaderDidTriggerRefresh(PXRefreshTableHeaderView& header) override;
  bool pxRefreshTableHeaderDataSourceIsLoading(PXRefreshTableHeaderView& header) override;
  // kit::TableViewDataSource:
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  // kit::TableViewDelegate:
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void scrollViewDidScroll(kit::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool willDecelerate) override;

 private:
  const std::string& vioId() const;
  void startTimeOutTimer();
  void resultReceived(const PXViolationListItem* answer);
  // A cycle that failed ends without a word; what was shown stays.
  void endCycleSilently();
  // The header's refresh after a pull, else its loading view.
  void endLoadingState();
  void stopWork();

  std::optional<PXViolationListItem> item_;
  int page_source_ = 1;
  // What the table shows; also the summary the next answer is compared with.
  std::optional<PXViolationListItem> dataModel_;
  PXVehicleDetailTableViewCell::RowHeights rowHeights_;
  std::unique_ptr<PXGenericRequest> queryRequest_;
  std::unique_ptr<PXGenericRequest> resultRequest_;
  bool isRefreshing_ = false;
  bool isEverRequest_ = false;
  bool isRquestFinish_ = false;
  kit::OneShotTimer timeOutTimer_;
  // The server is still querying: asked again until the watchdog ends the cycle.
  // Safe: the wait is a member of this screen.
  PXNotReadyWait resultWait_{{.interval = kit::seconds(kRetrySeconds)}, [this] { requestResult(); }};
  kit::OneShotTimer bannerShowTimer_;
  kit::OneShotTimer bannerHideTimer_;
  kit::TableView* tableView_ = nullptr;
  PXRefreshTableHeaderView* refreshHeaderView_ = nullptr;
  kit::Label* noNewInfoTipView_ = nullptr;
  kit::WeakPtrFactory<PXVehicleDetailViewController> weakFactory_{this};  // Last member.
};
