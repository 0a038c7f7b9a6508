#include "reports/PXReportMyCluesViewController.h"

#include "core/PXNotification.h"
#include "kit/gui/NavigationController.h"
#include "reports/PXReportScreens.h"

PXReportMyCluesViewController::PXReportMyCluesViewController() = default;
PXReportMyCluesViewController::~PXReportMyCluesViewController() = default;

void PXReportMyCluesViewController::registerNotifications() {
  // Safe: observations end with the screen.
  observe(PXNotification::kSubmitCluesSuccess,
          [this](const kit::Notification& notification) { submitClueSuccess(notification); });
}

void PXReportMyCluesViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  baseView()->setBackgroundColor(kit::Color::white());

  kit::TableView* tableView =
      baseView()->addSubview(PXReportListPager::makeTable(baseView()->bounds(), kit::Color::white(), *this, *this));
  buildNoDataView();
  pager_.attach(*tableView);
  pager_.tableHeaderView()->setBackgroundColor(kit::Color::white());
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

void PXReportMyCluesViewController::getInfo(bool pull) {
  // Replacing the request destroys the old one, which cancels it silently.
  PXGenericRequest::discard(std::move(request_));
  PXParams params;
  if (!pager_.paging().preparePage(pull, params)) return;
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
    // Not a page: the header and the footer stop loading as after an error, and the rows stay.
    pager_.endLoading();
    return;
  }
  pager_.didReceivePage(*page);
  noDataView_->setHidden(!pager_.paging().items().empty());
}

void PXReportMyCluesViewController::requestOnError(PXGenericRequest& request, int /*err_no*/,
                                                   const std::string& /*msg*/) {
  if (&request != request_.get()) return;
  hideProgressHud(-1);
  pager_.didFail();
}

void PXReportMyCluesViewController::scrollViewDidScroll(kit::ScrollView& scrollView) {
  pager_.scrollViewDidScroll(scrollView);
}

void PXReportMyCluesViewController::scrollViewDidEndDragging(kit::ScrollView& scrollView, bool /*willDecelerate*/) {
  pager_.scrollViewDidEndDragging(scrollView);
}

int PXReportMyCluesViewController::numberOfRows(kit::TableView& /*tableView*/, int /*section*/) {
  return static_cast<int>(pager_.paging().items().size());
}

std::unique_ptr<kit::TableViewCell> PXReportMyCluesViewController::cellForRow(kit::TableView& tableView,
                                                                               kit::IndexPath indexPath) {
  return pager_.cellForRow(tableView, indexPath);
}

void PXReportMyCluesViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  std::shared_ptr<PXCriminalItem> item = pager_.paging().itemAt(indexPath.row);
  kit::NavigationController* navigation = navigationController();
  if (!item || !navigation) return;
  std::unique_ptr<kit::ViewController> clues = PXReportScreens::create(PXReportScreens::kCluesDetail, *item);
  if (clues) navigation->pushViewController(std::move(clues), /*animated=*/true);
}

void PXReportMyCluesViewController::submitClueSuccess(const kit::Notification& notification) {
  const std::string itemId = notification.userInfo["item_id"].stringValue();
  for (const std::shared_ptr<PXCriminalItem>& item : pager_.paging().items()) {
    if (item->item_id != itemId) continue;
    if (tableView()) getInfo(false);
    return;
  }
}
