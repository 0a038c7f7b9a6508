#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/gui/TableView.h"
#include "reports/PXFilterButton.h"
#include "reports/PXReportFilterDelegate.h"
#include "reports/PXReportListPager.h"
#include "ui/base/PXBaseViewController.h"

// "举报线索": the wanted persons the server publishes, a page at a time, narrowed
// by four filters (wanted place, preset to the user's city; household place;
// level; bounty) whose texts are the whole filter state. Pull to refresh,
// drag past the end for the next page while the server has more. A row opens
// the person's detail, or the person's clues once the user gave one. A clue
// accepted elsewhere ("SUBMIT_CLUES_SUCCESS") marks its row without asking
// the server. Main thread only.
class PXReportListViewController : public PXBaseViewController,
                                   public PXRequestDelegate,
                                   public kit::TableViewDataSource,
                                   public kit::TableViewDelegate,
                                   public PXReportFilterDelegate {
 public:
  static constexpr char kTitle[] = "举报线索";
  static constexpr char kNoResultText[] = "暂无结果";
  enum FilterTag {
    kWantedPlaceTag = 100,
    kHouseholdPlaceTag = 101,
    kLevelTag = 102,
    kBountyTag = 103
  };

  PXReportListViewController();
  ~PXReportListViewController() override;

  void viewDidLoad() override;
  void registerNotifications() override;

  // Sends the list request: `paging` false asks for a first page (with the
  // overlay); true for the page a running refresh or load-more asks for.
  void getInfo(bool paging);
  void retryBtnClicked(void* sender) override;
  void filterButtonClicked(PXFilterButton& button);
  void searchButtonClicked();
  void myclueButtonClicked();
  // PXReportFilterDelegate: a picker's choice for the button whose picker was opened last.
  void didSelectFilterValue(const std::string& value) override;

  // The filter caption of a button (its text while it filters nothing) and its picker's "all" row.
  static std::string captionOf(int tag);
  static std::string allRowOf(int tag);
  // Filter text -> the code sent as `rank` or `bounty_range`.
  const std::map<std::string, std::string>& mapDict() const { return mapDict_; }

  PXReportListPager& pager() { return pager_; }
  const PXReportListPaging& paging() const { return pager_.paging(); }
  PXFilterButton* filterButton(int tag) const;
  PXFilterButton* selectFilterButton() const { return selectFilterButton_; }
  int selectFilterType() const { return selectFilterType_; }
  kit::Button* searchButton() const { return searchButton_; }
  kit::Button* myClueButton() const { return myClueButton_; }
  kit::TableView* tableView() const { return pager_.tableView(); }
  PXRefreshTableHeaderView* tableHeaderView() const { return pager_.tableHeaderView(); }
  PXLoadMoreTableFooterView* footView() const { return pager_.footView(); }
  kit::View* noResultView() const { return noResultView_; }
  bool isLoading() const { return request_ && !request_->isFinished(); }

  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;
  // kit::TableViewDataSource:
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView,
                                                 kit::IndexPath indexPath) override;
  // kit::TableViewDelegate:
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void scrollViewDidScroll(kit::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool willDecelerate) override;

 private:
  void buildBarButtons();
  void buildFilterBar();
  void buildNoResultView();
  void submitClueSuccess(const kit::Notification& notification);
  void push(std::unique_ptr<kit::ViewController> screen, bool animated);

  std::map<std::string, std::string> mapDict_;
  // Safe: the pager is a member; its requests for pages end with the screen.
  PXReportListPager pager_{[this](bool paging) { getInfo(paging); }};
  std::unique_ptr<PXGenericRequest> request_;
  PXFilterButton* selectFilterButton_ = nullptr;
  int selectFilterType_ = -1;
  PXFilterButton* filterButtons_[4] = {};
  kit::Button* searchButton_ = nullptr;
  kit::Button* myClueButton_ = nullptr;
  kit::View* noResultView_ = nullptr;
  kit::WeakPtrFactory<PXReportListViewController> weakFactory_{this};  // Last member.
};
