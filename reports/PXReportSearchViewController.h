#pragma once

#include <memory>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/gui/Button.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/TableView.h"
#include "kit/gui/TextField.h"
#include "reports/PXReportListPager.h"
#include "ui/base/PXBaseViewController.h"

// A keyword search over the wanted persons: its own search bar in place of
// the navigation bar, the keyword sent as typed with the paging key, the
// answers in the list's rows with pull-to-refresh and load-more. A row opens
// the person's clues (once the user gave one) or detail; "取消" goes back.
// Main thread only.
class PXReportSearchViewController : public PXBaseViewController,
                                     public PXRequestDelegate,
                                     public kit::TableViewDataSource,
                                     public kit::TableViewDelegate {
 public:
  // Nothing is searched until Return is pressed, and a desktop keyboard has
  // no key labelled for it: the field says so.
  static constexpr char kPlaceholder[] = "输入关键词，按回车搜索";
  static constexpr char kCancelTitle[] = "取消";
  static constexpr char kNoResultText[] = "没有找到相关结果";
  static constexpr double kBarHeight = 64;
  static constexpr double kOpeningDuration = 0.3;

  PXReportSearchViewController();
  ~PXReportSearchViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // `paging` false: a new search from the first page; true: the page a running refresh or load-more asks for.
  void getInfo(bool paging);
  // The Search key.
  void searchKeyPressed();
  void cancelButtonClicked();

  PXReportListPager& pager() { return pager_; }
  const PXReportListPaging& paging() const { return pager_.paging(); }
  bool isEverAnimation() const { return isEverAnimation_; }
  kit::View* searchBGView() const { return searchBGView_; }
  kit::View* searchBoxView() const { return searchBoxView_; }
  kit::TextField* searchTextField() const { return searchTextField_; }
  kit::Button* cancelButton() const { return cancelButton_; }
  kit::TableView* tableView() const { return pager_.tableView(); }
  PXRefreshTableHeaderView* tableHeaderView() const { return pager_.tableHeaderView(); }
  PXLoadMoreTableFooterView* footView() const { return pager_.footView(); }
  kit::View* noResultView() const { return noResultView_; }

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
  void buildSearchBar();
  void buildNoResultView();
  // Places the bar's box, icon, field and "取消": `opened` where they rest, else where the opening starts.
  void layoutBar(bool opened);

  // The stack this screen shows in, from its appearance to its disappearance.
  kit::NavigationController* shownIn_ = nullptr;
  // Safe: the pager is a member; its requests for pages end with the screen.
  PXReportListPager pager_{[this](bool paging) { getInfo(paging); }};
  std::unique_ptr<PXGenericRequest> request_;
  bool isEverAnimation_ = false;
  kit::View* searchBGView_ = nullptr;
  kit::View* searchBoxView_ = nullptr;
  kit::ImageView* searchIcon_ = nullptr;
  kit::TextField* searchTextField_ = nullptr;
  kit::Button* cancelButton_ = nullptr;
  kit::View* noResultView_ = nullptr;
  kit::WeakPtrFactory<PXReportSearchViewController> weakFactory_{this};  // Last member.
};
