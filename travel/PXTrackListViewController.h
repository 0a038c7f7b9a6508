#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/gui/Button.h"
#include "kit/gui/TableView.h"
#include "travel/PXMoveInfo.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/views/PXLoadMoreTableFooterView.h"
#include "ui/views/PXRefreshTableHeaderView.h"

// "好友轨迹": the protected trips the user may follow as a guardian, of every
// watched person or of one (`userId`), a page at a time: each further page
// is asked for with the id of the last trip shown. Pull to refresh, drag past
// the end for more while the server has more. A row opens the trip's track
// screen. Main thread only; the request holds the screen weakly.
class PXTrackListViewController : public PXBaseViewController,
                                  public PXRequestDelegate,
                                  public PXRefreshTableHeaderDelegate,
                                  public PXLoadMoreTableFooterDelegate,
                                  public kit::TableViewDataSource,
                                  public kit::TableViewDelegate {
 public:
  static constexpr char kTitle[] = "好友轨迹";
  static constexpr char kInviteScreen[] = "PXInviteHolderViewController";
  static constexpr double kSpacerHeight = 15;

  PXTrackListViewController();
  ~PXTrackListViewController() override;

  const std::string& userId() const { return userId_; }
  // Set before the screen is shown; empty lists every watched person's trips.
  void setUserId(std::string userId) { userId_ = std::move(userId); }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void retryBtnClicked(void* sender) override;
  // Away from the screen: the list and both pull views go; they come back with the view.
  void handleMemoryWarning() override;

  // The first page without `lastMoveId`, else the page after that trip.
  void sendRequest(const std::optional<std::string>& lastMoveId);
  void addFriend();
  // "%d分钟" up to an hour, else "%d小时%d分钟".
  static std::string getTimeHr(int64_t seconds);

  // Null before the first answer.
  const std::optional<std::vector<std::shared_ptr<PXTrackInfo>>>& trackInfos() const {
    return trackInfos_;
  }
  const std::optional<std::string>& minMoveId() const { return minMoveId_; }
  bool isRefreshing() const { return isRefreshing_; }
  bool isLoading() const { return isLoading_; }
  // A request whose answer has not been handled yet.
  bool isRequesting() const { return request_ != nullptr; }
  kit::TableView* tableView() const { return tableView_; }
  PXRefreshTableHeaderView* refreshHeaderView() const { return refreshHeaderView_; }
  PXLoadMoreTableFooterView* loadMoreTableFooterView() const { return loadMoreTableFooterView_; }
  kit::View* emptyView() const { return emptyView_; }
  kit::Button* addFriendBtn() const { return addFriendBtn_; }

  // PXRequestDelegate:
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;
  // PXRefreshTableHeaderDelegate:
  void pxRefreshTableHeaderDidTriggerRefresh(PXRefreshTableHeaderView& header) override;
  bool pxRefreshTableHeaderDataSourceIsLoading(PXRefreshTableHeaderView& header) override;
  // PXLoadMoreTableFooterDelegate:
  void loadMoreTableFooterDidTriggerLoadMore(PXLoadMoreTableFooterView& footer) override;
  bool loadMoreTableFooterDataSourceIsLoading(PXLoadMoreTableFooterView& footer) override;
  // kit::TableViewDataSource:
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView,
                                                 kit::IndexPath indexPath) override;
  // kit::TableViewDelegate:
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void scrollViewDidScroll(kit::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool willDecelerate) override;

 private:
  void buildEmptyView();
  void buildPullViews();
  void createTableFootView();
  void removeTableFootView();
  void loadData(const kit::Value& data, bool append);
  void loadError();
  // Ends a refresh and a load-more in flight.
  void endPulls();
  void reloadTableData();
  void fillTripCell(class PXTrackItemTableViewCell& cell, PXTrackInfo& track);

  std::string userId_;
  std::optional<std::vector<std::shared_ptr<PXTrackInfo>>> trackInfos_;
  std::optional<std::string> minMoveId_;
  std::unique_ptr<PXGenericRequest> request_;
  bool isRefreshing_ = false;
  bool isLoading_ = false;
  kit::TableView* tableView_ = nullptr;
  PXRefreshTableHeaderView* refreshHeaderView_ = nullptr;
  PXLoadMoreTableFooterView* loadMoreTableFooterView_ = nullptr;
  kit::View* emptyView_ = nullptr;
  kit::Button* addFriendBtn_ = nullptr;
  kit::WeakPtrFactory<PXTrackListViewController> weakFactory_{this};  // Last member.
};
