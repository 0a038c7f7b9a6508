#include "movecar/PXSelectAddressViewController.h"

#include "core/move/PXMoveContext.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/gui/Window.h"
#include "kit/services/LocationManager.h"
#include "kit/services/MapComponent.h"
#include "movecar/PXSelectAddressTableCell.h"
#include "ui/alerts/PXMaskAlertView.h"

namespace {

constexpr double kSearchBarHeight = 44;

PXUserBaiduLocInfo placeOf(const kit::MapPoiInfo& poi) {
  PXUserBaiduLocInfo place;
  place.loc_name = poi.name;
  place.address = poi.address;
  place.setCoordinate(poi.pt);
  place.city_name = poi.city;
  return place;
}

std::vector<PXUserBaiduLocInfo> placesOf(const std::vector<kit::MapPoiInfo>& pois) {
  std::vector<PXUserBaiduLocInfo> places;
  places.reserve(pois.size());
  for (const kit::MapPoiInfo& poi : pois) places.push_back(placeOf(poi));
  return places;
}

bool locationAllowed() {
  // Restricted and not yet determined count as allowed: only a refusal stops the picker.
  return kit::LocationManager::locationServicesEnabled() &&
         kit::LocationManager::authorizationStatus() != kit::AuthorizationStatus::kDenied;
}

}  // namespace

PXSelectAddressViewController::PXSelectAddressViewController()
    : geoSearch_(kit::MapComponent::current().createGeoCodeSearch()) {
  geoSearch_->setDelegate(weakFactory_.weakPtr());
}

PXSelectAddressViewController::~PXSelectAddressViewController() {
  // The base tears the view down after this class is gone: the field must not call back then.
  if (searchTextField_) searchTextField_->clearCallbacks();
}

void PXSelectAddressViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle, isFromDismiss_ ? BarLeft::kClose : BarLeft::kBack);
  baseView()->setBackgroundColor(kit::Color::fromARGB(0xFFF8F8F8));
  buildSearchBox();
  buildTable();

  if (!locationAllowed()) {
    PXMaskAlertView::showWithTitle("", kLocationOffText, kAlertButton);
    return;
  }
  doSearchNearby();
}

void PXSelectAddressViewController::buildSearchBox() {
  const double width = kit::Screen::main().bounds().width;
  const double pixel = 1 / kit::Screen::main().scale();
  auto box = std::make_unique<kit::View>(kit::Rect{15, 8, width - 30, 28});
  box->setBackgroundColor(kit::Color::white());
  box->layer()->setBorderWidth(pixel);
  box->layer()->setBorderColor(kit::Color::fromARGB(0xFFCACACA));
  box->layer()->setCornerRadius(2);
  auto icon = std::make_unique<kit::ImageView>(kit::Image::named("report_search_icon"));
  icon->setFrame({8, 6, 14, 15});
  box->addSubview(std::move(icon));

  auto field = std::make_unique<kit::TextField>(kit::Rect{30, 0, width - 70, 28});
  field->setAutoresizingMask(kit::kFlexibleWidth);
  field->setTextColor(kit::Color::fromARGB(0xFF5C5C5E));
  field->setFont(kit::Font::system(16));
  field->setTextAlignment(kit::TextAlign::kLeft);
  field->setContentVerticalAlignment(kit::ContentVerticalAlignment::kCenter);
  field->setReturnKeyType(kit::ReturnKeyType::kSearch);
  field->setKeyboardAppearance(kit::KeyboardAppearance::kDark);
  field->setClearButtonMode(kit::ClearButtonMode::kWhileEditing);
  field->setEnablesReturnKeyAutomatically(true);
  field->setPlaceholder(kPlaceholder);
  field->setPlaceholderColor(kit::Color::fromARGB(0xFFA1A1A1));
  // Safe: the field belongs to this screen's view tree.
  field->didBeginEditing = [this](kit::TextField& editing) {
    if (kit::Window* window = editing.window(); window && !window->isKeyWindow()) window->makeKeyAndVisible();
    textChangeObservation_ = kit::NotificationCenter::defaultCenter().addObserver(
        kit::TextField::kTextDidChangeNotification, [this](const kit::Notification& notification) {
          if (searchTextField_ && notification.object == searchTextField_->notificationObject()) textDidChange();
        });
  };
  field->didEndEditing = [this](kit::TextField&) { textChangeObservation_.reset(); };
  searchTextField_ = box->addSubview(std::move(field));
  baseView()->addSubview(std::move(box));

  auto line = std::make_unique<kit::View>(kit::Rect{0, kSearchBarHeight - pixel, width, pixel});
  line->setBackgroundColor(kit::Color::fromARGB(0xFFD1D1D1));
  baseView()->addSubview(std::move(line));
}

void PXSelectAddressViewController::buildTable() {
  const double width = kit::Screen::main().bounds().width;
  auto table = std::make_unique<kit::TableView>(
      kit::Rect{0, kSearchBarHeight, width, baseView()->bounds().height - kSearchBarHeight});
  table->setBackgroundColor(kit::Color::clear());
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setRowHeight(PXSelectAddressTableCell::kHeight);
  table->setDataSource(this);
  table->setTableDelegate(this);
  tableView_ = baseView()->addSubview(std::move(table));
}

void PXSelectAddressViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  onScreen_ = true;
  if (searchPoint_) searchPoint_->setDelegate(weakFactory_.weakPtr());
}

void PXSelectAddressViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  onScreen_ = false;
  if (searchPoint_) searchPoint_->setDelegate(nullptr);
}

void PXSelectAddressViewController::leftBarButtonItemPressed(kit::Control& /*sender*/) {
  dismissViewController(true);
}

void PXSelectAddressViewController::doSearchNearby() {
  // Without a device fix there is nothing to search around: (0, 0) would
  // answer the places of an empty stretch of ocean.
  const std::optional<kit::Location>& fix = PXMoveContext::sharedInstance().location();
  if (!fix) {
    PXMaskAlertView::showWithTitle("", kNoPositionText, kAlertButton);
    return;
  }
  showProgressHud();
  kit::MapComponent& map = kit::MapComponent::current();
  const std::optional<kit::LocationCoordinate2D> point = kit::MapComponent::decodeCoordinate(
      map.convertCoordinate(fix->coordinate, kit::kMapCoordinateTypeDeviceFix));
  nearbyPending_ = true;
  if (!point || !geoSearch_->reverseGeoCode({*point})) didGetNearby(nullptr, kNotStartedCode);
}

void PXSelectAddressViewController::doSearch(const std::string& keyword, std::optional<std::string> city) {
  if (keyword.empty()) {
    // An answer still on its way belongs to a keyword no longer asked for.
    if (searchPoint_) {
      searchPoint_.reset();
      if (!nearbyPending_) hideProgressHud(-1);
    }
    searchResultArray_ = nearbyResultArray_;
    if (tableView_) tableView_->reloadData();
    return;
  }
  if (!city) city = PXLiteStorage::sharedInstance().city_name();
  showProgressHud();
  // Replacing the search object drops the answer of the one before.
  searchPoint_ = kit::MapComponent::current().createPoiSearch();
  if (onScreen_) searchPoint_->setDelegate(weakFactory_.weakPtr());
  if (!searchPoint_->poiSearchInCity({0, kPageCapacity, std::move(city), keyword})) {
    searchPoint_.reset();
    didGetKeywordResult(nullptr, kNotStartedCode);
  }
}

void PXSelectAddressViewController::textDidChange() { doSearch(searchTextField_->text()); }

void PXSelectAddressViewController::onGetReverseGeoCodeResult(kit::MapGeoCodeSearch& /*searcher*/,
                                                              const kit::MapReverseGeoCodeResult& result,
                                                              int errorCode) {
  didGetNearby(&result.poiList, errorCode);
}

void PXSelectAddressViewController::onGetPoiResult(kit::MapPoiSearch& searcher, const kit::MapPoiResult& result,
                                                   int errorCode) {
  if (&searcher != searchPoint_.get()) return;
  didGetKeywordResult(&result.poiInfoList, errorCode);
}

void PXSelectAddressViewController::didGetNearby(const std::vector<kit::MapPoiInfo>* places, int errorCode) {
  nearbyPending_ = false;
  hideProgressHud(-1);
  if (errorCode != kit::kMapSearchNoError || !places) return;
  nearbyResultArray_ = placesOf(*places);
  // A keyword the user is searching keeps its own list.
  if (searchTextField_ && !searchTextField_->text().empty()) return;
  searchResultArray_ = nearbyResultArray_;
  if (tableView_) tableView_->reloadData();
}

void PXSelectAddressViewController::didGetKeywordResult(const std::vector<kit::MapPoiInfo>* places, int errorCode) {
  hideProgressHud(-1);
  // Only the first page is asked for: no more than a page's places are shown.
  searchResultArray_ = errorCode == kit::kMapSearchNoError && places ? placesOf(*places) : std::vector<PXUserBaiduLocInfo>{};
  if (searchResultArray_.size() > static_cast<size_t>(kPageCapacity)) searchResultArray_.resize(kPageCapacity);
  if (tableView_) tableView_->reloadData();
}

int PXSelectAddressViewController::numberOfRows(kit::TableView& /*tableView*/, int /*section*/) {
  return static_cast<int>(searchResultArray_.size());
}

std::unique_ptr<kit::TableViewCell> PXSelectAddressViewController::cellForRow(kit::TableView& tableView,
                                                                             kit::IndexPath indexPath) {
  std::unique_ptr<kit::TableViewCell> reused = tableView.dequeueReusableCell(PXSelectAddressTableCell::kIdentifier);
  std::unique_ptr<PXSelectAddressTableCell> cell(dynamic_cast<PXSelectAddressTableCell*>(reused.release()));
  if (!cell) cell = std::make_unique<PXSelectAddressTableCell>();
  if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < searchResultArray_.size()) {
    cell->setData(&searchResultArray_[indexPath.row]);
  }
  return cell;
}

void PXSelectAddressViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  PXSelectAddressDelegate* receiver = delegate.get();
  if (!receiver) return;
  const bool inRange = indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < searchResultArray_.size();
  receiver->didSelectAddress(inRange ? &searchResultArray_[indexPath.row] : nullptr);
  close();
}

void PXSelectAddressViewController::close() {
  if (isFromDismiss_) {
    dismissViewController(true);
  } else if (kit::NavigationController* navigation = navigationController()) {
    navigation->popViewController(true);
  }
}
