#include "reports/PXReportSearchViewController.h"

#include <algorithm>

#include "core/kit/QKString.h"
#include "core/system/PXSystemService.h"
#include "kit/gui/Application.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "reports/PXReportScreens.h"

PXReportSearchViewController::PXReportSearchViewController() = default;
PXReportSearchViewController::~PXReportSearchViewController() = default;

void PXReportSearchViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  view()->setBackgroundColor(kit::Color::white());
  buildSearchBar();
  const kit::Rect bounds = view()->bounds();
  pager_.attach(*view()->addSubview(PXReportListPager::makeTable(
      {0, kBarHeight, bounds.width, bounds.height - kBarHeight}, kit::Color::clear(), *this, *this)));
  // Shown from the first answer on.
  pager_.tableHeaderView()->setHidden(true);
  buildNoResultView();
}

void PXReportSearchViewController::buildSearchBar() {
  const double W = view()->bounds().width;
  auto bar = std::make_unique<kit::View>(kit::Rect{0, 0, W, kBarHeight});
  bar->setBackgroundColor(kit::Color::fromARGB(0xFFF8F8F8));
  bar->setAutoresizingMask(kit::kFlexibleWidth);
  bar->setName("searchBGView");
  searchBGView_ = view()->addSubview(std::move(bar));
  const double px = 1 / kit::Screen::main().scale();
  auto line = std::make_unique<kit::View>(kit::Rect{0, kBarHeight - px, W, px});
  line->setBackgroundColor(kit::Color::fromARGB(0xFFBCBCBC));
  searchBGView_->addSubview(std::move(line));

  auto box = std::make_unique<kit::View>();
  box->setBackgroundColor(kit::Color::white());
  box->layer()->setCornerRadius(2);
  box->layer()->setBorderWidth(px);
  box->layer()->setBorderColor(kit::Color::fromARGB(0xFFCACACA));
  box->setName("searchBoxView");
  searchBoxView_ = searchBGView_->addSubview(std::move(box));
  searchIcon_ = searchBGView_->addSubview(std::make_unique<kit::ImageView>(kit::Image::named("report_search_icon")));

  auto field = std::make_unique<kit::TextField>();
  field->setTextColor(kit::Color::fromARGB(0xFF5C5C5E));
  field->setFont(kit::Font::system(16));
  field->setTextAlignment(kit::TextAlign::kLeft);
  field->setPlaceholder(kPlaceholder);
  field->setPlaceholderColor(kit::Color::fromARGB(0xFFA1A1A1));
  field->setReturnKeyType(kit::ReturnKeyType::kSearch);
  field->setEnablesReturnKeyAutomatically(true);
  field->setKeyboardAppearance(kit::KeyboardAppearance::kDark);
  field->setClearButtonMode(kit::ClearButtonMode::kWhileEditing);
  field->setName("searchTextField");
  searchTextField_ = searchBGView_->addSubview(std::move(field));
  // Safe: the field belongs to this screen's view tree.
  searchTextField_->shouldChangeCharacters = [this](kit::TextField&, kit::TextRange, const std::string& replacement) {
    if (replacement != "\n") return true;
    searchKeyPressed();
    return false;
  };
  searchTextField_->shouldReturn = [this](kit::TextField&) {
    searchKeyPressed();
    return false;
  };

  auto cancel = std::make_unique<kit::Button>();
  cancel->setTitle(kCancelTitle, kit::ControlState::kNormal);
  cancel->setTitleColor(kit::Color::fromARGB(0xFF5897D5), kit::ControlState::kNormal);
  cancel->titleLabel()->setFont(kit::Font::system(16));
  cancel->setName("cancelButton");
  cancel->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { cancelButtonClicked(); });
  cancelButton_ = searchBGView_->addSubview(std::move(cancel));
  layoutBar(isEverAnimation_);
}

void PXReportSearchViewController::layoutBar(bool opened) {
  const double W = searchBGView_->bounds().width;
  const double boxRight = opened ? W - 55 : W;
  searchBoxView_->setFrame({18, 27, boxRight - 18, 29});
  const double iconX = opened ? 28 : 83;
  searchIcon_->setFrame({iconX, 34, 14, 15});
  const double fieldX = opened ? 50 : 105;
  searchTextField_->setFrame({fieldX, 27, std::max(0.0, boxRight - fieldX), 29});
  cancelButton_->setFrame({opened ? W - 50 : W, 20, 45, 44});
}

void PXReportSearchViewController::buildNoResultView() {
  noResultView_ = this->view()->addSubview(PXReportListPager::makeNoResultView(tableView()->frame(), kNoResultText));
}

void PXReportSearchViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  shownIn_ = navigationController();
  if (shownIn_) shownIn_->setNavigationBarHidden(true);
  kit::Application::shared().setStatusBarStyle(PXSystemService::sharedInstance().isGreaterOrEqualThanIOS7()
                                                   ? kit::StatusBarStyle::kDefault
                                                   : kit::StatusBarStyle::kBlackOpaque);
}

void PXReportSearchViewController::viewDidAppear(bool animated) {
  PXBaseViewController::viewDidAppear(animated);
  // Focus needs the field on screen, which it is only now.
  if (paging().items().empty()) searchTextField_->becomeFirstResponder();
  if (isEverAnimation_) return;
  layoutBar(false);
  kit::View::animate(
      kOpeningDuration, [this] { layoutBar(true); },
      [weak = weakFactory_.weakPtr()](bool) {
        if (PXReportSearchViewController* self = weak.get()) self->isEverAnimation_ = true;
      });
}

void PXReportSearchViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  // A popped screen has left its stack already; the stack it showed in still runs the transition.
  kit::NavigationController* navigation = navigationController() ? navigationController() : shownIn_;
  if (navigation) navigation->setNavigationBarHidden(false);
  shownIn_ = nullptr;
  kit::Application::shared().setStatusBarStyle(kit::StatusBarStyle::kLightContent);
}

void PXReportSearchViewController::searchKeyPressed() {
  searchTextField_->resignFirstResponder();
  pager_.paging().clear();
  noResultView_->setHidden(true);
  getInfo(false);
}

void PXReportSearchViewController::cancelButtonClicked() {
  if (kit::NavigationController* navigation = navigationController()) navigation->popViewController(/*animated=*/false);
}

void PXReportSearchViewController::getInfo(bool paging) {
  const std::string keyword = searchTextField_->text();
  if (qk_isBlank(keyword)) return;
  PXGenericRequest::discard(std::move(request_));
  PXParams params;
  if (!pager_.paging().preparePage(paging, params)) return;
  if (!paging) showProgressHud();
  // The keyword goes as typed, blanks included.
  PXParams query{{"q", keyword}};
  for (const auto& [key, value] : params) query.set(key, value);
  request_ = PXGenericRequest::create("warrants", std::move(query), weakFactory_.weakPtr(),
                                      PXReportListPaging::pageClass());
  request_->doGet();
}

void PXReportSearchViewController::requestOnSuccess(PXGenericRequest& request, const PXResult& result) {
  if (&request != request_.get()) return;
  hideProgressHud(-1);
  const PXCriminalItemList* page = result.recordAs<PXCriminalItemList>();
  if (!page) return;
  pager_.tableHeaderView()->setHidden(false);
  pager_.didReceivePage(*page);
  if (paging().items().empty()) {
    noResultView_->setHidden(false);
    view()->bringSubviewToFront(noResultView_);
  }
}

void PXReportSearchViewController::requestOnError(PXGenericRequest& request, int /*err_no*/,
                                                  const std::string& /*msg*/) {
  if (&request != request_.get()) return;
  hideProgressHud(-1);
  pager_.didFail();
}

void PXReportSearchViewController::scrollViewDidScroll(kit::ScrollView& scrollView) {
  pager_.scrollViewDidScroll(scrollView);
  searchTextField_->resignFirstResponder();
}

void PXReportSearchViewController::scrollViewDidEndDragging(kit::ScrollView& scrollView, bool /*willDecelerate*/) {
  pager_.scrollViewDidEndDragging(scrollView);
}

int PXReportSearchViewController::numberOfRows(kit::TableView& /*tableView*/, int /*section*/) {
  return static_cast<int>(paging().items().size());
}

std::unique_ptr<kit::TableViewCell> PXReportSearchViewController::cellForRow(kit::TableView& tableView,
                                                                              kit::IndexPath indexPath) {
  return pager_.cellForRow(tableView, indexPath);
}

void PXReportSearchViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, true);
  std::shared_ptr<PXCriminalItem> item = paging().itemAt(indexPath.row);
  kit::NavigationController* navigation = navigationController();
  if (!item || !navigation) return;
  std::unique_ptr<kit::ViewController> next = PXReportScreens::forRow(std::move(item));
  if (next) navigation->pushViewController(std::move(next), /*animated=*/true);
}
