#pragma once

#include <memory>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/gui/TableView.h"
#include "reports/PXReportListPaging.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/views/PXLoadMoreTableFooterView.h"
#include "ui/views/PXRefreshTableHeaderView.h"

// "我的线索": the wanted persons the signed-in user has given clues on, a
// server page at a time, with pull-to-refresh and load-more. A row opens that
// person's clues. A clue given on a listed person reloads the list from its
// first page. Main thread only.
class PXReportMyCluesViewController : public PXBaseViewController,
                                      public PXRequestDelegate,
                                      public PXRefreshTableHeaderDelegate,
                                      public PXLoadMoreTableFooterDelegate,
                                      public kit::TableViewDataSource,
                                      public kit::TableViewDelegate {
 public:
  static constexpr char kTitle[] = "我的线索";
  static constexpr char kNoDataText[] = "暂无线索";
  static constexpr char kPath[] = "warrants/clues";
  static constexpr double kRowHeight = 141;

  PXReportMyCluesViewController();
  ~PXReportMyCluesViewController() override;

  void registerNotifications() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // `pull` false: the first page with the overlay; true: the page a running refresh or load-more asks for.
  void getInfo(bool pull);

  const PXReportListPaging& paging() const { return paging_; }
  kit::TableView* tableView() const { return tableView_; }
  PXRefreshTableHeaderView* tableHeaderView() const { return tableHeaderView_; }
  PXLoadMoreTableFooterView* footView() const { return footView_; }
  kit::View* noDataView() const { return noDataView_; }

  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;
  // PXRefreshTableHeaderDelegate:
  void pxRefreshTableHeaderDidTriggerRefresh(PXRefreshTableHeaderView& header) override;
  bool pxRefreshTableHeaderDataSourceIsLoading(PXRefreshTableHeaderView& header) override;
  // PXLoadMoreTableFooterDelegate:
  void loadMoreTableFooterDidTriggerLoadMore(PXLoadMoreTableFooterView& footer) override;
  bool loadMoreTableFooterDataSourceIsLoading(PXLoadMoreTableFooterView& footer) override;
  // kit::TableViewDataSource:
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  // kit::TableViewDelegate:
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void scrollViewDidScroll(kit::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool willDecelerate) override;

 private:
  void buildNoDataView();
  void createTableFootView();
  void removeFootView();
  void reloadData();
  void submitClueSuccess(const kit::Notification& notification);

  PXReportListPaging paging_;
  std::unique_ptr<PXGenericRequest> request_;
  kit::TableView* tableView_ = nullptr;
  PXRefreshTableHeaderView* tableHeaderView_ = nullptr;
  PXLoadMoreTableFooterView* footView_ = nullptr;
  kit::View* noDataView_ = nullptr;
  kit::WeakPtrFactory<PXReportMyCluesViewController> weakFactory_{this};  // Last member.
};
