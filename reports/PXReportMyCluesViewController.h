#pragma once

#include <memory>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/gui/TableView.h"
#include "reports/PXReportListPager.h"
#include "ui/base/PXBaseViewController.h"

// "我的线索": the wanted persons the signed-in user has given clues on, a
// server page at a time, with pull-to-refresh and load-more. A row opens that
// person's clues. A clue given on a listed person reloads the list from its
// first page. Main thread only.
class PXReportMyCluesViewController : public PXBaseViewController,
                                      public PXRequestDelegate,
                                      public kit::TableViewDataSource,
                                      public kit::TableViewDelegate {
 public:
  static constexpr char kTitle[] = "我的线索";
  static constexpr char kNoDataText[] = "暂无线索";
  static constexpr char kPath[] = "warrants/clues";

  PXReportMyCluesViewController();
  ~PXReportMyCluesViewController() override;

  void registerNotifications() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // `pull` false: the first page with the overlay; true: the page a running refresh or load-more asks for.
  void getInfo(bool pull);

  PXReportListPager& pager() { return pager_; }
  const PXReportListPaging& paging() const { return pager_.paging(); }
  kit::TableView* tableView() const { return pager_.tableView(); }
  PXLoadMoreTableFooterView* footView() const { return pager_.footView(); }
  kit::View* noDataView() const { return noDataView_; }

  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;
  // kit::TableViewDataSource:
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  // kit::TableViewDelegate:
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void scrollViewDidScroll(kit::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool willDecelerate) override;

 private:
  void buildNoDataView();
  void submitClueSuccess(const kit::Notification& notification);

  // Safe: the pager is a member; its requests for pages end with the screen.
  PXReportListPager pager_{[this](bool pull) { getInfo(pull); }};
  std::unique_ptr<PXGenericRequest> request_;
  kit::View* noDataView_ = nullptr;
  kit::WeakPtrFactory<PXReportMyCluesViewController> weakFactory_{this};  // Last member.
};
