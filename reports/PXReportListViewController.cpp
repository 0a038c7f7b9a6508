#include "reports/PXReportListViewController.h"

#include <algorithm>

#include "core/PXNotification.h"
#include "core/kit/QKString.h"
#include "core/move/PXMoveContext.h"
#include "core/system/PXSystemService.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "reports/PXReportFilterListViewController.h"
#include "reports/PXReportListTableViewCell.h"
#include "reports/PXReportScreens.h"
#include "ui/base/PXNavigationController.h"

namespace {

constexpr double kFilterBarHeight = 44;

struct FilterNames {
  int tag;
  const char* caption;
  const char* allRow;
  const char* parameter;
};
constexpr FilterNames kFilters[] = {
    {PXReportListViewController::kWantedPlaceTag, "通缉地", "所有通缉地", "unit"},
    {PXReportListViewController::kHouseholdPlaceTag, "户口地", "所有户口地", "addr"},
    {PXReportListViewController::kLevelTag, "级别", "所有级别", "rank"},
    {PXReportListViewController::kBountyTag, "奖金", "所有奖金", "bounty_range"},
};

const FilterNames* filterOf(int tag) {
  for (const FilterNames& filter : kFilters) {
    if (filter.tag == tag) return &filter;
  }
  return nullptr;
}

// The wanted place as the button shows it: the user's city without "市".
std::string wantedPlacePreset() {
  std::string city = PXMoveContext::sharedInstance().curr_pos().city_name;
  if (qk_isBlank(city)) city = filterOf(PXReportListViewController::kWantedPlaceTag)->caption;
  const std::string shi = "市";
  for (size_t at = city.find(shi); at != std::string::npos; at = city.find(shi, at))
    city.erase(at, shi.size());
  return city;
}

}  // namespace

PXReportListViewController::PXReportListViewController()
    : mapDict_{
          {"公安部A级", "1"},     {"公安部B级", "2"},        {"省A级", "3"},
          {"省B级", "4"},         {"其他级别", "6"},         {"500元以下", "1"},
          {"500元-2,000元", "2"}, {"2,000元-10,000元", "3"}, {"10,000元-50,000元", "4"},
          {"50,000元以上", "5"},
      } {}

PXReportListViewController::~PXReportListViewController() = default;

std::string PXReportListViewController::captionOf(int tag) {
  const FilterNames* filter = filterOf(tag);
  return filter ? filter->caption : "";
}

std::string PXReportListViewController::allRowOf(int tag) {
  const FilterNames* filter = filterOf(tag);
  return filter ? filter->allRow : "";
}

PXFilterButton* PXReportListViewController::filterButton(int tag) const {
  if (tag < kWantedPlaceTag || tag > kBountyTag) return nullptr;
  return filterButtons_[tag - kWantedPlaceTag];
}

void PXReportListViewController::registerNotifications() {
  observe(PXNotification::kSubmitCluesSuccess,
          [this](const kit::Notification& notification) { submitClueSuccess(notification); });
}

void PXReportListViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  buildBarButtons();
  buildFilterBar();

  const kit::Rect bounds = baseView()->bounds();
  pager_.attach(*baseView()->addSubview(PXReportListPager::makeTable(
      {0, kFilterBarHeight, bounds.width, bounds.height - kFilterBarHeight}, kit::Color::white(), *this, *this)));
  buildNoResultView();
  getInfo(false);
}

void PXReportListViewController::buildBarButtons() {
  const bool iOS7 = PXSystemService::sharedInstance().isGreaterOrEqualThanIOS7();
  auto holder = std::make_unique<kit::View>(kit::Rect{0, 0, iOS7 ? 71.0 : 70.0, 44});
  holder->setBackgroundColor(kit::Color::clear());
  auto search = std::make_unique<kit::Button>(kit::Rect{0, 0, 32, 44});
  search->setImage(kit::Image::named("report_search_white"), kit::ControlState::kNormal);
  search->setName("searchButton");
  // Safe: the bar buttons belong to this screen's navigation item.
  search->addAction(kit::ControlEvent::kTouchUpInside,
                    [this](kit::Control&) { searchButtonClicked(); });
  searchButton_ = holder->addSubview(std::move(search));
  auto myClue = std::make_unique<kit::Button>(kit::Rect{holder->bounds().width - 40, 0, 40, 44});
  myClue->setImage(kit::Image::named("report_my_report"), kit::ControlState::kNormal);
  myClue->setName("myClueButton");
  myClue->addAction(kit::ControlEvent::kTouchUpInside,
                    [this](kit::Control&) { myclueButtonClicked(); });
  myClueButton_ = holder->addSubview(std::move(myClue));
  navigationItem().setRightBarButtonItem(createRightBarButtonItemWithView(std::move(holder)));
}

void PXReportListViewController::buildFilterBar() {
  const double width = baseView()->bounds().width;
  auto bar = std::make_unique<kit::View>(kit::Rect{0, 0, width, kFilterBarHeight});
  bar->setBackgroundColor(kit::Color::white());
  bar->setName("filterBar");
  const double buttonWidth = width / 4;
  for (const FilterNames& filter : kFilters) {
    const int index = filter.tag - kWantedPlaceTag;
    auto button = std::make_unique<PXFilterButton>(
        kit::Rect{index * buttonWidth, 0, buttonWidth, kFilterBarHeight});
    button->setTag(filter.tag);
    button->setFilterText(filter.tag == kWantedPlaceTag ? wantedPlacePreset() : filter.caption);
    // Safe: the button belongs to this screen's view tree.
    button->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control& sender) {
      if (auto* pressed = dynamic_cast<PXFilterButton*>(&sender)) filterButtonClicked(*pressed);
    });
    filterButtons_[index] = bar->addSubview(std::move(button));
  }
  const double px = 1 / kit::Screen::main().scale();
  auto line = std::make_unique<kit::View>(kit::Rect{0, kFilterBarHeight - px, width, px});
  line->setBackgroundColor(kit::Color::fromARGB(0xFFD8D8D8));
  bar->addSubview(std::move(line));
  baseView()->addSubview(std::move(bar));
}

void PXReportListViewController::buildNoResultView() {
  noResultView_ = baseView()->addSubview(PXReportListPager::makeNoResultView(tableView()->frame(), kNoResultText));
}

void PXReportListViewController::getInfo(bool paging) {
  // Replacing the request destroys the old one, which cancels it silently.
  request_.reset();
  PXParams params;
  for (const FilterNames& filter : kFilters) {
    const std::string& text = filterButton(filter.tag)->filterText();
    if (text == filter.caption) continue;
    if (filter.tag == kWantedPlaceTag || filter.tag == kHouseholdPlaceTag) {
      params.set(filter.parameter, text);
    } else if (auto code = mapDict_.find(text); code != mapDict_.end()) {
      params.set(filter.parameter, code->second);
    }
  }
  if (!pager_.paging().preparePage(paging, params)) return;
  if (!paging) showProgressHud();
  request_ =
      PXGenericRequest::create("warrants", std::move(params), weakFactory_.weakPtr(),
                               PXReportListPaging::pageClass());
  request_->doGet();
}

void PXReportListViewController::requestOnSuccess(PXGenericRequest& request,
                                                  const PXResult& result) {
  if (&request != request_.get()) return;
  hideProgressHud(-1);
  const PXCriminalItemList* page = result.recordAs<PXCriminalItemList>();
  if (!page) return;
  hideDataErrorView();
  pager_.didReceivePage(*page);
  noResultView_->setHidden(!paging().items().empty());
}

void PXReportListViewController::requestOnError(PXGenericRequest& request, int /*err_no*/,
                                                const std::string& /*msg*/) {
  if (&request != request_.get()) return;
  hideProgressHud(-1);
  if (paging().items().empty()) {
    showDataErrorView();
  } else {
    hideDataErrorView();
  }
  pager_.didFail();
}

void PXReportListViewController::retryBtnClicked(void* /*sender*/) { getInfo(false); }

void PXReportListViewController::scrollViewDidScroll(kit::ScrollView& scrollView) {
  pager_.scrollViewDidScroll(scrollView);
}

void PXReportListViewController::scrollViewDidEndDragging(kit::ScrollView& scrollView,
                                                          bool /*willDecelerate*/) {
  pager_.scrollViewDidEndDragging(scrollView);
}

int PXReportListViewController::numberOfRows(kit::TableView& /*tableView*/, int /*section*/) {
  return static_cast<int>(paging().items().size());
}

std::unique_ptr<kit::TableViewCell> PXReportListViewController::cellForRow(
    kit::TableView& tableView, kit::IndexPath indexPath) {
  return pager_.cellForRow(tableView, indexPath);
}

void PXReportListViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, true);
  std::shared_ptr<PXCriminalItem> item = paging().itemAt(indexPath.row);
  if (!item) return;
  push(PXReportScreens::forRow(std::move(item)), /*animated=*/true);
}

void PXReportListViewController::searchButtonClicked() {
  push(PXReportScreens::create(PXReportScreens::kSearch), /*animated=*/false);
}

void PXReportListViewController::myclueButtonClicked() {
  push(PXReportScreens::create(PXReportScreens::kMyClues), /*animated=*/true);
}

void PXReportListViewController::filterButtonClicked(PXFilterButton& button) {
  const int tag = button.tag();
  const std::string selected =
      button.filterText() == captionOf(tag) ? allRowOf(tag) : button.filterText();
  selectFilterType_ = tag - kWantedPlaceTag;
  selectFilterButton_ = &button;
  const bool cities = tag == kWantedPlaceTag || tag == kHouseholdPlaceTag;
  std::unique_ptr<kit::ViewController> picker =
      PXReportScreens::create(cities ? PXReportScreens::kCityFilter : PXReportScreens::kLevelFilter,
                              kit::Value{{"selectString", selected}, {"type", selectFilterType_}});
  if (!picker) return;
  if (auto* filter = dynamic_cast<PXReportFilterListViewController*>(picker.get())) {
    filter->setDelegate(weakFactory_.weakPtr());
  }
  // The picker comes up in its own stack and dismisses itself.
  presentViewController(kit::ViewController::create<PXNavigationController>(std::move(picker)), /*animated=*/true);
}

void PXReportListViewController::didSelectFilterValue(const std::string& value) {
  if (qk_isBlank(value) || !selectFilterButton_) return;
  std::string text = value;
  for (const FilterNames& filter : kFilters) {
    if (text == filter.allRow) text = filter.caption;
  }
  if (selectFilterButton_->filterText() == text) return;
  selectFilterButton_->setFilterText(text);
  pager_.paging().clear();
  getInfo(false);
}

void PXReportListViewController::submitClueSuccess(const kit::Notification& notification) {
  const std::string itemId = notification.userInfo["item_id"].stringValue();
  for (const std::shared_ptr<PXCriminalItem>& item : paging().items()) {
    if (item->item_id != itemId) continue;
    item->flag = 1;
    pager_.reloadData();
    return;
  }
}

void PXReportListViewController::push(std::unique_ptr<kit::ViewController> screen, bool animated) {
  kit::NavigationController* navigation = navigationController();
  if (navigation && screen) navigation->pushViewController(std::move(screen), animated);
}
