#include "reports/PXReportListPager.h"

#include <algorithm>

#include "kit/base/MainQueue.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "reports/PXReportListTableViewCell.h"

PXReportListPager::PXReportListPager(std::function<void(bool paging)> load) : load_(std::move(load)) {}

PXReportListPager::~PXReportListPager() = default;

std::unique_ptr<kit::TableView> PXReportListPager::makeTable(const kit::Rect& frame, kit::Color background,
                                                             kit::TableViewDataSource& dataSource,
                                                             kit::TableViewDelegate& delegate) {
  auto table = std::make_unique<kit::TableView>(frame, kit::TableView::Style::kPlain);
  table->setAutoresizingMask(kit::kFlexibleHeight);
  table->setBackgroundColor(background);
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setDataSource(&dataSource);
  table->setTableDelegate(&delegate);
  table->setName("tableView");
  return table;
}

void PXReportListPager::attach(kit::TableView& table) {
  tableView_ = &table;
  table.setRowHeight(PXReportListTableViewCell::kHeight);
  const kit::Rect bounds = table.bounds();
  auto header = std::make_unique<PXRefreshTableHeaderView>(kit::Rect{0, -bounds.height, bounds.width, bounds.height});
  header->delegate = weakFactory_.weakPtr();
  header->setName("tableHeaderView");
  tableHeaderView_ = table.addSubview(std::move(header));
  createTableFootView();
}

void PXReportListPager::createTableFootView() {
  if (footView_ || !tableView_) return;
  const double height = tableView_->frame().height;
  auto footer = std::make_unique<PXLoadMoreTableFooterView>(
      kit::Rect{0, std::max(height, tableView_->contentSize().height), tableView_->bounds().width, height});
  footer->delegate = weakFactory_.weakPtr();
  footer->setName("footView");
  footView_ = tableView_->addSubview(std::move(footer));
}

void PXReportListPager::removeFootView() {
  if (!footView_) return;
  // The footer may be the view whose callback is running.
  kit::MainQueue::deleteSoon(footView_->removeFromSuperview());
  footView_ = nullptr;
}

void PXReportListPager::reloadData() {
  if (!tableView_) return;
  tableView_->reloadData();
  if (footView_) {
    const double height = tableView_->frame().height;
    footView_->setFrame(
        {0, std::max(height, tableView_->contentSize().height), tableView_->bounds().width, height});
  }
}

void PXReportListPager::didReceivePage(const PXCriminalItemList& page) {
  const PXReportListPaging::Ended ended = paging_.didReceivePage(std::make_shared<PXCriminalItemList>(page));
  reloadData();
  if (ended.refresh && tableHeaderView_) tableHeaderView_->pxRefreshScrollViewDataSourceDidFinishedLoading(*tableView_);
  if (ended.loadMore && footView_) footView_->loadMoreScrollViewDataSourceDidFinishedLoading(*tableView_);
  if (page.has_more) {
    createTableFootView();
  } else {
    removeFootView();
  }
}

void PXReportListPager::didFail() {
  if (paging_.didFail() && tableHeaderView_) {
    tableHeaderView_->pxRefreshScrollViewDataSourceDidFinishedLoading(*tableView_);
  }
}

void PXReportListPager::endLoading() {
  didFail();
  if (!paging_.isLoadingMore()) return;
  paging_.setLoadingMore(false);
  if (footView_) footView_->loadMoreScrollViewDataSourceDidFinishedLoading(*tableView_);
}

std::unique_ptr<kit::TableViewCell> PXReportListPager::cellForRow(kit::TableView& tableView,
                                                                  kit::IndexPath indexPath) const {
  std::unique_ptr<kit::TableViewCell> reused = tableView.dequeueReusableCell(PXReportListTableViewCell::kIdentifier);
  std::unique_ptr<PXReportListTableViewCell> cell(dynamic_cast<PXReportListTableViewCell*>(reused.release()));
  if (!cell) cell = std::make_unique<PXReportListTableViewCell>();
  // Past the held rows (dropped for a load whose answer is still to come) the row keeps what it showed.
  cell->setData(paging_.itemAt(indexPath.row).get());
  return cell;
}

void PXReportListPager::scrollViewDidScroll(kit::ScrollView& scrollView) {
  if (tableHeaderView_) tableHeaderView_->pxRefreshScrollViewDidScroll(scrollView);
  if (footView_) footView_->loadMoreScrollViewDidScroll(scrollView);
}

void PXReportListPager::scrollViewDidEndDragging(kit::ScrollView& scrollView) {
  if (tableHeaderView_) tableHeaderView_->pxRefreshScrollViewDidEndDragging(scrollView);
  if (footView_) footView_->loadMoreScrollViewDidEndDragging(scrollView);
}

void PXReportListPager::pxRefreshTableHeaderDidTriggerRefresh(PXRefreshTableHeaderView& /*header*/) {
  paging_.setRefreshing(true);
  createTableFootView();
  if (load_) load_(true);
}

bool PXReportListPager::pxRefreshTableHeaderDataSourceIsLoading(PXRefreshTableHeaderView& /*header*/) {
  return paging_.isRefreshing();
}

void PXReportListPager::loadMoreTableFooterDidTriggerLoadMore(PXLoadMoreTableFooterView& footer) {
  if (&footer != footView_ || footer.isHidden() || footer.superview() != tableView_) return;
  paging_.setLoadingMore(true);
  if (load_) load_(true);
}

bool PXReportListPager::loadMoreTableFooterDataSourceIsLoading(PXLoadMoreTableFooterView& /*footer*/) {
  return paging_.isLoadingMore();
}

std::unique_ptr<kit::View> PXReportListPager::makeNoResultView(const kit::Rect& frame, const std::string& text) {
  auto view = std::make_unique<kit::View>(frame);
  view->setBackgroundColor(kit::Color::clear());
  view->setUserInteractionEnabled(false);
  view->setHidden(true);
  view->setName("noResultView");
  auto image = std::make_unique<kit::ImageView>(kit::Image::named("report_search_no_result"));
  image->setFrame({(frame.width - 59) / 2, 30, 59, 44});
  view->addSubview(std::move(image));
  auto label = std::make_unique<kit::Label>(kit::Rect{0, 30 + 44 + 10, frame.width, 20});
  label->setText(text);
  label->setTextAlignment(kit::TextAlign::kCenter);
  label->setFont(kit::Font::named("STHeitiSC-Light", 16));
  label->setTextColor(kit::Color::fromARGB(0xFFA1A1A1));
  view->addSubview(std::move(label));
  return view;
}
