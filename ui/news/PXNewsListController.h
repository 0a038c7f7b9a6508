#pragma once

#include <memory>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/gui/Controls.h"
#include "kit/gui/RefreshHeader.h"
#include "kit/gui/TableView.h"
#include "ui/base/PXBaseViewController.h"

// The police news list ("新闻快讯"): the items of the first news type of the
// user's area, 10 a page, with pull-to-refresh and a load-more footer. Every
// load asks for the types first. A pull keeps the old rows until its news
// answer replaces them. Main thread only.
class PXNewsListController : public PXBaseViewController,
                             public PXRequestDelegate,
                             public kit::TableViewDataSource,
                             public kit::TableViewDelegate {
 public:
  static constexpr char kTitle[] = "新闻快讯";
  static constexpr int kPageSize = 10;
  // The news types of the user's area (sent with "pos").
  static constexpr char kTypeListPath[] = "news/type/list";
  // The news of one type of an area; both escaped as one path segment each.
  static std::string newsListPath(const std::string& areaCode, const std::string& newsType);
  enum class FooterState { kIdle, kRefreshing, kNoMoreData };
  static constexpr char kFooterIdleText[] = "点击或上拉加载更多";
  static constexpr char kFooterRefreshingText[] = "正在加载更多...";
  static constexpr char kFooterNoMoreText[] = "没有更多新闻了";
  static constexpr char kHeaderIdleText[] = "下拉刷新";
  static constexpr char kHeaderPullingText[] = "松开立即刷新";
  static constexpr char kHeaderRefreshingText[] = "正在刷新...";

  PXNewsListController();
  ~PXNewsListController() override;

  // The opener's flag, set when the view loads so the opener reloads its news.
  void setRefreshNews(bool* refreshNews) { refreshNews_ = refreshNews; }

  void viewDidLoad() override;
  void requestTypeList();
  void requestNewsList();
  // The header's and the footer's refreshing actions.
  void pullToRefresh();
  void loadMore();

  const kit::Value::Array& newsList() const { return newsList_; }
  int currentPage() const { return currentPage_; }
  kit::TableView* tableView() const { return tableView_; }
  kit::RefreshHeader* header() const { return header_; }
  kit::Button* footer() const { return footer_; }
  FooterState footerState() const { return footerState_; }
  kit::ActivityIndicatorView* indicatorView() const { return indicatorView_; }
  bool isLoading() const;

  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;
  // kit::TableViewDataSource:
  int numberOfSections(kit::TableView& tableView) override;
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  // kit::TableViewDelegate:
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForHeader(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::View> viewForHeader(kit::TableView& tableView, int section) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void scrollViewDidScroll(kit::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool willDecelerate) override;

 private:
  // Ends a load that brings no news: the list stays as it was.
  void endLoading();
  void setFooterState(FooterState state);

  bool* refreshNews_ = nullptr;
  kit::TableView* tableView_ = nullptr;
  kit::RefreshHeader* header_ = nullptr;
  kit::Button* footer_ = nullptr;
  FooterState footerState_ = FooterState::kIdle;
  kit::ActivityIndicatorView* indicatorView_ = nullptr;
  std::unique_ptr<PXGenericRequest> typeListRequest_;
  std::unique_ptr<PXGenericRequest> newsListRequest_;
  std::string areaCode_;
  std::string newsType_;
  kit::Value::Array newsList_;
  int currentPage_ = 0;
  // The page asked for is the first of a pull: its answer replaces the list.
  bool replaceOnAnswer_ = false;
  int listGeneration_ = 0;  // counts the pulls whose answer replaced the rows
  bool isPulling_ = false;
  kit::WeakPtrFactory<PXNewsListController> weakFactory_{this};  // Last member.
};
