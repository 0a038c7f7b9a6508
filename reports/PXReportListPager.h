#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/model/PXCriminalItemList.h"
#include "kit/gui/TableView.h"
#include "reports/PXReportListPaging.h"
#include "ui/views/PXLoadMoreTableFooterView.h"
#include "ui/views/PXRefreshTableHeaderView.h"

// The paged table of wanted persons that the list, its keyword search and the
// user's clues share: the paging state, the pull-to-refresh header above the
// table's content, the load-more footer below it (kept only while the server
// has more), and the list's rows. A pull or a drag past the end asks the
// screen for a page through `load`; what a screen shows around the table
// (overlay, empty view, error page) stays the screen's own. Main thread only.
class PXReportListPager : public PXRefreshTableHeaderDelegate, public PXLoadMoreTableFooterDelegate {
 public:
  // `load(true)`: send the page a running refresh or load-more asks for.
  explicit PXReportListPager(std::function<void(bool paging)> load);
  ~PXReportListPager();
  PXReportListPager(const PXReportListPager&) = delete;
  PXReportListPager& operator=(const PXReportListPager&) = delete;

  // The list's table at `frame`: plain, no separators, growing with its
  // parent's height, `background`, rows from `dataSource`, events to `delegate`.
  static std::unique_ptr<kit::TableView> makeTable(const kit::Rect& frame, kit::Color background,
                                                   kit::TableViewDataSource& dataSource,
                                                   kit::TableViewDelegate& delegate);
  // Adds the header and the footer to `table`, which must outlive this pager's use of it.
  void attach(kit::TableView& table);

  PXReportListPaging& paging() { return paging_; }
  const PXReportListPaging& paging() const { return paging_; }
  kit::TableView* tableView() const { return tableView_; }
  PXRefreshTableHeaderView* tableHeaderView() const { return tableHeaderView_; }
  PXLoadMoreTableFooterView* footView() const { return footView_; }

  void createTableFootView();
  void removeFootView();
  // Redraws the table and puts the footer just below its content.
  void reloadData();

  // A page arrived: its rows are appended and shown, a running refresh and
  // load-more end, and the footer stays only while the server has more.
  void didReceivePage(const PXCriminalItemList& page);
  // A load failed: a running refresh ends; a running load-more keeps loading.
  void didFail();
  // Ends both running loads (the rows stay).
  void endLoading();

  // The hidden "nothing found" view (picture and `text`) the list and its
  // search lay over the table's `frame`; touches pass through to the table,
  // so a pull still refreshes an empty list.
  static std::unique_ptr<kit::View> makeNoResultView(const kit::Rect& frame, const std::string& text);

  // The list's row for `indexPath` (a reused one when the table has it).
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) const;

  // The scroll events the header and the footer follow.
  void scrollViewDidScroll(kit::ScrollView& scrollView);
  void scrollViewDidEndDragging(kit::ScrollView& scrollView);

  // PXRefreshTableHeaderDelegate:
  void pxRefreshTableHeaderDidTriggerRefresh(PXRefreshTableHeaderView& header) override;
  bool pxRefreshTableHeaderDataSourceIsLoading(PXRefreshTableHeaderView& header) override;
  // PXLoadMoreTableFooterDelegate:
  void loadMoreTableFooterDidTriggerLoadMore(PXLoadMoreTableFooterView& footer) override;
  bool loadMoreTableFooterDataSourceIsLoading(PXLoadMoreTableFooterView& footer) override;

 private:
  std::function<void(bool paging)> load_;
  PXReportListPaging paging_;
  kit::TableView* tableView_ = nullptr;
  PXRefreshTableHeaderView* tableHeaderView_ = nullptr;
  PXLoadMoreTableFooterView* footView_ = nullptr;
  kit::WeakPtrFactory<PXReportListPager> weakFactory_{this};  // Last member.
};
