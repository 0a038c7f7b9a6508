#include "reports/PXReportMyCluesViewController.h"

#include <algorithm>

#include "core/PXNotification.h"
#include "core/model/PXCriminalItemList.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/NavigationController.h"
#include "reports/PXReportListTableViewCell.h"
#include "reports/PXReportScreens.h"

namespace {


}  // namespace

PXReportMyCluesViewController::PXReportMyCluesViewController() = default;
PXReportMyCluesViewController::~PXReportMyCluesViewController() = default;

void PXReportMyCluesViewController::registerNotifications() {
  // Safe: observations end with the screen.
  observe(PXNotification::kSubmitCluesSuccess,
          [this](const kit::Notification& notification) { submitClueSuccess(notification); });
}

void PXReportMyCluesViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setTitle(kTitle);
  navigationItem().setTitleView(createTitleView());
  navigationItem().setLeftBarButtonItem(createBackBarButtonItem());
  baseView()->setBackgroundColor(kit::Color::white());

  const kit::Rect bounds = baseView()->bounds();
  auto table = std::make_unique<kit::TableView>(bounds, kit::TableView::Style::kPlain);
  table->setAutoresizingMask(kit::kFlexibleHeight);
  table->setBackgroundColor(kit::Color::white());
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setRowHeight(kRowHeight);
  table->setDataSource(this);
  table->setTableDelegate(this);
  table->setName("tableView");
  tableView_ = baseView()->addSubview(std::move(table));
  buildNoDataView();
  auto header = std::make_unique<PXRefreshTableHeaderView>(kit::Rect{0, -bounds.height, bounds.width, bounds.height});
  header->setBackgroundColor(kit::Color::white());
  header->delegate = weakFactory_.weakPtr();
  header->setName("tableHeaderView");
  tableHeaderView_ = tableView_->addSubview(std::move(header));
  createTableFootView();
  getInfo(false);
}

void PXReportMyCluesViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  setDefaultNavigationBar();
}

void PXReportMyCluesViewController::buildNoDataView() {
  const kit::Rect bounds = baseView()->bounds();
  auto view = std::make_unique<kit::View>(bounds);
  view->setAutoresizingMask(kit::kFlexibleHeight);
  view->setBackgroundColor(kit::Color::clear());
  view->setUserInteractionEnabled(false);
  view->setHidden(true);
  view->setName("noDataView");
  const double top = (bounds.height - 100) / 2 - 50;
  auto image = std::make_unique<kit::ImageView>(kit::Image::named("report_my_clue_no_data"));
  image->setFrame({(bounds.width - 117) / 2, top, 117, 67});
  view->addSubview(std::move(image));
  auto label = std::make_unique<kit::Label>(kit::Rect{15, top + 67 + 10, bounds.width - 30, 20});
  label->setText(kNoDataText);
  label->setTextAlignment(kit::TextAlign::kCenter);
  label->setFont(kit::Font::system(16));
  label->setTextColor(kit::Color::fromARGB(0xFF5C5C5E));
  view->addSubview(std::move(label));
  noDataView_ = baseView()->addSubview(std::move(view));
}

void PXReportMyCluesViewController::createTableFootView() {
  if (footView_ || !tableView_) return;
  const double height = tableView_->frame().height;
  auto footer = std::make_unique<PXLoadMoreTableFooterView>(
      kit::Rect{0, height, baseView()->bounds().width, height});
  footer->setBackgroundColor(kit::Color::clear());
  footer->delegate = weakFactory_.weakPtr();
  footer->setName("footView");
  footView_ = tableView_->addSubview(std::move(footer));
}

void PXReportMyCluesViewController::removeFootView() {
  if (!footView_) return;
  // The footer may be the view whose callback is running.
  kit::MainQueue::deleteSoon(footView_->removeFromSuperview());
  footView_ = nullptr;
}

void PXReportMyCluesViewController::reloadData() {
  tableView_->reloadData();
  if (footView_) {
    const double height = tableView_->frame().height;
    footView_->setFrame({0, std::max(height, tableView_->contentSize().height), baseView()->bounds().width, height});
  }
}

void PXReportMyCluesViewController::getInfo(bool pull) {
  // Replacing the request destroys the old one, which cancels it silently.
  PXGenericRequest::discard(std::move(request_));
  PXParams params;
  if (!paging_.preparePage(pull, params)) return;
  if (!pull) showProgressHud();
  // `last_id` goes as an encoded query value, whatever the id holds.
  request_ = PXGenericRequest::create(kPath, std::move(params), weakFactory_.weakPtr(), PXReportListPaging::pageClass());
  request_->doGet();
}

void PXReportMyCluesViewController::requestOnSuccess(PXGenericRequest& request, const PXResult& result) {
  if (&request != request_.get()) return;
  hideProgressHud(-1);
  const PXCriminalItemList* page = result.recordAs<PXCriminalItemList>();
  if (!page) {
    // Not a page: end the header's and the footer's loading as an error would, keeping the rows.
    if (paging_.didFail()) tableHeaderView_->pxRefreshScrollViewDataSourceDidFinishedLoading(*tableView_);
    if (paging_.isLoadingMore()) {
      paging_.setLoadingMore(false);
      if (footView_) footView_->loadMoreScrollViewDataSourceDidFinishedLoading(*tableView_);
    }
    return;
  }
  const PXReportListPaging::Ended ended = paging_.didReceivePage(std::make_shared<PXCriminalItemList>(*page));
  if (paging_.items().empty()) {
    noDataView_->setHidden(false);
  } else {
    noDataView_->setHidden(true);
    reloadData();
  }
  if (ended.refresh) tableHeaderView_->pxRefreshScrollViewDataSourceDidFinishedLoading(*tableView_);
  if (ended.loadMore && footView_) footView_->loadMoreScrollViewDataSourceDidFinishedLoading(*tableView_);
  if (page->has_more) {
    createTableFootView();
  } else {
    removeFootView();
  }
}

void PXReportMyCluesViewController::requestOnError(PXGenericRequest& request, int /*err_no*/,
                                                   const std::string& /*msg*/) {
  if (&request != request_.get()) return;
  hideProgressHud(-1);
  if (paging_.didFail()) tableHeaderView_->pxRefreshScrollViewDataSourceDidFinishedLoading(*tableView_);
}

void PXReportMyCluesViewController::pxRefreshTableHeaderDidTriggerRefresh(PXRefreshTableHeaderView& /*header*/) {
  paging_.setRefreshing(true);
  createTableFootView();
  getInfo(true);
}

bool PXReportMyCluesViewController::pxRefreshTableHeaderDataSourceIsLoading(PXRefreshTableHeaderView& /*header*/) {
  return paging_.isRefreshing();
}

void PXReportMyCluesViewController::loadMoreTableFooterDidTriggerLoadMore(PXLoadMoreTableFooterView& footer) {
  if (&footer != footView_ || footer.isHidden() || footer.superview() != tableView_) return;
  paging_.setLoadingMore(true);
  getInfo(true);
}

bool PXReportMyCluesViewController::loadMoreTableFooterDataSourceIsLoading(PXLoadMoreTableFooterView& /*footer*/) {
  return paging_.isLoadingMore();
}

void PXReportMyCluesViewController::scrollViewDidScroll(kit::ScrollView& scrollView) {
  tableHeaderView_->pxRefreshScrollViewDidScroll(scrollView);
  if (footView_) footView_->loadMoreScrollViewDidScroll(scrollView);
}

void PXReportMyCluesViewController::scrollViewDidEndDragging(kit::ScrollView& scrollView, bool /*willDecelerate*/) {
  tableHeaderView_->pxRefreshScrollViewDidEndDragging(scrollView);
  if (footView_) footView_->loadMoreScrollViewDidEndDragging(scrollView);
}

int PXReportMyCluesViewController::numberOfRows(kit::TableView& /*tableView*/, int /*section*/) {
  return static_cast<int>(paging_.items().size());
}

std::unique_ptr<kit::TableViewCell> PXReportMyCluesViewController::cellForRow(kit::TableView& tableView,
                                                                               kit::IndexPath indexPath) {
  std::unique_ptr<kit::TableViewCell> reused = tableView.dequeueReusableCell(PXReportListTableViewCell::kIdentifier);
  std::unique_ptr<PXReportListTableViewCell> cell(dynamic_cast<PXReportListTableViewCell*>(reused.release()));
  if (!cell) cell = std::make_unique<PXReportListTableViewCell>();
  cell->setData(paging_.itemAt(indexPath.row).get());
  return cell;
}

void PXReportMyCluesViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  std::shared_ptr<PXCriminalItem> item = paging_.itemAt(indexPath.row);
  kit::NavigationController* navigation = navigationController();
  if (!item || !navigation) return;
  std::unique_ptr<kit::ViewController> clues = PXReportScreens::create(PXReportScreens::kCluesDetail, *item);
  if (clues) navigation->pushViewController(std::move(clues), /*animated=*/true);
}

void PXReportMyCluesViewController::submitClueSuccess(const kit::Notification& notification) {
  const std::string itemId = notification.userInfo["item_id"].stringValue();
  for (const std::shared_ptr<PXCriminalItem>& item : paging_.items()) {
    if (item->item_id != itemId) continue;
    if (tableView_) getInfo(false);
    return;
  }
}
