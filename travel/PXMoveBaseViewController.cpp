#include "travel/PXMoveBaseViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "core/PXNotification.h"
#include "core/kit/PXImageResizing.h"
#include "core/location/PXCoorUtil.h"
#include "core/location/PXLocationService.h"
#include "core/location/PXMapPlaces.h"
#include "core/location/PXUserLocInfo.h"
#include "core/model/PXUser.h"
#include "core/move/PXMoveContext.h"
#include "core/move/PXMoveContextService.h"
#include "core/move/PXMoveRescheduleService.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/base/MainQueue.h"
#include "kit/base/Time.h"
#include "kit/gui/Font.h"
#include "kit/gui/Image.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/services/MapComponent.h"
#include "kit/services/OfflineMapComponent.h"
#include "kit/services/PushService.h"
#include "core/launch/PXScreenRegistry.h"
#include "kit/services/AudioService.h"
#include "travel/PXDelayAnimation.h"
#include "travel/PXHistoryLocInfoManager.h"
#include "travel/PXMoveEndService.h"
#include "travel/PXWatcherListViewController.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/base/PXViewControllerScreen.h"

namespace {

std::unique_ptr<kit::ImageView> imageViewWithFrame(const kit::Rect& frame) {
  auto view = std::make_unique<kit::ImageView>();
  view->setFrame(frame);
  return view;
}

constexpr double kTextFieldTop = 30;
constexpr double kSearchFieldTop = 40;
constexpr double kLocateMeTop = 95;
constexpr double kTopSlide = 20;  // the animated choosing layout starts this much higher
constexpr double kTopSlideDuration = 0.6;
constexpr double kButtonSize = 44;
constexpr double kSideMargin = 10;

kit::Color borderColor() { return kit::Color::fromARGB(0xFFBABABA); }

std::unique_ptr<kit::Button> imageButton(const std::string& name, const std::string& image, kit::Rect frame) {
  auto button = std::make_unique<kit::Button>(frame);
  button->setName(name);
  button->setImage(kit::Image::named(image), kit::ControlState::kNormal);
  return button;
}

void setTop(kit::View* view, double top) {
  kit::Rect frame = view->frame();
  frame.y = top;
  view->setFrame(frame);
}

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

PXUserBaiduLocInfo bdPoint(const kit::Value& dictionary) {
  return PXUserLocInfo::infoWithDictionary(dictionary).toUserBaiduLocInfo();
}

}  // namespace

PXMoveBaseViewController::PXMoveBaseViewController() : moveContext_(PXMoveContext::sharedInstance()) {}

PXMoveBaseViewController::~PXMoveBaseViewController() = default;

// ---- Construction ----

void PXMoveBaseViewController::viewDidLoad() {
  PXLocationService::sharedInstance().startLocationOnForeground();
  PXBaseViewController::viewDidLoad();
  navigationItem().setLeftBarButtonItem(createBackBarButtonItem());
  navigationItem().setTitleView(createTitleView());
  setTitle(title());

  drawedLocsCount_ = 0;
  currentStatus_ = kStatusChoosing;
  buildViews();
  buildOwnViews();
  if (moveContext_.move_id() != 0 && moveContext_.type() == moveType) {
    currentStatus_ = kStatusRunning;
    locNameLbl_->setText(moveContext_.to_pos() ? moveContext_.to_pos()->loc_name : "");
    setTop(locateMeBtn_, 15);
  } else {
    chooserView_->setHidden(true);
    // Safe: the field belongs to this screen's view tree.
    searchTextField_->shouldBeginEditing = [this](kit::TextField& field) { return textFieldShouldBeginEditing(field); };
    searchTextField_->shouldClear = [this](kit::TextField& field) { return textFieldShouldClear(field); };
    searchTextField_->setClearButtonMode(kit::ClearButtonMode::kAlways);
    searchTextField_->setTextColor(kit::Color::fromARGB(0xFF999999));
    textFieldBGView_->setImage(kit::Image::named("move_textfield_bg").resizable({11, 22, 11, 22}));
    startMoveBtn_->setBackgroundImage(greenButtonBackground(), kit::ControlState::kNormal);
  }
  movingView_->setHidden(true);
  quitMoveBtn_->setBackgroundImage(whiteButtonBackground(), kit::ControlState::kNormal);

  addMapView();
  initMap();
  decorated_ = false;
  if (currentStatus_ == kStatusChoosing) initServices();

  auto ask = std::make_unique<PXRemoteAskRecordingView>(kit::Rect{60, 116, 200, 150});
  ask->setAutoresizingMask(kit::kFlexibleLeftMargin | kit::kFlexibleRightMargin);
  ask->setHidden(true);
  askRecordingView_ = baseView()->addSubview(std::move(ask));
  // Safe: the view belongs to this screen's view tree.
  askRecordingView_->onStop = [this] { askRecordingView_->setHidden(true); };

  if (currentStatus_ == kStatusRunning) {
    layoutMovingViews(true);
  } else {
    layoutChooserViews(true);
  }
}

void PXMoveBaseViewController::buildViews() {
  buildChooserView();
  buildMovingView();
  buildButtons();
}

void PXMoveBaseViewController::buildChooserView() {
  const kit::Rect area = baseView()->bounds();
  auto chooser = std::make_unique<kit::View>(area);
  chooser->setName("chooserView");
  chooser->setBackgroundColor(kit::Color::clear());

  auto fieldBackground = imageViewWithFrame(
      kit::Rect{kSideMargin, kTextFieldTop, area.width - 2 * kSideMargin, 40});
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
  startButton->setTitle(startMoveTitle, kit::ControlState::kNormal);
  startMoveBtn_ = footer->addSubview(std::move(startButton));
  footer->setHidden(true);
  chooserFooterView_ = chooser->addSubview(std::move(footer));

  chooserView_ = baseView()->addSubview(std::move(chooser));
}

void PXMoveBaseViewController::buildMovingView() {
  const kit::Rect area = baseView()->bounds();
  auto moving = std::make_unique<kit::View>(area);
  moving->setName("movingView");
  moving->setBackgroundColor(kit::Color::clear());

  auto footer = std::make_unique<kit::View>(kit::Rect{0, area.height - kPanelHeight, area.width, kPanelHeight});
  footer->setName("footerView");
  footer->setBackgroundColor(kit::Color::white());
  auto name = std::make_unique<kit::Label>(kit::Rect{15, 12, area.width - 130, 22});
  name->setName("locNameLbl");
  name->setFont(kit::Font::system(16));
  name->setTextColor(kit::Color::fromRGB(0x333333));
  locNameLbl_ = footer->addSubview(std::move(name));
  auto countdown = std::make_unique<kit::Label>(kit::Rect{15, 38, area.width - 130, 20});
  countdown->setName("countdownLbl");
  countdown->setFont(kit::Font::system(14));
  countdown->setTextColor(kit::Color::fromRGB(0xF18800));
  countdownLbl_ = footer->addSubview(std::move(countdown));
  auto quit = std::make_unique<kit::Button>(kit::Rect{area.width - 105, 15, 90, 40});
  quit->setName("quitMoveBtn");
  quit->setAutoresizingMask(kit::kFlexibleLeftMargin);
  quit->setTitleColor(kit::Color::fromRGB(0x333333), kit::ControlState::kNormal);
  quit->setTitle(quitMoveTitle, kit::ControlState::kNormal);
  quitMoveBtn_ = footer->addSubview(std::move(quit));
  footerView_ = moving->addSubview(std::move(footer));

  movingView_ = baseView()->addSubview(std::move(moving));
}

void PXMoveBaseViewController::buildButtons() {
  const kit::Rect area = baseView()->bounds();
  const double right = area.width - kSideMargin - kButtonSize;
  watcherBtn_ = baseView()->addSubview(
      imageButton("watcherBtn", "move_watcher", {right, area.height - 105 - kButtonSize, kButtonSize, kButtonSize}));
  alarmBtn_ = baseView()->addSubview(
      imageButton("alarmBtn", "move_alarm", {right, area.height - 30 - kButtonSize, kButtonSize, kButtonSize}));
  delayBtn_ = baseView()->addSubview(imageButton(
      "delayBtn", "move_delay", {kSideMargin, area.height - 30 - kButtonSize, kButtonSize, kButtonSize}));
  locateMeBtn_ = baseView()->addSubview(
      imageButton("locateMeBtn", "move_locate_me", {kSideMargin, kLocateMeTop, kButtonSize, kButtonSize}));
  for (kit::Button* button : {watcherBtn_, alarmBtn_}) button->setAutoresizingMask(kit::kFlexibleLeftMargin);
  // Safe: the buttons belong to this screen's view tree.
  locateMeBtn_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { locateMeInMap(); });
  watcherBtn_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { showWatchers(); });
  alarmBtn_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { alarm(); });
  delayBtn_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { delay(); });
  startMoveBtn_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { startMove(); });
  quitMoveBtn_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { quitMove(true); });

  auto tip = std::make_unique<kit::View>(kit::Rect{60, 100, 200, 88});
  tip->setName("tipView");
  tip->setBackgroundColor(kit::Color::clear());
  auto tipBackground = imageViewWithFrame(kit::Rect{0, 0, 200, 88});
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
  tipView_ = baseView()->addSubview(std::move(tip));
}

void PXMoveBaseViewController::initServices() {
  locationManager_ = std::make_unique<kit::LocationManager>();
  locationManager_->setDesiredAccuracy(kit::kLocationAccuracyBest);
  locationManager_->setDelegate(weakFactory_.weakPtr());
  startLocationManager();
  kit::MapComponent& component = kit::MapComponent::current();
  geocodeStartSearch_ = component.createGeoCodeSearch();
  geocodeStartSearch_->setDelegate(weakFactory_.weakPtr());
  geocodeEndSearch_ = component.createGeoCodeSearch();
  geocodeEndSearch_->setDelegate(weakFactory_.weakPtr());
  routeSearch_ = component.createRouteSearch();
  routeSearch_->setDelegate(weakFactory_.weakPtr());
}

void PXMoveBaseViewController::startLocationManager() {
  if (!locationManager_) return;
  locationManager_->requestAlwaysAuthorization();
  locationManager_->startUpdatingLocation();
}

void PXMoveBaseViewController::layoutChooserViews(bool animated) {
  movingView_->setHidden(true);
  chooserView_->setHidden(false);
  if (animated) {
    setTop(textFieldBGView_, kTextFieldTop - kTopSlide);
    setTop(searchTextField_, kSearchFieldTop - kTopSlide);
    setTop(locateMeBtn_, kLocateMeTop - kTopSlide);
    kit::View::animate(kTopSlideDuration, [this] {
      setTop(textFieldBGView_, kTextFieldTop);
      setTop(searchTextField_, kSearchFieldTop);
      setTop(locateMeBtn_, kLocateMeTop);
    });
  } else {
    setTop(textFieldBGView_, kTextFieldTop);
    setTop(searchTextField_, kSearchFieldTop);
    setTop(locateMeBtn_, kLocateMeTop);
  }
  baseView()->bringSubviewToFront(chooserView_);
  chooserView_->addSubview(mapView_->removeFromSuperview());
  chooserView_->bringSubviewToFront(textFieldBGView_);
  chooserView_->bringSubviewToFront(searchTextField_);
  chooserView_->bringSubviewToFront(chooserFooterView_);
  for (kit::View* button : {static_cast<kit::View*>(watcherBtn_), static_cast<kit::View*>(alarmBtn_),
                            static_cast<kit::View*>(delayBtn_), static_cast<kit::View*>(locateMeBtn_)}) {
    baseView()->bringSubviewToFront(button);
  }
  chooserFooterView_->setHidden(true);
  delayBtn_->setHidden(true);
  tipView_->setHidden(true);
  if (!PXLiteStorage::sharedInstance().map_tip_longpress()) showTip();
  baseView()->endEditing(true);
}

void PXMoveBaseViewController::showTip() {
  tipView_->setFrame({60, 100, 200, 88});
  tipView_->setBackgroundColor(kit::Color::clear());
  tipBGView_->setImage(kit::Image::named("tip_bg").resizable({4, 4, 4, 4}));
  tipView_->setHidden(false);
  PXLiteStorage::sharedInstance().setMap_tip_longpress(true);
  baseView()->bringSubviewToFront(tipView_);
  auto tap = std::make_unique<kit::TapGestureRecognizer>(
      // Safe: the recognizer belongs to this screen's content view.
      [this](kit::GestureRecognizer&) { onTapViewWhenTipShow(); });
  // The tap that hides the hint still reaches the map and the buttons.
  tap->setCancelsTouchesInView(false);
  tipTap_ = baseView()->addGestureRecognizer(std::move(tap));
}

void PXMoveBaseViewController::onTapViewWhenTipShow() {
  tipView_->setHidden(true);
  if (!tipTap_) return;
  // The recognizer is running this call: remove it once the tap is over.
  kit::MainQueue::post([weak = weakFactory_.weakPtr()] {
    if (!weak || !weak->tipTap_) return;
    weak->baseView()->removeGestureRecognizer(weak->tipTap_);
    weak->tipTap_ = nullptr;
  });
}

// The hint tells how to choose a destination; once one is chosen it has done its work.
void PXMoveBaseViewController::hideTipOnceChosen() {
  if (!tipView_->isHidden()) onTapViewWhenTipShow();
}

double PXMoveBaseViewController::contentHeight() const { return baseView()->bounds().height; }

void PXMoveBaseViewController::viewDidLayoutSubviews() {
  PXBaseViewController::viewDidLayoutSubviews();
  if (!chooserView_) return;
  const kit::Rect area = baseView()->bounds();
  if (currentStatus_ == kStatusChoosing) {
    chooserView_->setFrame(area);
    chooserFooterView_->setFrame({0, area.height - kPanelHeight, area.width, kPanelHeight});
    mapView_->setFrame(area);
    if (chooserFooterView_->isHidden()) {
      hideChooserFooterView();
    } else {
      showChooserFooterView();
    }
  } else {
    movingView_->setFrame(area);
    mapView_->setFrame(area);
    footerView_->setFrame({0, area.height - kPanelHeight, area.width, kPanelHeight});
    placeSideButtons(mapView_->frame().maxY() - (footerView_->isHidden() ? 0 : kPanelHeight));
  }
  decorateViews();
}

void PXMoveBaseViewController::decorateViews() {
  if (decorated_) return;
  decorated_ = true;
  const float pixel = static_cast<float>(1 / kit::Screen::main().scale());
  addBorder(*footerView_, borderColor(), pixel, 0, 0, 0);
  addBorder(*chooserFooterView_, borderColor(), pixel, 0, 0, 0);
}

void PXMoveBaseViewController::placeSideButtons(double bottom) {
  setTop(watcherBtn_, bottom - 105 - watcherBtn_->frame().height);
  setTop(alarmBtn_, bottom - 30 - alarmBtn_->frame().height);
  setTop(delayBtn_, bottom - 30 - delayBtn_->frame().height);
}

void PXMoveBaseViewController::showChooserFooterView() {
  const double h = contentHeight();
  setTop(chooserFooterView_, h - kPanelHeight);
  placeSideButtons(h - kPanelHeight);
}

void PXMoveBaseViewController::hideChooserFooterView() {
  const double h = contentHeight();
  setTop(chooserFooterView_, h);
  placeSideButtons(h);
}

void PXMoveBaseViewController::chooseWillComplete(const std::optional<PXUserBaiduLocInfo>& destination,
                                                  const std::optional<PXUserBaiduLocInfo>& startPosition) {
  if (destination && startPosition) {
    chooserFooterView_->setHidden(false);
    setTop(chooserFooterView_, contentHeight());
    // Safe: the animation changes only views of this screen, which it runs on.
    kit::View::animate(kPanelSlide, [this] { showChooserFooterView(); });
  } else {
    kit::View::animate(
        kPanelSlide, [this] { hideChooserFooterView(); },
        [weak = weakFactory_.weakPtr()](bool) {
          if (weak) weak->chooserFooterView_->setHidden(true);
        });
  }
}

void PXMoveBaseViewController::didBecomeActive() {
  if (currentStatus_ == kStatusChoosing && start_) startLocationManager();
}

void PXMoveBaseViewController::registerNotifications() {
  PXBaseViewController::registerNotifications();
  observe(PXNotification::kLocationUpdate, [this](const kit::Notification&) { onLocationUpdate(); });
  observe(PXNotification::kForceMoveDone, [this](const kit::Notification& n) { onForceMoveDone(n); });
  observe(PXNotification::kMoveReschedule, [this](const kit::Notification&) {
    if (currentStatus_ == kStatusRunning && isAppear_) timeUse();
  });
  observe(kit::ApplicationNotification::kWillResignActive,
          [this](const kit::Notification&) { applicationWillResignActive(); });
  observe(kit::ApplicationNotification::kDidBecomeActive, [this](const kit::Notification&) { didBecomeActive(); });
}

void PXMoveBaseViewController::onLocationUpdate() {
  if (currentStatus_ == kStatusRunning) drawTrack(false);
}

void PXMoveBaseViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  isAppear_ = true;
  mapView_->viewWillAppear();
  mapView_->setDelegate(weakFactory_.weakPtr());
  if (locationManager_) locationManager_->setDelegate(weakFactory_.weakPtr());
  if (geocodeStartSearch_) geocodeStartSearch_->setDelegate(weakFactory_.weakPtr());
  if (geocodeEndSearch_) geocodeEndSearch_->setDelegate(weakFactory_.weakPtr());
  if (routeSearch_) routeSearch_->setDelegate(weakFactory_.weakPtr());
  if (currentStatus_ == kStatusRunning) {
    drawTrack(true);
    timeUse();
  }
}

void PXMoveBaseViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  isAppear_ = false;
  mapView_->viewWillDisappear();
  mapView_->setDelegate(nullptr);
  if (locationManager_) locationManager_->setDelegate(nullptr);
  if (geocodeStartSearch_) geocodeStartSearch_->setDelegate(nullptr);
  if (geocodeEndSearch_) geocodeEndSearch_->setDelegate(nullptr);
  if (routeSearch_) routeSearch_->setDelegate(nullptr);
  countdownTimer_.stop();
  askRecordingView_->forceStopRecord();
}

// ---- Own position ----

void PXMoveBaseViewController::locationManagerDidUpdateLocations(kit::LocationManager& manager,
                                                                 const std::vector<kit::Location>& locations) {
  manager.stopUpdatingLocation();
  const double now = kit::Time::now().secondsSince1970();
  if (locations.empty() || now - lastUploadTime_ < kFixInterval) return;
  lastUploadTime_ = now;
  const kit::Location& fix = locations.back();
  moveContext_.setLocation(fix);
  const kit::LocationCoordinate2D bd = PXCoorUtil::wgs2bd(fix.coordinate);
  PXMoveContextService::sharedInstance().moveContextUpdate(false);

  if (currentStatus_ == kStatusChoosing) {
    PXUserBaiduLocInfo position = PXUserBaiduLocInfo::create(bd);
    position.alt = static_cast<int32_t>(fix.altitude);
    position.degree = static_cast<int32_t>(std::max(fix.horizontalAccuracy, fix.verticalAccuracy));
    position.loc_name = kMapPointName;
    start_ = position;
    reverseGeocode(*geocodeStartSearch_, position);
  }
  updateOwnPin(bd);
}

void PXMoveBaseViewController::reverseGeocode(kit::MapGeoCodeSearch& searcher, const PXUserBaiduLocInfo& info) {
  if (!reverseGeoCodeOption_) reverseGeoCodeOption_.emplace();
  reverseGeoCodeOption_->reverseGeoPoint = info.coordinate();
  if (searcher.reverseGeoCode(*reverseGeoCodeOption_)) return;
  if (&searcher == geocodeStartSearch_.get()) {
    _chooseDidComplete();
  } else {
    chooseWillComplete(end_, start_);
  }
}

void PXMoveBaseViewController::updateOwnPin(kit::LocationCoordinate2D coordinate) {
  if (locationAnnotation_) mapView_->removeAnnotation(locationAnnotation_);
  auto pin = std::make_shared<PXRouteAnnotation>();
  pin->type = PXUser::isMan() ? 11 : 12;
  pin->coordinate = coordinate;
  pin->text = PXUser::shortUserName();
  if (start_) pin->locInfo = *start_;
  locationAnnotation_ = pin;
  mapView_->addAnnotation(pin);
  mapView_->setCenterCoordinate(coordinate, true);
}

void PXMoveBaseViewController::locationManagerDidFailWithError(kit::LocationManager& /*manager*/,
                                                               kit::LocationError /*error*/) {
  if (currentStatus_ != kStatusChoosing) return;
  if (start_) {
    reverseGeocode(*geocodeStartSearch_, *start_);
    return;
  }
  if (locationPermissionAlertView_) return;  // one question at a time
  locationPermissionAlertView_ = PXMaskAlertView::show(std::make_unique<PXMaskAlertView>(
      "", "", kLocationOffText, weakFactory_.weakPtr(), kSettingsButton, std::vector<std::string>{kOkButton}));
  // Without a position a pressed start can never go on: it ends as failed.
  if (startPending_) moveStartFailed();
}

void PXMoveBaseViewController::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) {
  if (&alert == quitAlertView_.get()) {
    quitAlertView_ = nullptr;
    if (index == 1) sendQuitRequest();
  } else if (&alert == delayAlertView_.get()) {
    delayAlertView_ = nullptr;
    if (index == 1) fireDelay();
  } else if (&alert == changeMoveTypeAlertView_.get()) {
    changeMoveTypeAlertView_ = nullptr;
    if (index == 1) {
      kit::MainQueue::post([] {
        kit::NotificationCenter::defaultCenter().post(PXNotification::kMoveIdChange, kit::Value{{"move_id", 0}});
      });
      _doStartMove();
    }
  } else if (&alert == recordPermissionAlertView_.get()) {
    recordPermissionAlertView_ = nullptr;
    if (index == 0) kit::PushService::current().openSettings();
    askRecordingView_->setHidden(true);
  } else if (&alert == locationPermissionAlertView_.get()) {
    locationPermissionAlertView_ = nullptr;
    if (index == 0) kit::PushService::current().openSettings();
  }
}

// ---- Reverse geocoding ----

void PXMoveBaseViewController::onGetReverseGeoCodeResult(kit::MapGeoCodeSearch& searcher,
                                                         const kit::MapReverseGeoCodeResult& result, int errorCode) {
  const bool fromStart = &searcher == geocodeStartSearch_.get();
  const bool fromEnd = &searcher == geocodeEndSearch_.get();
  if (errorCode == kit::kMapSearchNoError && fromStart) {
    PXLiteStorage& store = PXLiteStorage::sharedInstance();
    store.setCity_name(result.addressDetail.city);
    store.setLat(result.location.latitude);
    store.setLng(result.location.longitude);
    if (start_) fillLocInfo(*start_, result);
  } else if (errorCode == kit::kMapSearchNoError && fromEnd && end_ &&
             std::abs(result.location.latitude - end_->lat) <= 0.00001 &&
             std::abs(result.location.longitude - end_->lng) <= 0.00001) {
    if (end_->loc_name == kMapPointName) chooseWillComplete(end_, start_);
    fillLocInfo(*end_, result);
    searchTextField_->setText(end_->loc_name);
  }
  if (fromStart || fromEnd) _chooseDidComplete();
}

void PXMoveBaseViewController::fillLocInfo(PXUserBaiduLocInfo& info, const kit::MapReverseGeoCodeResult& result) {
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

bool PXMoveBaseViewController::textFieldShouldBeginEditing(kit::TextField& field) {
  if (&field != searchTextField_) return false;
  auto search = kit::ViewController::create<PXEndSearchViewController>();
  search->delegate = weakFactory_.weakPtr();
  search->text = field.text();
  presentViewController(std::move(search), false);
  return false;
}

bool PXMoveBaseViewController::textFieldShouldClear(kit::TextField& field) {
  if (&field != searchTextField_) return true;
  searchTextField_->setText("");
  removeEndAnnotation();
  end_.reset();
  chooseWillComplete(end_, start_);
  return false;
}

void PXMoveBaseViewController::removeEndAnnotation() {
  if (endAnnotation_) mapView_->removeAnnotation(endAnnotation_);
  endAnnotation_.reset();
}

void PXMoveBaseViewController::pickLocation(const PXUserBaiduLocInfo& place) {
  choosedLocInfo_ = place;
  // Safe: the timer belongs to this screen.
  pickTimer_.start(kit::seconds(kPickDelay), [this] { realPickLocation(); });
}

void PXMoveBaseViewController::realPickLocation() {
  if (!choosedLocInfo_) return;
  const PXUserBaiduLocInfo place = *choosedLocInfo_;
  displayEndLocInMap(place);
  searchTextField_->setText(place.loc_name);
  adjustSizeAndCenter(*mapView_, start_, place);
  choosedLocInfo_.reset();
}

void PXMoveBaseViewController::displayEndLocInMap(const PXUserBaiduLocInfo& place) {
  hideTipOnceChosen();
  end_ = place;
  removeEndAnnotation();
  endAnnotation_ = destinationPin(place, 1);
  mapView_->addAnnotation(endAnnotation_);
  chooseWillComplete(end_, start_);
}

void PXMoveBaseViewController::onLongClick(kit::MapView& /*map*/, kit::LocationCoordinate2D coordinate) {
  if (currentStatus_ != kStatusChoosing) return;
  PXUserBaiduLocInfo place = PXUserBaiduLocInfo::create(coordinate);
  place.loc_name = kMapPointName;
  place.city_name = PXLiteStorage::sharedInstance().city_name().value_or("");
  displayEndChooseLocInMap(place);
}

void PXMoveBaseViewController::onClickedMapPoi(kit::MapView& /*map*/, const std::string& name,
                                               kit::LocationCoordinate2D coordinate) {
  if (currentStatus_ != kStatusChoosing) return;
  PXUserBaiduLocInfo place = PXUserBaiduLocInfo::create(coordinate);
  place.loc_name = name;
  place.city_name = PXLiteStorage::sharedInstance().city_name().value_or("");
  widenMapForPoi(coordinate);
  displayEndChooseLocInMap(place);
}

void PXMoveBaseViewController::widenMapForPoi(kit::LocationCoordinate2D coordinate) {
  const double width = mapView_->bounds().width;
  const kit::CoordinateRegion region = mapView_->region();
  if (width <= 0 || region.span.longitudeDelta <= 0) return;
  const double offset =
      width * std::abs(coordinate.longitude - mapView_->centerCoordinate().longitude) / region.span.longitudeDelta;
  // A pin this close to the edge would be cut off.
  if (offset + 35 < width / 2) return;
  mapView_->zoomOut();
  kit::CoordinateRegion wider = mapView_->region();
  wider.span.longitudeDelta *= (width + 70) / width;
  mapView_->setRegion(wider, false);
}

void PXMoveBaseViewController::displayEndChooseLocInMap(const PXUserBaiduLocInfo& place) {
  hideTipOnceChosen();
  removeEndAnnotation();
  endAnnotation_ = destinationPin(place, 9);
  end_.reset();
  searchTextField_->setText(place.loc_name);
  mapView_->addAnnotation(endAnnotation_);
  chooseWillComplete(end_, start_);
}

void PXMoveBaseViewController::didSelectAnnotationView(kit::MapView& /*map*/, kit::AnnotationView* view) {
  if (currentStatus_ != kStatusChoosing || !view) return;
  auto pin = std::dynamic_pointer_cast<PXRouteAnnotation>(view->annotation());
  if (pin && pin->type == 9) setEndLoc(pin);
}

void PXMoveBaseViewController::setEndLoc(const std::shared_ptr<PXRouteAnnotation>& annotation) {
  mapView_->removeAnnotation(annotation);
  annotation->type = 1;
  end_ = annotation->locInfo;
  mapView_->addAnnotation(annotation);
  if (end_->loc_name == kMapPointName) {
    reverseGeocode(*geocodeEndSearch_, *end_);
  } else {
    chooseWillComplete(end_, start_);
  }
  adjustSizeAndCenter(*mapView_, start_, *end_);
}

// ---- Hand-over ----

void PXMoveBaseViewController::_chooseDidComplete() {
  if (!start_ || !end_ || !fireStarted_) return;
  PXHistoryLocInfoManager::sharedInstance().saveHistoryLocInfo(*end_);
  chooseDidComplete(*end_, *start_);
}

void PXMoveBaseViewController::chooseDidComplete(const PXUserBaiduLocInfo& /*destination*/,
                                                 const PXUserBaiduLocInfo& /*startPosition*/) {}

bool PXMoveBaseViewController::completeChoose() {
  if (!end_) return false;
  fireStarted_ = true;
  lastUploadTime_ = 0;
  startLocationManager();
  return true;
}

kit::MapRoutePlanOption PXMoveBaseViewController::routePlan(const PXUserBaiduLocInfo& startPosition,
                                                          const PXUserBaiduLocInfo& destination) {
  return {{startPosition.coordinate(), startPosition.city_name}, {destination.coordinate(), destination.city_name}};
}

void PXMoveBaseViewController::routeAnswered(const kit::MapRouteResult& result, int errorCode, double factor) {
  if (!startPending_) return;  // the start has ended meanwhile
  const std::optional<int64_t> mean =
      errorCode == kit::kMapSearchNoError ? PXMoveRescheduleService::meanDuration(result) : std::nullopt;
  // An answer without a route is a failed start too: nothing else would end it.
  if (!mean) {
    moveStartFailed();
    return;
  }
  sendMoveRequestWithDuration(static_cast<long long>(static_cast<double>(*mean) * factor) +
                              PXMoveRescheduleService::kMargin);
}

// ---- Map, track and camera ----

void PXMoveBaseViewController::addMapView() {
  auto map = std::make_unique<kit::MapView>();
  map->setFrame({});
  map->setAutoresizingMask(kit::kFlexibleHeight);
  map->setBackgroundColor(kit::Color::white());
  const PXLiteStorage& store = PXLiteStorage::sharedInstance();
  if (store.lat() != 0 && store.lng() != 0) map->setCenterCoordinate({store.lat(), store.lng()});
  // The map draws the places it is given: the application's cities.
  std::vector<kit::MapView::NamedPlace> places;
  for (const kit::MapPlace& city : PXMapPlaces::cityCentres()) places.push_back({city.name, city.point});
  map->setNamedPlaces(std::move(places));
  mapView_ = baseView()->addSubview(std::move(map));
  addGroundOverlay();
}

void PXMoveBaseViewController::addGroundOverlay() {
  auto veil = std::make_shared<kit::GroundOverlay>(
      kit::LocationCoordinate2D{-88, -180}, kit::LocationCoordinate2D{90, 180},
      PXImageResizing::imageWithColor(kit::Color::fromWhite(1, 0.5f), {10, 10}));
  mapView_->addOverlay(veil);
}

void PXMoveBaseViewController::initMap() {
  mapView_->rotateEnabled = false;
  mapView_->setDelegate(weakFactory_.weakPtr());
  mapView_->overlookEnabled = false;
  mapView_->changeWithTouchPointCenterEnabled = false;
  mapView_->zoomEnabled = true;
  mapView_->zoomEnabledWithTap = true;
  mapView_->scrollEnabled = true;
  mapView_->showMapScaleBar = false;
  mapView_->setZoomLevel(static_cast<float>(zoomLevel));
  mapView_->showsUserLocation = false;
}

std::unique_ptr<kit::AnnotationView> PXMoveBaseViewController::viewForAnnotation(
    kit::MapView& map, const std::shared_ptr<kit::PointAnnotation>& annotation) {
  auto* pin = dynamic_cast<PXRouteAnnotation*>(annotation.get());
  return pin ? pin->getAnnotationView(map) : nullptr;
}

std::unique_ptr<kit::OverlayView> PXMoveBaseViewController::viewForOverlay(
    kit::MapView& /*map*/, const std::shared_ptr<kit::Overlay>& overlay) {
  auto line = std::dynamic_pointer_cast<kit::Polyline>(overlay);
  if (!line) return nullptr;
  auto view = std::make_unique<PXPolylineView>(line);
  view->fillColor = kit::Color::fromRGB(kLineColor);
  view->strokeColor = kit::Color::fromRGB(kLineColor);
  view->lineWidth = kLineWidth;
  return view;
}

bool PXMoveBaseViewController::isValidLoc(const PXUserBaiduLocInfo& info) { return info.lat > 0 && info.lng > 0; }

std::shared_ptr<PXRouteAnnotation> PXMoveBaseViewController::drawAnnotation(const PXUserBaiduLocInfo& info) {
  if (!isValidLoc(info)) return nullptr;
  auto pin = std::make_shared<PXRouteAnnotation>();
  pin->coordinate = info.coordinate();
  pin->title = info.loc_name;
  pin->type = 1;
  pin->locInfo = info;
  return pin;
}

void PXMoveBaseViewController::drawTrack(bool reframe) {
  if (currentStatus_ != kStatusRunning || !isAppear_) return;
  const kit::Value::Array& locs = moveContext_.move_locs();
  const uint64_t n = locs.size();
  if (n == static_cast<uint64_t>(drawedLocsCount_)) return;
  // The points up to the last drawing are "seen": the comparisons take
  // N - 1 without sign, so with nothing drawn before every point is seen.
  const uint64_t drawn = static_cast<uint64_t>(moveContext_.drawed_locs_count());
  const uint64_t lastSeen = drawn - 1;

  if (!endAnnotation_ && moveContext_.to_pos()) {
    end_ = moveContext_.to_pos()->toUserBaiduLocInfo();
    endAnnotation_ = drawAnnotation(*end_);
  }
  if (n > 0) start_ = bdPoint(locs.front());

  if (!extendTrack(lastSeen)) {
    mapView_->removeAllAnnotations();
    if (newLine_) mapView_->removeOverlay(newLine_);
    if (preLine_) mapView_->removeOverlay(preLine_);
    newLine_.reset();
    preLine_.reset();
    drawnTrack_ = DrawnTrack{};
    drawnTrack_->end = endAnnotation_;
    if (endAnnotation_) mapView_->addAnnotation(endAnnotation_);

    std::vector<kit::LocationCoordinate2D> oldPoints;
    std::vector<kit::LocationCoordinate2D> newPoints;
    for (uint64_t i = 0; i < n; ++i) {
      const kit::LocationCoordinate2D point = bdPoint(locs[i]).coordinate();
      if (i <= lastSeen) oldPoints.push_back(point);
      if (i >= lastSeen) newPoints.push_back(point);
    }
    addTrackPins(0, lastSeen, nullptr);
    if (oldPoints.size() >= 2) {
      preLine_ = std::make_shared<kit::Polyline>(std::move(oldPoints));
      mapView_->addOverlay(preLine_);
    }
    if (newPoints.size() >= 2) {
      newLine_ = std::make_shared<kit::Polyline>(std::move(newPoints));
      mapView_->addOverlay(newLine_);
    }
  }
  drawnTrack_->count = n;
  drawnTrack_->lastSeen = lastSeen;
  if (reframe) {
    kit::MainQueue::post([weak = weakFactory_.weakPtr()] {
      if (weak) weak->adjustSizeAndCenter();
    });
  }
  moveContext_.setDrawed_locs_count(static_cast<int32_t>(n));
  drawedLocsCount_ = static_cast<int>(n);
}

void PXMoveBaseViewController::addTrackPins(uint64_t from, uint64_t lastSeen,
                                            std::shared_ptr<PXRouteAnnotation> lastPin) {
  const kit::Value::Array& locs = moveContext_.move_locs();
  const uint64_t n = locs.size();
  const uint64_t beforeLastSeen = lastSeen - 1;
  for (uint64_t i = from; i < n; ++i) {
    const PXUserBaiduLocInfo point = bdPoint(locs[i]);
    const bool always = i == beforeLastSeen || i == lastSeen || i == n - 1;
    if (!always && lastPin && PXCoorUtil::isCoordinateSameTo(point.coordinate(), lastPin->coordinate, kPinDistance)) {
      continue;
    }
    std::shared_ptr<PXRouteAnnotation> pin = drawAnnotation(point);
    if (!pin) continue;
    if (i == n - 1) {
      pin->type = PXUser::isMan() ? 11 : 12;
      pin->text = PXUser::shortUserName();
    } else if (i == 0) {
      pin->type = 0;
    } else if (i > lastSeen) {
      pin->type = 7;
    } else {
      pin->type = 8;
    }
    mapView_->addAnnotation(pin);
    drawnTrack_->pins.emplace_back(i, pin);
    lastPin = pin;
  }
}

bool PXMoveBaseViewController::extendTrack(uint64_t lastSeen) {
  // Only a drawing that this one continues: the points seen now are those
  // drawn then, both drawings had points seen, and the map holds just what
  // that drawing put there.
  if (!drawnTrack_ || drawnTrack_->count < 2 || lastSeen + 1 != drawnTrack_->count ||
      drawnTrack_->lastSeen + 1 < 2 || drawnTrack_->lastSeen > lastSeen || drawnTrack_->end != endAnnotation_ ||
      mapView_->annotationCount() != drawnTrack_->pins.size() + (endAnnotation_ ? 1 : 0) ||
      (preLine_ && !mapView_->viewForOverlay(preLine_.get())) || (newLine_ && !mapView_->viewForOverlay(newLine_.get()))) {
    return false;
  }
  const kit::Value::Array& locs = moveContext_.move_locs();
  const uint64_t n = locs.size();
  if (n <= drawnTrack_->count) return false;

  // Which points get pins, and their pictures, are the same as before up to
  // the point before the one seen last time: from there on they are made again.
  const uint64_t from = drawnTrack_->lastSeen == 0 ? 0 : drawnTrack_->lastSeen - 1;
  std::vector<std::shared_ptr<kit::PointAnnotation>> stale;
  while (!drawnTrack_->pins.empty() && drawnTrack_->pins.back().first >= from) {
    stale.push_back(drawnTrack_->pins.back().second);
    drawnTrack_->pins.pop_back();
  }
  mapView_->removeAnnotations(stale);
  addTrackPins(from, lastSeen, drawnTrack_->pins.empty() ? nullptr : drawnTrack_->pins.back().second);

  // The seen line grows by the points seen since; the new line is the rest.
  if (newLine_) mapView_->removeOverlay(newLine_);
  newLine_.reset();
  std::vector<kit::LocationCoordinate2D> seenSince;
  const uint64_t seenFrom = preLine_ ? drawnTrack_->lastSeen + 1 : 0;
  for (uint64_t i = seenFrom; i <= lastSeen; ++i) seenSince.push_back(bdPoint(locs[i]).coordinate());
  if (preLine_) {
    mapView_->appendToPolyline(preLine_, seenSince);
  } else if (seenSince.size() >= 2) {
    preLine_ = std::make_shared<kit::Polyline>(std::move(seenSince));
    mapView_->addOverlay(preLine_);
  }
  std::vector<kit::LocationCoordinate2D> newPoints;
  for (uint64_t i = lastSeen; i < n; ++i) newPoints.push_back(bdPoint(locs[i]).coordinate());
  if (newPoints.size() >= 2) {
    newLine_ = std::make_shared<kit::Polyline>(std::move(newPoints));
    mapView_->addOverlay(newLine_);
  }
  return true;
}

PXMoveBaseViewController::Framing PXMoveBaseViewController::framing(
    const std::optional<PXUserBaiduLocInfo>& startPosition, const PXUserBaiduLocInfo& destination) {
  Framing result{destination.coordinate(), std::nullopt};
  if (startPosition && startPosition->lat > 0 && startPosition->lng > 0) {
    result.center = {(startPosition->lat + destination.lat) / 2, (startPosition->lng + destination.lng) / 2};
    kit::CoordinateSpan span{std::max(std::abs(startPosition->lat - destination.lat) * kLatitudeSpanFactor, kMinSpan),
                             std::max(std::abs(startPosition->lng - destination.lng), kMinSpan)};
    result.region = kit::CoordinateRegion{result.center, span};
  }
  return result;
}

void PXMoveBaseViewController::adjustSizeAndCenter() {
  if (end_) adjustSizeAndCenter(*mapView_, start_, *end_);
}

void PXMoveBaseViewController::adjustSizeAndCenter(kit::MapView& map,
                                                   const std::optional<PXUserBaiduLocInfo>& startPosition,
                                                   const PXUserBaiduLocInfo& destination) {
  const Framing frame = framing(startPosition, destination);
  if (frame.region) {
    // The start and the destination would lie on the map's left and right
    // edges, under the round buttons and with half their pins cut: widen the
    // view so that both stand between the buttons.
    kit::CoordinateRegion region = *frame.region;
    const double width = map.bounds().width;
    if (width > 2 * kPinSideMargin) region.span.longitudeDelta *= width / (width - 2 * kPinSideMargin);
    map.setRegion(region);
  }
  map.setCenterCoordinate(frame.center);
  map.setMapStatus({map.zoomLevel(), frame.center}, true);
}

void PXMoveBaseViewController::locateMeInMap() {
  const kit::LocationCoordinate2D me = moveContext_.curr_pos().toUserBaiduLocInfo().coordinate();
  mapView_->setMapStatus({mapView_->zoomLevel(), me}, true);
}

// ---- Starting a trip ----

std::string PXMoveBaseViewController::filled(const char* format) const {
  char text[256];
  std::snprintf(text, sizeof text, format, moveName.c_str());
  return text;
}

kit::WeakPtr<PXMaskAlertView> PXMoveBaseViewController::showAlert(const std::string& title,
                                                                 const std::string& message,
                                                                 const std::string& cancel,
                                                                 const std::string& other) {
  return PXMaskAlertView::show(std::make_unique<PXMaskAlertView>(title, "", message, weakFactory_.weakPtr(), cancel,
                                                                 std::vector<std::string>{other}));
}

void PXMoveBaseViewController::startMove() {
  const int32_t running = moveContext_.move_id();
  toForceEndMoveId_ = running >= 1 ? std::optional<std::string>(std::to_string(running)) : std::nullopt;
  if (running > 0 && moveContext_.type() != moveType) {
    changeMoveTypeAlertView_ = showAlert("", changeMoveTypeStr, kCancelButton, filled(kSwitchButton));
    return;
  }
  _doStartMove();
}

void PXMoveBaseViewController::_doStartMove() {
  startMoveBtn_->setEnabled(false);
  PXProgressOverlay* overlay = PXProgressOverlay::showHUDAddedTo(*baseView(), true);
  overlay->setLabelText(filled(kStartingText));
  startPending_ = true;
  completeChoose();
}

PXMoveContext& PXMoveBaseViewController::updateMoveContext(long long seconds) {
  moveContext_.resetContext();
  if (end_) moveContext_.setTo_pos(end_->toUserLocInfo());
  const int32_t expect = static_cast<int32_t>(std::clamp<long long>(seconds, 0, INT32_MAX));
  moveContext_.setExpect(expect);
  moveContext_.setLatest_expect(expect);
  moveContext_.setStart_time(static_cast<int32_t>(kit::Time::now().wholeSecondsSince1970()));
  moveContext_.setType(moveType);
  if (start_) {
    const PXUserLocInfo here = start_->toUserLocInfo();
    moveContext_.setCurr_pos(here);
    moveContext_.addMoveLoc(here);
  }
  return moveContext_;
}

void PXMoveBaseViewController::sendMoveRequestWithDuration(long long seconds) {
  PXMoveContext& context = updateMoveContext(seconds);
  PXParams params{{"pos", start_ ? start_->toUserLocInfo().toDictionary() : kit::Value::dictionary()},
                  {"context", context.toDictionaryWithKeys({"to_pos", "type", "expect", "start_time"})}};
  if (toForceEndMoveId_ && *toForceEndMoveId_ != "0") params.set("force_end", *toForceEndMoveId_);
  if (moveStartRequest_) return;  // one start at a time
  moveStartRequest_ = PXGenericRequest::create("move/start", std::move(params));
  // Safe: the request belongs to this screen, and destroying it cancels it.
  moveStartRequest_->onSuccess = [this](const PXResult& result) {
    const int64_t moveId = result.value()["move_id"].intValue();
    PXGenericRequest::discard(std::move(moveStartRequest_));
    if (moveId > 0 && moveId <= INT32_MAX) {
      moveStartSuccess(static_cast<int32_t>(moveId));
    } else {
      moveStartFailed();
    }
  };
  moveStartRequest_->onError = [this](int, const std::string&) {
    PXGenericRequest::discard(std::move(moveStartRequest_));
    moveStartFailed();
  };
  moveStartRequest_->doGet();
}

void PXMoveBaseViewController::moveStartSuccess(int32_t moveId) {
  startPending_ = false;
  PXProgressOverlay::hideAllHUDsForView(*baseView(), false);
  moveContext_.setMove_id(moveId);
  moveContext_.synchronize();
  kit::MainQueue::post([moveId] {
    kit::NotificationCenter::defaultCenter().post(PXNotification::kMoveIdChange, kit::Value{{"move_id", moveId}});
  });
  currentStatus_ = kStatusRunning;
  locNameLbl_->setText(moveContext_.to_pos() ? moveContext_.to_pos()->loc_name : "");
  kit::View::animate(
      kPanelSlide, [this] { setTop(chooserFooterView_, contentHeight()); },
      [weak = weakFactory_.weakPtr()](bool) {
        if (!weak) return;
        setTop(weak->locateMeBtn_, kLocateMeTop);
        weak->layoutMovingViews(true);  // starts the countdown
      });
}

void PXMoveBaseViewController::moveStartFailed() {
  startPending_ = false;
  PXProgressOverlay::hideAllHUDsForView(*baseView(), false);
  PXFastServiceAlertView::show(filled(kStartFailedText));
  startMoveBtn_->setEnabled(true);
}

// ---- Running ----

void PXMoveBaseViewController::layoutMovingViews(bool animated) {
  const double h = contentHeight();
  chooserView_->setHidden(true);
  movingView_->setHidden(false);
  if (animated) {
    setTop(footerView_, h);
    kit::View::animate(kPanelSlide, [this, h] {
      setTop(footerView_, h - kPanelHeight);
      setTop(locateMeBtn_, 15);
    });
  } else {
    setTop(footerView_, h - kPanelHeight);
    setTop(locateMeBtn_, 15);
  }
  baseView()->bringSubviewToFront(movingView_);
  movingView_->addSubview(mapView_->removeFromSuperview());
  mapView_->setFrame(movingView_->bounds());
  movingView_->bringSubviewToFront(footerView_);
  for (kit::View* button : {static_cast<kit::View*>(watcherBtn_), static_cast<kit::View*>(alarmBtn_),
                            static_cast<kit::View*>(delayBtn_), static_cast<kit::View*>(locateMeBtn_)}) {
    baseView()->bringSubviewToFront(button);
  }
  delayBtn_->setHidden(false);
  baseView()->endEditing(true);
  timeUse();
}

void PXMoveBaseViewController::timeUse() {
  updateCountDownView();
  // Safe: the timer belongs to this screen. Restarting keeps a single chain.
  countdownTimer_.start(kit::seconds(kCountdownInterval), [this] { updateCountDownView(); });
}

void PXMoveBaseViewController::updateCountDownView() {
  const long long now = kit::Time::now().wholeSecondsSince1970();
  const long long remaining =
      static_cast<long long>(moveContext_.start_time()) + moveContext_.latest_expect() - now;
  countdownLbl_->setText(countdownText(remaining));
  countdownLbl_->sizeToFit();
}

std::string PXMoveBaseViewController::countdownText(long long remaining) {
  char text[64];
  if (remaining < 1) return kOverdueText;
  if (remaining <= 3600) {
    std::snprintf(text, sizeof text, "约%lld分钟", (remaining + 59) / 60);
  } else if (const long long rest = remaining % 3600; rest >= 60) {
    std::snprintf(text, sizeof text, "约%lld小时%lld分钟", remaining / 3600, rest / 60);
  } else {
    std::snprintf(text, sizeof text, "约%lld小时", remaining / 3600);
  }
  return text;
}

void PXMoveBaseViewController::delay() {
  delayAlertView_ = showAlert(kDelayTitle, kDelayMessage, kCancelButton, kOkButton);
}

void PXMoveBaseViewController::fireDelay() {
  sendDelayRequest();
  kit::MainQueue::post([weak = weakFactory_.weakPtr()] {
    if (weak) PXDelayAnimation::create(weak)->fireAnimations();
  });
}

void PXMoveBaseViewController::sendDelayRequest() {
  moveContext_.setDelay_times(moveContext_.delay_times() + 1);
  const double deadline = static_cast<double>(moveContext_.start_time()) + moveContext_.latest_expect();
  const double now = kit::Time::now().secondsSince1970();
  // An overdue trip gets ten minutes from now.
  const long long seconds = now <= deadline ? kDelaySeconds : static_cast<long long>(now - deadline) + kDelaySeconds;
  PXParams params{{"pos", moveContext_.curr_pos().toDictionary()},
                  {"delay", seconds},
                  {"context", moveContext_.toDictionaryWithKeys({"latest_expect", "delay_times", "time_used",
                                                                 "start_time"})}};
  PXGenericRequest::discard(std::move(delayRequest_));
  delayRequest_ = PXGenericRequest::create("move/" + std::to_string(moveContext_.move_id()) + "/delay",
                                           std::move(params));
  delayRequest_->doGet();
  moveContext_.setLatest_expect(
      static_cast<int32_t>(std::min<long long>(moveContext_.latest_expect() + seconds, INT32_MAX)));
}

void PXMoveBaseViewController::quitMove(bool fromButton) {
  if (!fromButton || moveContext_.is_arrived()) {
    arrived_ = true;
    sendQuitRequest();
    return;
  }
  arrived_ = moveContext_.to_pos() &&
             PXCoorUtil::isCoordinateNearTo(moveContext_.curr_pos().coordinate(), moveContext_.to_pos()->coordinate(),
                                            kArrivedDistance);
  if (arrived_) {
    sendQuitRequest();
  } else {
    quitAlertView_ = showAlert(kQuitTitle, filled(kQuitMessage), kCancelButton, kOkButton);
  }
}

void PXMoveBaseViewController::sendQuitRequest() {
  if (moveContext_.move_id() <= 0) return;
  moveContext_.setIs_arrived(arrived_);
  PXMoveEndService::sharedInstance().sendQuitRequestInBackground(
      false, [weak = weakFactory_.weakPtr()](const PXResult&, int, const std::string&) {
        if (weak) weak->realQuitMove();
      });
}

void PXMoveBaseViewController::realQuitMove() {
  kit::MainQueue::post([weak = weakFactory_.weakPtr()] {
    if (!weak || !weak->navigationController()) return;
    kit::NavigationController* navigation = weak->navigationController();
    for (kit::ViewController* screen : navigation->viewControllers()) {
      if (screen->className() == kHomeScreen) {
        navigation->popToViewController(screen, false);
        return;
      }
    }
    navigation->popToRootViewController(false);
  });
}

void PXMoveBaseViewController::onForceMoveDone(const kit::Notification& notification) {
  if (notification.userInfo["move_type"].intValue() != moveType) return;
  kit::NavigationController* navigation = navigationController();
  if (!navigation) return;
  const std::vector<kit::ViewController*> stack = navigation->viewControllers();
  if (stack.size() < 2) {
    navigation->popToRootViewController(false);
  } else {
    navigation->popToViewController(stack[1], false);
  }
}

void PXMoveBaseViewController::showWatchers() {
  // Laid over this screen's window; the list's "加好友" pushes on this stack.
  watchers_ = PXWatcherListViewController::showOver(*this);
}

void PXMoveBaseViewController::alarm() {
  if (!navigationController()) return;
  navigationController()->pushViewController(
      PXViewControllerScreen::controllerOf(PXScreenRegistry::sharedInstance().create(PXMessageScreen::kAlarm)), true);
}

// ---- A guardian's recording request ----

void PXMoveBaseViewController::notifyStartRecord(int64_t msgId) {
  pendingTasks_.push_back(kit::MainQueue::postDelayed(kit::milliseconds(100), [weak = weakFactory_.weakPtr(), msgId] {
    if (weak) weak->showStartRecordView(msgId);
  }));
}

bool PXMoveBaseViewController::canRecord() {
  // Only an answer that comes before the question returns counts.
  auto answer = std::make_shared<std::optional<bool>>();
  kit::AudioService::current().session().requestRecordPermission([answer](bool granted) { *answer = granted; });
  return answer->value_or(true);
}

void PXMoveBaseViewController::showStartRecordView(int64_t msgId) {
  const bool permitted = canRecord();
  if (!PXRecordingView::isRecording(baseView())) {
    baseView()->bringSubviewToFront(askRecordingView_);
    askRecordingView_->setHidden(false);
    if (!permitted) {
      if (recordPermissionAlertView_) recordPermissionAlertView_->delegate = nullptr;
      recordPermissionAlertView_ = showAlert("", kNoMicrophoneText, kSettingsButton, kOkButton);
      return;
    }
    askRecordingView_->startRecord();
  } else if (!permitted) {
    return;
  }
  const std::string id = std::to_string(msgId);
  std::optional<std::string>& ids = askRecordingView_->msg_ids;
  ids = ids && !ids->empty() ? *ids + "," + id : id;
}

void PXMoveBaseViewController::stopAskRecording() {
  if (!askRecordingView_->recording()) return;
  // Safe: the view belongs to this screen's view tree.
  askRecordingView_->onStop = [this] { askRecordingView_->setHidden(true); };
  askRecordingView_->forceStopRecord();
}

void PXMoveBaseViewController::applicationWillResignActive() { stopAskRecording(); }

void PXMoveBaseViewController::handleMemoryWarning() {
  PXBaseViewController::handleMemoryWarning();
  stopAskRecording();
}

void PXMoveBaseViewController::backBarButtonItemPressed(kit::Control& sender) {
  for (kit::TaskId task : pendingTasks_) kit::MainQueue::cancel(task);
  pendingTasks_.clear();
  pickTimer_.stop();
  countdownTimer_.stop();
  stopAskRecording();
  PXBaseViewController::backBarButtonItemPressed(sender);
}
