#include "travel/PXMoveDestinationPicker.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/kit/QKView.h"
#include "core/location/PXCoorUtil.h"
#include "core/model/PXUser.h"
#include "core/move/PXMoveContext.h"
#include "core/move/PXMoveContextService.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/MainQueue.h"
#include "kit/base/Time.h"
#include "kit/gui/Application.h"
#include "kit/gui/Font.h"
#include "kit/gui/Image.h"
#include "kit/gui/Label.h"
#include "kit/gui/LocationSettingsURL.h"
#include "kit/services/MapComponent.h"
#include "travel/PXEndSearchViewController.h"
#include "travel/PXHistoryLocInfoManager.h"

namespace {

constexpr double kFieldSideMargin = 10;

// The destination's pin: proposed (type 9) or confirmed (type 1).
std::shared_ptr<PXRouteAnnotation> destinationPin(const PXUserBaiduLocInfo& place, uint64_t type) {
  auto pin = std::make_shared<PXRouteAnnotation>();
  pin->type = type;
  pin->coordinate = place.coordinate();
  pin->title = place.loc_name;
  pin->subtitle = place.address;
  pin->locInfo = place;
  return pin;
}

}  // namespace

PXMoveDestinationPicker::PXMoveDestinationPicker(PXMoveDestinationPickerDelegate& delegate,
                                                 kit::ViewController& screen, PXMoveContext& context,
                                                 PXMoveTripPlaces& places)
    : delegate_(delegate), screen_(screen), context_(context), places_(places) {}

PXMoveDestinationPicker::~PXMoveDestinationPicker() = default;

// ---- Building ----

void PXMoveDestinationPicker::buildChooserView(kit::View& content, const std::string& startTitle) {
  content_ = &content;
  const kit::Rect area = content.bounds();
  auto chooser = std::make_unique<kit::View>(area);
  chooser->setName("chooserView");
  chooser->setBackgroundColor(kit::Color::clear());

  auto fieldBackground = std::make_unique<kit::ImageView>();
  fieldBackground->setFrame(kit::Rect{kFieldSideMargin, kTextFieldTop, area.width - 2 * kFieldSideMargin, 40});
  fieldBackground->setName("textFieldBGView");
  fieldBackground->setAutoresizingMask(kit::kFlexibleWidth);
  textFieldBGView_ = chooser->addSubview(std::move(fieldBackground));

  auto field = std::make_unique<kit::TextField>(kit::Rect{22, kSearchFieldTop, area.width - 44, 20});
  field->setName("searchTextField");
  field->setPlaceholder(PXEndSearchViewController::kPlaceholder);
  field->setFont(kit::Font::system(15));
  field->setAutoresizingMask(kit::kFlexibleWidth);
  searchTextField_ = chooser->addSubview(std::move(field));

  auto footer = std::make_unique<kit::View>(kit::Rect{0, area.height, area.width, kPanelHeight});
  footer->setName("chooserFooterView");
  footer->setBackgroundColor(kit::Color::white());
  auto startButton = std::make_unique<kit::Button>(kit::Rect{15, 13, area.width - 30, 44});
  startButton->setName("startMoveBtn");
  startButton->setAutoresizingMask(kit::kFlexibleWidth);
  startButton->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  startButton->setTitle(startTitle, kit::ControlState::kNormal);
  startMoveBtn_ = footer->addSubview(std::move(startButton));
  footer->setHidden(true);
  chooserFooterView_ = chooser->addSubview(std::move(footer));

  // Where the alarm button's row leaves room, above the start panel's place.
  auto waiting = std::make_unique<kit::Label>(kit::Rect{(area.width - 200) / 2, area.height - 70, 200, 36});
  waiting->setName("positionWaitingLbl");
  waiting->setText(kWaitingText);
  waiting->setFont(kit::Font::system(14));
  waiting->setTextColor(kit::Color::white());
  waiting->setTextAlignment(kit::TextAlign::kCenter);
  waiting->setBackgroundColor(kit::Color::fromWhite(0, 0.6f));
  waiting->setClipsToBounds(true);
  waiting->layer()->setCornerRadius(3);
  waiting->setAutoresizingMask(kit::kFlexibleTopMargin | kit::kFlexibleLeftMargin | kit::kFlexibleRightMargin);
  waiting->setHidden(true);
  positionWaitingLbl_ = chooser->addSubview(std::move(waiting));

  chooserView_ = content.addSubview(std::move(chooser));
}

void PXMoveDestinationPicker::buildTip() {
  auto tip = std::make_unique<kit::View>(kit::Rect{60, 100, 200, 88});
  tip->setName("tipView");
  tip->setBackgroundColor(kit::Color::clear());
  auto tipBackground = std::make_unique<kit::ImageView>();
  tipBackground->setFrame(kit::Rect{0, 0, 200, 88});
  tipBackground->setName("tipBGView");
  tipBackground->setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleHeight);
  tipBGView_ = tip->addSubview(std::move(tipBackground));
  auto tipLabel = std::make_unique<kit::Label>(kit::Rect{10, 0, 180, 88});
  tipLabel->setText(kTipText);
  tipLabel->setTextColor(kit::Color::white());
  tipLabel->setFont(kit::Font::system(15));
  tipLabel->setTextAlignment(kit::TextAlign::kCenter);
  tipLabel->setNumberOfLines(0);
  tip->addSubview(std::move(tipLabel));
  tip->setHidden(true);
  tipView_ = content_->addSubview(std::move(tip));
}

void PXMoveDestinationPicker::prepareForChoosing(const kit::Image& startBackground) {
  choosing_ = true;
  chooserView_->setHidden(true);
  searchTextField_->setClearButtonMode(kit::ClearButtonMode::kAlways);
  searchTextField_->setTextColor(kit::Color::fromARGB(0xFF999999));
  textFieldBGView_->setImage(kit::Image::named("move_textfield_bg").resizable({11, 22, 11, 22}));
  startMoveBtn_->setBackgroundImage(startBackground, kit::ControlState::kNormal);
  // Until the first fix the map shows no own pin and no start panel: say why.
  positionWaitingLbl_->setHidden(places_.start.has_value());
}

// ---- Services ----

void PXMoveDestinationPicker::initServices() {
  locationManager_ = std::make_unique<kit::LocationManager>();
  locationManager_->setDesiredAccuracy(kit::kLocationAccuracyBest);
  locationManager_->setDelegate(weakFactory_.weakPtr());
  startLocationManager();
  kit::MapComponent& component = kit::MapComponent::current();
  geocodeStartSearch_ = component.createGeoCodeSearch();
  geocodeStartSearch_->setDelegate(weakFactory_.weakPtr());
  geocodeEndSearch_ = component.createGeoCodeSearch();
  geocodeEndSearch_->setDelegate(weakFactory_.weakPtr());
}

void PXMoveDestinationPicker::startLocationManager() {
  if (!locationManager_) return;
  locationManager_->requestAlwaysAuthorization();
  locationManager_->startUpdatingLocation();
}

void PXMoveDestinationPicker::setServicesDelegate(bool attached) {
  const kit::WeakPtr<PXMoveDestinationPicker> delegate = attached ? weakFactory_.weakPtr() : nullptr;
  if (locationManager_) locationManager_->setDelegate(delegate);
  if (geocodeStartSearch_) geocodeStartSearch_->setDelegate(delegate);
  if (geocodeEndSearch_) geocodeEndSearch_->setDelegate(delegate);
}

void PXMoveDestinationPicker::didBecomeActive() {
  if (choosing_ && places_.start) startLocationManager();
}

// ---- The long-press hint ----

void PXMoveDestinationPicker::showTip() {
  kit::View* tipView = tipView_;
  tipView->setFrame({60, 100, 200, 88});
  tipView->setBackgroundColor(kit::Color::clear());
  tipBGView_->setImage(kit::Image::named("tip_bg").resizable({4, 4, 4, 4}));
  tipView->setHidden(false);
  PXLiteStorage::sharedInstance().setMap_tip_longpress(true);
  content_->bringSubviewToFront(tipView);
  auto tap = std::make_unique<kit::TapGestureRecognizer>(
      // Safe: the recognizer belongs to the screen's content view, and this part to the screen.
      [this](kit::GestureRecognizer&) { onTapViewWhenTipShow(); });
  // The tap that hides the hint still reaches the map and the buttons.
  tap->setCancelsTouchesInView(false);
  tipTap_ = content_->addGestureRecognizer(std::move(tap));
}

void PXMoveDestinationPicker::onTapViewWhenTipShow() {
  tipView_->setHidden(true);
  if (!tipTap_) return;
  // The recognizer is running this call: remove it once the tap is over.
  kit::MainQueue::post([weak = weakFactory_.weakPtr()] {
    if (!weak || !weak->tipTap_) return;
    weak->content_->removeGestureRecognizer(weak->tipTap_);
    weak->tipTap_ = nullptr;
  });
}

// The hint tells how to choose a destination; once one is chosen it has done its work.
void PXMoveDestinationPicker::hideTipOnceChosen() {
  if (!tipView_->isHidden()) onTapViewWhenTipShow();
}

// ---- Own position ----

void PXMoveDestinationPicker::locationManagerDidUpdateLocations(kit::LocationManager& manager,
                                                                const std::vector<kit::Location>& locations) {
  manager.stopUpdatingLocation();
  const double now = kit::Time::now().secondsSince1970();
  if (locations.empty() || now - lastUploadTime_ < kFixInterval) return;
  lastUploadTime_ = now;
  const kit::Location& fix = locations.back();
  context_.setLocation(fix);
  const kit::LocationCoordinate2D bd = PXCoorUtil::wgs2bd(fix.coordinate);
  PXMoveContextService::sharedInstance().moveContextUpdate(false);

  if (choosing_) {
    positionWaitingLbl_->setHidden(true);
    PXUserBaiduLocInfo position = PXUserBaiduLocInfo::create(bd);
    position.alt = static_cast<int32_t>(fix.altitude);
    position.degree = static_cast<int32_t>(std::max(fix.horizontalAccuracy, fix.verticalAccuracy));
    position.loc_name = kMapPointName;
    places_.start = position;
    reverseGeocode(*geocodeStartSearch_, position);
  }
  updateOwnPin(bd);
}

void PXMoveDestinationPicker::reverseGeocode(kit::MapGeoCodeSearch& searcher, const PXUserBaiduLocInfo& info) {
  if (!reverseGeoCodeOption_) reverseGeoCodeOption_.emplace();
  reverseGeoCodeOption_->reverseGeoPoint = info.coordinate();
  if (searcher.reverseGeoCode(*reverseGeoCodeOption_)) return;
  if (&searcher == geocodeStartSearch_.get()) {
    _chooseDidComplete();
  } else {
    chooseWillComplete(places_.end, places_.start);
  }
}

void PXMoveDestinationPicker::updateOwnPin(kit::LocationCoordinate2D coordinate) {
  kit::MapView* map = mapView_;
  if (locationAnnotation_) map->removeAnnotation(locationAnnotation_);
  auto pin = std::make_shared<PXRouteAnnotation>();
  pin->type = PXUser::isMan() ? 11 : 12;
  pin->coordinate = coordinate;
  pin->text = PXUser::shortUserName();
  if (places_.start) pin->locInfo = *places_.start;
  locationAnnotation_ = pin;
  map->addAnnotation(pin);
  map->setCenterCoordinate(coordinate, true);
}

void PXMoveDestinationPicker::locationManagerDidFailWithError(kit::LocationManager& /*manager*/,
                                                              kit::LocationError /*error*/) {
  if (!choosing_) return;
  if (places_.start) {
    reverseGeocode(*geocodeStartSearch_, *places_.start);
    return;
  }
  // The alert says why no position comes; the notice would wait in vain.
  positionWaitingLbl_->setHidden(true);
  if (locationPermissionAlertView_) return;  // one question at a time
  // "设置" is offered only where the desktop has location settings to open; elsewhere "确定" alone.
  locationSettingsOffered_ = kit::Application::shared().canOpenURL(kit::kOpenLocationSettingsURLString);
  locationPermissionAlertView_ = PXMaskAlertView::show(
      locationSettingsOffered_
          ? std::make_unique<PXMaskAlertView>("", "", kLocationOffText, weakFactory_.weakPtr(), kSettingsButton,
                                              std::vector<std::string>{kOkButton})
          : std::make_unique<PXMaskAlertView>("", "", kLocationOffText, weakFactory_.weakPtr(), kOkButton,
                                              std::vector<std::string>{}));
  delegate_.destinationPickerCannotLocate();
}

void PXMoveDestinationPicker::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) {
  if (&alert != locationPermissionAlertView_.get()) return;
  locationPermissionAlertView_ = nullptr;
  if (index == 0 && locationSettingsOffered_) {
    kit::Application::shared().openURL(kit::kOpenLocationSettingsURLString);
  }
}

// ---- Reverse geocoding ----

void PXMoveDestinationPicker::onGetReverseGeoCodeResult(kit::MapGeoCodeSearch& searcher,
                                                        const kit::MapReverseGeoCodeResult& result, int errorCode) {
  std::optional<PXUserBaiduLocInfo>& start = places_.start;
  std::optional<PXUserBaiduLocInfo>& end = places_.end;
  const bool fromStart = &searcher == geocodeStartSearch_.get();
  const bool fromEnd = &searcher == geocodeEndSearch_.get();
  if (errorCode == kit::kMapSearchNoError && fromStart) {
    PXLiteStorage& store = PXLiteStorage::sharedInstance();
    store.setCity_name(result.addressDetail.city);
    store.setLat(result.location.latitude);
    store.setLng(result.location.longitude);
    if (start) fillLocInfo(*start, result);
  } else if (errorCode == kit::kMapSearchNoError && fromEnd && end &&
             std::abs(result.location.latitude - end->lat) <= 0.00001 &&
             std::abs(result.location.longitude - end->lng) <= 0.00001) {
    if (end->loc_name == kMapPointName) chooseWillComplete(end, start);
    fillLocInfo(*end, result);
    searchTextField_->setText(end->loc_name);
  }
  if (fromStart || fromEnd) _chooseDidComplete();
}

void PXMoveDestinationPicker::fillLocInfo(PXUserBaiduLocInfo& info, const kit::MapReverseGeoCodeResult& result) {
  const kit::MapPoiInfo* nearest = nullptr;
  double nearestDistance = std::numeric_limits<double>::infinity();
  for (const kit::MapPoiInfo& poi : result.poiList) {
    const double distance = kit::MapComponent::metersBetween(info.coordinate(), poi.pt);
    if (distance < nearestDistance) {
      nearest = &poi;
      nearestDistance = distance;
    }
  }
  if (nearest && nearestDistance < kPoiDistance) {
    info.loc_name = nearest->name;
    info.city_name = nearest->city;
    info.address = nearest->address;
    return;
  }
  const kit::MapAddressComponent& address = result.addressDetail;
  info.loc_name = address.district + address.streetName + address.streetNumber;
  info.city_name = address.city;
  info.address = info.loc_name;
}

// ---- Destination ----

bool PXMoveDestinationPicker::textFieldShouldBeginEditing(kit::TextField& field) {
  if (&field != searchTextField_) return false;
  auto search = kit::ViewController::create<PXEndSearchViewController>();
  search->delegate = weakFactory_.weakPtr();
  search->text = field.text();
  screen_.presentViewController(std::move(search), false);
  return false;
}

bool PXMoveDestinationPicker::textFieldShouldClear(kit::TextField& field) {
  if (&field != searchTextField_) return true;
  searchTextField_->setText("");
  removeEndAnnotation();
  places_.end.reset();
  chooseWillComplete(places_.end, places_.start);
  return false;
}

void PXMoveDestinationPicker::removeEndAnnotation() {
  if (places_.endAnnotation) mapView_->removeAnnotation(places_.endAnnotation);
  places_.endAnnotation.reset();
}

void PXMoveDestinationPicker::pickLocation(const PXUserBaiduLocInfo& place) {
  choosedLocInfo_ = place;
  // Safe: the timer belongs to this part, which belongs to the screen.
  pickTimer_.start(kit::seconds(kPickDelay), [this] { realPickLocation(); });
}

void PXMoveDestinationPicker::realPickLocation() {
  if (!choosedLocInfo_) return;
  const PXUserBaiduLocInfo place = *choosedLocInfo_;
  displayEndLocInMap(place);
  searchTextField_->setText(place.loc_name);
  delegate_.destinationPickerDidChooseDestination();
  choosedLocInfo_.reset();
}

void PXMoveDestinationPicker::displayEndLocInMap(const PXUserBaiduLocInfo& place) {
  hideTipOnceChosen();
  places_.end = place;
  removeEndAnnotation();
  places_.endAnnotation = destinationPin(place, 1);
  mapView_->addAnnotation(places_.endAnnotation);
  chooseWillComplete(places_.end, places_.start);
}

void PXMoveDestinationPicker::onLongClick(kit::LocationCoordinate2D coordinate) {
  if (!choosing_) return;
  PXUserBaiduLocInfo place = PXUserBaiduLocInfo::create(coordinate);
  place.loc_name = kMapPointName;
  place.city_name = PXLiteStorage::sharedInstance().city_name().value_or("");
  displayEndChooseLocInMap(place);
}

void PXMoveDestinationPicker::onClickedMapPoi(const std::string& name, kit::LocationCoordinate2D coordinate) {
  if (!choosing_) return;
  PXUserBaiduLocInfo place = PXUserBaiduLocInfo::create(coordinate);
  place.loc_name = name;
  place.city_name = PXLiteStorage::sharedInstance().city_name().value_or("");
  widenMapForPoi(coordinate);
  displayEndChooseLocInMap(place);
}

void PXMoveDestinationPicker::widenMapForPoi(kit::LocationCoordinate2D coordinate) {
  kit::MapView* map = mapView_;
  const double width = map->bounds().width;
  const kit::CoordinateRegion region = map->region();
  if (width <= 0 || region.span.longitudeDelta <= 0) return;
  const double offset =
      width * std::abs(coordinate.longitude - map->centerCoordinate().longitude) / region.span.longitudeDelta;
  // A pin this close to the edge would be cut off.
  if (offset + 35 < width / 2) return;
  map->zoomOut();
  kit::CoordinateRegion wider = map->region();
  wider.span.longitudeDelta *= (width + 70) / width;
  map->setRegion(wider, false);
}

void PXMoveDestinationPicker::displayEndChooseLocInMap(const PXUserBaiduLocInfo& place) {
  hideTipOnceChosen();
  removeEndAnnotation();
  places_.endAnnotation = destinationPin(place, 9);
  places_.end.reset();
  searchTextField_->setText(place.loc_name);
  mapView_->addAnnotation(places_.endAnnotation);
  chooseWillComplete(places_.end, places_.start);
}

void PXMoveDestinationPicker::didSelectAnnotationView(kit::AnnotationView* view) {
  if (!choosing_ || !view) return;
  auto pin = std::dynamic_pointer_cast<PXRouteAnnotation>(view->annotation());
  if (pin && pin->type == 9) setEndLoc(pin);
}

void PXMoveDestinationPicker::setEndLoc(const std::shared_ptr<PXRouteAnnotation>& annotation) {
  std::optional<PXUserBaiduLocInfo>& end = places_.end;
  kit::MapView* map = mapView_;
  map->removeAnnotation(annotation);
  annotation->type = 1;
  end = annotation->locInfo;
  map->addAnnotation(annotation);
  if (end->loc_name == kMapPointName) {
    reverseGeocode(*geocodeEndSearch_, *end);
  } else {
    chooseWillComplete(end, places_.start);
  }
  delegate_.destinationPickerDidChooseDestination();
}

// ---- Chooser panel ----

void PXMoveDestinationPicker::chooseWillComplete(const std::optional<PXUserBaiduLocInfo>& destination,
                                                 const std::optional<PXUserBaiduLocInfo>& startPosition) {
  kit::View* footer = chooserFooterView_;
  if (destination && startPosition) {
    footer->setHidden(false);
    QKView::setTop(*footer, contentHeight());
    // Safe: the animation changes only views of the screen, which owns this part.
    kit::View::animate(kPanelSlide, [this] { showChooserFooterView(); });
  } else {
    kit::View::animate(
        kPanelSlide, [this] { hideChooserFooterView(); },
        [weak = weakFactory_.weakPtr()](bool) {
          if (weak) weak->chooserFooterView_->setHidden(true);
        });
  }
}

void PXMoveDestinationPicker::showChooserFooterView() {
  const double top = contentHeight() - kPanelHeight;
  QKView::setTop(*chooserFooterView_, top);
  delegate_.destinationPickerPanelDidMove(top);
}

void PXMoveDestinationPicker::hideChooserFooterView() {
  const double top = contentHeight();
  QKView::setTop(*chooserFooterView_, top);
  delegate_.destinationPickerPanelDidMove(top);
}

// ---- Hand-over ----

void PXMoveDestinationPicker::_chooseDidComplete() {
  if (!places_.start || !places_.end || !fireStarted_) return;
  PXHistoryLocInfoManager::sharedInstance().saveHistoryLocInfo(*places_.end);
  delegate_.destinationPickerDidComplete(*places_.end, *places_.start);
}

bool PXMoveDestinationPicker::completeChoose() {
  if (!places_.end) return false;
  fireStarted_ = true;
  lastUploadTime_ = 0;
  startLocationManager();
  return true;
}
