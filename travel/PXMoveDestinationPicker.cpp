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
#include "kit/gui/LocationSettingsURL.h"
#include "kit/gui/Image.h"
#include "kit/services/MapComponent.h"
#include "travel/PXEndSearchViewController.h"
#include "travel/PXHistoryLocInfoManager.h"
#include "travel/PXMoveBaseViewController.h"
#include "travel/PXMoveTrackMap.h"
#include "travel/PXMoveTripRunner.h"

namespace {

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

PXMoveDestinationPicker::PXMoveDestinationPicker(PXMoveBaseViewController& screen) : screen_(screen) {}

PXMoveDestinationPicker::~PXMoveDestinationPicker() = default;

// ---- Services ----

void PXMoveDestinationPicker::initServices() {
  locationManager_ = std::make_unique<kit::LocationManager>();
  locationManager_->setDesiredAccuracy(kit::kLocationAccuracyBest);
  locationManager_->setDelegate(screen_.weakPtr());
  startLocationManager();
  kit::MapComponent& component = kit::MapComponent::current();
  geocodeStartSearch_ = component.createGeoCodeSearch();
  geocodeStartSearch_->setDelegate(screen_.weakPtr());
  geocodeEndSearch_ = component.createGeoCodeSearch();
  geocodeEndSearch_->setDelegate(screen_.weakPtr());
  routeSearch_ = component.createRouteSearch();
  routeSearch_->setDelegate(screen_.weakPtr());
}

void PXMoveDestinationPicker::startLocationManager() {
  if (!locationManager_) return;
  locationManager_->requestAlwaysAuthorization();
  locationManager_->startUpdatingLocation();
}

void PXMoveDestinationPicker::setServicesDelegate(bool attached) {
  const kit::WeakPtr<PXMoveBaseViewController> delegate = attached ? screen_.weakPtr() : nullptr;
  if (locationManager_) locationManager_->setDelegate(delegate);
  if (geocodeStartSearch_) geocodeStartSearch_->setDelegate(delegate);
  if (geocodeEndSearch_) geocodeEndSearch_->setDelegate(delegate);
  if (routeSearch_) routeSearch_->setDelegate(delegate);
}

void PXMoveDestinationPicker::didBecomeActive() {
  if (screen_.currentStatus_ == PXMoveBaseViewController::kStatusChoosing && screen_.start_) startLocationManager();
}

// ---- The long-press hint ----

void PXMoveDestinationPicker::showTip() {
  kit::View* tipView = screen_.tipView();
  tipView->setFrame({60, 100, 200, 88});
  tipView->setBackgroundColor(kit::Color::clear());
  screen_.tipBGView()->setImage(kit::Image::named("tip_bg").resizable({4, 4, 4, 4}));
  tipView->setHidden(false);
  PXLiteStorage::sharedInstance().setMap_tip_longpress(true);
  screen_.baseView()->bringSubviewToFront(tipView);
  auto tap = std::make_unique<kit::TapGestureRecognizer>(
      // Safe: the recognizer belongs to the screen's content view, and this part to the screen.
      [this](kit::GestureRecognizer&) { onTapViewWhenTipShow(); });
  // The tap that hides the hint still reaches the map and the buttons.
  tap->setCancelsTouchesInView(false);
  tipTap_ = screen_.baseView()->addGestureRecognizer(std::move(tap));
}

void PXMoveDestinationPicker::onTapViewWhenTipShow() {
  screen_.tipView()->setHidden(true);
  if (!tipTap_) return;
  // The recognizer is running this call: remove it once the tap is over.
  kit::MainQueue::post([weak = weakFactory_.weakPtr()] {
    if (!weak || !weak->tipTap_) return;
    weak->screen_.baseView()->removeGestureRecognizer(weak->tipTap_);
    weak->tipTap_ = nullptr;
  });
}

// The hint tells how to choose a destination; once one is chosen it has done its work.
void PXMoveDestinationPicker::hideTipOnceChosen() {
  if (!screen_.tipView()->isHidden()) onTapViewWhenTipShow();
}

// ---- Own position ----

void PXMoveDestinationPicker::didUpdateLocations(kit::LocationManager& manager,
                                                 const std::vector<kit::Location>& locations) {
  manager.stopUpdatingLocation();
  const double now = kit::Time::now().secondsSince1970();
  if (locations.empty() || now - lastUploadTime_ < kFixInterval) return;
  lastUploadTime_ = now;
  const kit::Location& fix = locations.back();
  screen_.moveContext_.setLocation(fix);
  const kit::LocationCoordinate2D bd = PXCoorUtil::wgs2bd(fix.coordinate);
  PXMoveContextService::sharedInstance().moveContextUpdate(false);

  if (screen_.currentStatus_ == PXMoveBaseViewController::kStatusChoosing) {
    PXUserBaiduLocInfo position = PXUserBaiduLocInfo::create(bd);
    position.alt = static_cast<int32_t>(fix.altitude);
    position.degree = static_cast<int32_t>(std::max(fix.horizontalAccuracy, fix.verticalAccuracy));
    position.loc_name = PXMoveBaseViewController::kMapPointName;
    screen_.start_ = position;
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
    chooseWillComplete(screen_.end_, screen_.start_);
  }
}

void PXMoveDestinationPicker::updateOwnPin(kit::LocationCoordinate2D coordinate) {
  kit::MapView* map = screen_.mapView();
  if (locationAnnotation_) map->removeAnnotation(locationAnnotation_);
  auto pin = std::make_shared<PXRouteAnnotation>();
  pin->type = PXUser::isMan() ? 11 : 12;
  pin->coordinate = coordinate;
  pin->text = PXUser::shortUserName();
  if (screen_.start_) pin->locInfo = *screen_.start_;
  locationAnnotation_ = pin;
  map->addAnnotation(pin);
  map->setCenterCoordinate(coordinate, true);
}

void PXMoveDestinationPicker::didFailWithError() {
  if (screen_.currentStatus_ != PXMoveBaseViewController::kStatusChoosing) return;
  if (screen_.start_) {
    reverseGeocode(*geocodeStartSearch_, *screen_.start_);
    return;
  }
  if (locationPermissionAlertView_) return;  // one question at a time
  // "设置" is offered only where the desktop has location settings to open; elsewhere "确定" alone.
  locationSettingsOffered_ = kit::Application::shared().canOpenURL(kit::kOpenLocationSettingsURLString);
  locationPermissionAlertView_ = PXMaskAlertView::show(
      locationSettingsOffered_
          ? std::make_unique<PXMaskAlertView>("", "", PXMoveBaseViewController::kLocationOffText, screen_.weakPtr(),
                                              PXMoveBaseViewController::kSettingsButton,
                                              std::vector<std::string>{PXMoveBaseViewController::kOkButton})
          : std::make_unique<PXMaskAlertView>("", "", PXMoveBaseViewController::kLocationOffText, screen_.weakPtr(),
                                              PXMoveBaseViewController::kOkButton, std::vector<std::string>{}));
  // Without a position a pressed start can never go on: it ends as failed.
  if (screen_.tripRunner().isStartPending()) screen_.moveStartFailed();
}

bool PXMoveDestinationPicker::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) {
  if (&alert != locationPermissionAlertView_.get()) return false;
  locationPermissionAlertView_ = nullptr;
  if (index == 0 && locationSettingsOffered_) {
    kit::Application::shared().openURL(kit::kOpenLocationSettingsURLString);
  }
  return true;
}

// ---- Reverse geocoding ----

void PXMoveDestinationPicker::onGetReverseGeoCodeResult(kit::MapGeoCodeSearch& searcher,
                                                        const kit::MapReverseGeoCodeResult& result, int errorCode) {
  std::optional<PXUserBaiduLocInfo>& start = screen_.start_;
  std::optional<PXUserBaiduLocInfo>& end = screen_.end_;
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
    if (end->loc_name == PXMoveBaseViewController::kMapPointName) chooseWillComplete(end, start);
    fillLocInfo(*end, result);
    screen_.searchTextField()->setText(end->loc_name);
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
  if (&field != screen_.searchTextField()) return false;
  auto search = kit::ViewController::create<PXEndSearchViewController>();
  search->delegate = screen_.weakPtr();
  search->text = field.text();
  screen_.presentViewController(std::move(search), false);
  return false;
}

bool PXMoveDestinationPicker::textFieldShouldClear(kit::TextField& field) {
  if (&field != screen_.searchTextField()) return true;
  screen_.searchTextField()->setText("");
  removeEndAnnotation();
  screen_.end_.reset();
  chooseWillComplete(screen_.end_, screen_.start_);
  return false;
}

void PXMoveDestinationPicker::removeEndAnnotation() {
  if (screen_.endAnnotation_) screen_.mapView()->removeAnnotation(screen_.endAnnotation_);
  screen_.endAnnotation_.reset();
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
  screen_.searchTextField()->setText(place.loc_name);
  PXMoveTrackMap::adjustSizeAndCenter(*screen_.mapView(), screen_.start_, place);
  choosedLocInfo_.reset();
}

void PXMoveDestinationPicker::displayEndLocInMap(const PXUserBaiduLocInfo& place) {
  hideTipOnceChosen();
  screen_.end_ = place;
  removeEndAnnotation();
  screen_.endAnnotation_ = destinationPin(place, 1);
  screen_.mapView()->addAnnotation(screen_.endAnnotation_);
  chooseWillComplete(screen_.end_, screen_.start_);
}

void PXMoveDestinationPicker::onLongClick(kit::LocationCoordinate2D coordinate) {
  if (screen_.currentStatus_ != PXMoveBaseViewController::kStatusChoosing) return;
  PXUserBaiduLocInfo place = PXUserBaiduLocInfo::create(coordinate);
  place.loc_name = PXMoveBaseViewController::kMapPointName;
  place.city_name = PXLiteStorage::sharedInstance().city_name().value_or("");
  displayEndChooseLocInMap(place);
}

void PXMoveDestinationPicker::onClickedMapPoi(const std::string& name, kit::LocationCoordinate2D coordinate) {
  if (screen_.currentStatus_ != PXMoveBaseViewController::kStatusChoosing) return;
  PXUserBaiduLocInfo place = PXUserBaiduLocInfo::create(coordinate);
  place.loc_name = name;
  place.city_name = PXLiteStorage::sharedInstance().city_name().value_or("");
  widenMapForPoi(coordinate);
  displayEndChooseLocInMap(place);
}

void PXMoveDestinationPicker::widenMapForPoi(kit::LocationCoordinate2D coordinate) {
  kit::MapView* map = screen_.mapView();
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
  screen_.endAnnotation_ = destinationPin(place, 9);
  screen_.end_.reset();
  screen_.searchTextField()->setText(place.loc_name);
  screen_.mapView()->addAnnotation(screen_.endAnnotation_);
  chooseWillComplete(screen_.end_, screen_.start_);
}

void PXMoveDestinationPicker::didSelectAnnotationView(kit::AnnotationView* view) {
  if (screen_.currentStatus_ != PXMoveBaseViewController::kStatusChoosing || !view) return;
  auto pin = std::dynamic_pointer_cast<PXRouteAnnotation>(view->annotation());
  if (pin && pin->type == 9) setEndLoc(pin);
}

void PXMoveDestinationPicker::setEndLoc(const std::shared_ptr<PXRouteAnnotation>& annotation) {
  std::optional<PXUserBaiduLocInfo>& end = screen_.end_;
  kit::MapView* map = screen_.mapView();
  map->removeAnnotation(annotation);
  annotation->type = 1;
  end = annotation->locInfo;
  map->addAnnotation(annotation);
  if (end->loc_name == PXMoveBaseViewController::kMapPointName) {
    reverseGeocode(*geocodeEndSearch_, *end);
  } else {
    chooseWillComplete(end, screen_.start_);
  }
  PXMoveTrackMap::adjustSizeAndCenter(*map, screen_.start_, *end);
}

// ---- Chooser panel ----

void PXMoveDestinationPicker::chooseWillComplete(const std::optional<PXUserBaiduLocInfo>& destination,
                                                 const std::optional<PXUserBaiduLocInfo>& startPosition) {
  kit::View* footer = screen_.chooserFooterView();
  if (destination && startPosition) {
    footer->setHidden(false);
    QKView::setTop(*footer, screen_.contentHeight());
    // Safe: the animation changes only views of the screen, which owns this part.
    kit::View::animate(PXMoveBaseViewController::kPanelSlide, [this] { showChooserFooterView(); });
  } else {
    kit::View::animate(
        PXMoveBaseViewController::kPanelSlide, [this] { hideChooserFooterView(); },
        [weak = weakFactory_.weakPtr()](bool) {
          if (weak) weak->screen_.chooserFooterView()->setHidden(true);
        });
  }
}

void PXMoveDestinationPicker::showChooserFooterView() {
  const double h = screen_.contentHeight();
  QKView::setTop(*screen_.chooserFooterView(), h - PXMoveBaseViewController::kPanelHeight);
  screen_.placeSideButtons(h - PXMoveBaseViewController::kPanelHeight);
}

void PXMoveDestinationPicker::hideChooserFooterView() {
  const double h = screen_.contentHeight();
  QKView::setTop(*screen_.chooserFooterView(), h);
  screen_.placeSideButtons(h);
}

// ---- Hand-over ----

void PXMoveDestinationPicker::_chooseDidComplete() {
  if (!screen_.start_ || !screen_.end_ || !fireStarted_) return;
  PXHistoryLocInfoManager::sharedInstance().saveHistoryLocInfo(*screen_.end_);
  screen_.chooseDidComplete(*screen_.end_, *screen_.start_);
}

bool PXMoveDestinationPicker::completeChoose() {
  if (!screen_.end_) return false;
  fireStarted_ = true;
  lastUploadTime_ = 0;
  startLocationManager();
  return true;
}
