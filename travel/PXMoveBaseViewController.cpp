#include "travel/PXMoveBaseViewController.h"

#include "core/PXNotification.h"
#include "core/kit/QKView.h"
#include "core/location/PXLocationService.h"
#include "core/move/PXMoveContext.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/gui/Image.h"
#include "kit/gui/Screen.h"
#include "kit/services/MapComponent.h"

namespace {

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

}  // namespace

PXMoveBaseViewController::PXMoveBaseViewController() : moveContext_(PXMoveContext::sharedInstance()) {}

PXMoveBaseViewController::~PXMoveBaseViewController() = default;

// ---- Construction ----

void PXMoveBaseViewController::viewDidLoad() {
  PXLocationService::sharedInstance().startLocationOnForeground();
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(title());

  buildViews();
  buildOwnViews();
  if (runner_.resumeRunningTrip()) {
    QKView::setTop(*locateMeBtn_, 15);
  } else {
    kit::TextField* field = picker_.searchTextField();
    // Safe: the field belongs to this screen's view tree.
    field->shouldBeginEditing = [this](kit::TextField& f) { return textFieldShouldBeginEditing(f); };
    field->shouldClear = [this](kit::TextField& f) { return textFieldShouldClear(f); };
    picker_.prepareForChoosing(greenButtonBackground());
  }

  trackMap_.addMapView(*baseView());
  trackMap_.initMap(zoomLevel, weakFactory_.weakPtr());
  picker_.setMapView(*trackMap_.mapView());
  decorated_ = false;
  if (picker_.isChoosing()) {
    picker_.initServices();
    routeSearch_ = kit::MapComponent::current().createRouteSearch();
    routeSearch_->setDelegate(weakFactory_.weakPtr());
  }

  runner_.buildAskRecordingView();

  if (runner_.isRunning()) {
    layoutMovingViews(true);
  } else {
    layoutChooserViews(true);
  }
}

void PXMoveBaseViewController::buildViews() {
  picker_.buildChooserView(*baseView(), startMoveTitle);
  runner_.buildMovingView(*baseView(), {moveType, moveName, changeMoveTypeStr, quitMoveTitle},
                          whiteButtonBackground());
  buildButtons();
  picker_.buildTip();
}

void PXMoveBaseViewController::buildButtons() {
  const kit::Rect area = baseView()->bounds();
  const double right = area.width - kSideMargin - kButtonSize;
  watcherBtn_ = baseView()->addSubview(
      imageButton("watcherBtn", "move_watcher", {right, area.height - 105 - kButtonSize, kButtonSize, kButtonSize}));
  alarmBtn_ = baseView()->addSubview(
      imageButton("alarmBtn", "move_alarm", {right, area.height - 30 - kButtonSize, kButtonSize, kButtonSize}));
  runner_.buildDelayButton({kSideMargin, area.height - 30 - kButtonSize, kButtonSize, kButtonSize});
  locateMeBtn_ = baseView()->addSubview(
      imageButton("locateMeBtn", "move_locate_me", {kSideMargin, kLocateMeTop, kButtonSize, kButtonSize}));
  for (kit::Button* button : {watcherBtn_, alarmBtn_}) button->setAutoresizingMask(kit::kFlexibleLeftMargin);
  // Safe: the buttons belong to this screen's view tree.
  locateMeBtn_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { trackMap_.locateMeInMap(); });
  watcherBtn_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { runner_.showWatchers(); });
  alarmBtn_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { runner_.alarm(); });
  picker_.startMoveBtn()->addAction(kit::ControlEvent::kTouchUpInside,
                                    [this](kit::Control&) { runner_.startMove(); });
}

// ---- Layout ----

void PXMoveBaseViewController::layoutChooserViews(bool animated) {
  kit::View* chooser = picker_.chooserView();
  kit::View* fieldBackground = picker_.textFieldBGView();
  kit::View* field = picker_.searchTextField();
  runner_.movingView()->setHidden(true);
  chooser->setHidden(false);
  const double fieldBackgroundTop = PXMoveDestinationPicker::kTextFieldTop;
  const double fieldTop = PXMoveDestinationPicker::kSearchFieldTop;
  if (animated) {
    QKView::setTop(*fieldBackground, fieldBackgroundTop - kTopSlide);
    QKView::setTop(*field, fieldTop - kTopSlide);
    QKView::setTop(*locateMeBtn_, kLocateMeTop - kTopSlide);
    kit::View::animate(kTopSlideDuration, [this, fieldBackground, field, fieldBackgroundTop, fieldTop] {
      QKView::setTop(*fieldBackground, fieldBackgroundTop);
      QKView::setTop(*field, fieldTop);
      QKView::setTop(*locateMeBtn_, kLocateMeTop);
    });
  } else {
    QKView::setTop(*fieldBackground, fieldBackgroundTop);
    QKView::setTop(*field, fieldTop);
    QKView::setTop(*locateMeBtn_, kLocateMeTop);
  }
  baseView()->bringSubviewToFront(chooser);
  chooser->addSubview(mapView()->removeFromSuperview());
  chooser->bringSubviewToFront(fieldBackground);
  chooser->bringSubviewToFront(field);
  chooser->bringSubviewToFront(picker_.chooserFooterView());
  chooser->bringSubviewToFront(picker_.positionWaitingLbl());
  bringSideButtonsToFront();
  picker_.chooserFooterView()->setHidden(true);
  runner_.delayBtn()->setHidden(true);
  picker_.tipView()->setHidden(true);
  if (!PXLiteStorage::sharedInstance().map_tip_longpress()) picker_.showTip();
  baseView()->endEditing(true);
}

void PXMoveBaseViewController::layoutMovingViews(bool animated) {
  kit::View* content = baseView();
  kit::View* moving = runner_.movingView();
  kit::View* footer = runner_.footerView();
  kit::Button* locateMe = locateMeBtn_;
  const double h = content->bounds().height;
  picker_.chooserView()->setHidden(true);
  moving->setHidden(false);
  if (animated) {
    QKView::setTop(*footer, h);
    kit::View::animate(kPanelSlide, [footer, locateMe, h] {
      QKView::setTop(*footer, h - kPanelHeight);
      QKView::setTop(*locateMe, 15);
    });
  } else {
    QKView::setTop(*footer, h - kPanelHeight);
    QKView::setTop(*locateMe, 15);
  }
  content->bringSubviewToFront(moving);
  kit::MapView* map = mapView();
  moving->addSubview(map->removeFromSuperview());
  map->setFrame(moving->bounds());
  moving->bringSubviewToFront(footer);
  bringSideButtonsToFront();
  runner_.delayBtn()->setHidden(false);
  content->endEditing(true);
  runner_.timeUse();
}

void PXMoveBaseViewController::bringSideButtonsToFront() {
  for (kit::View* button : {static_cast<kit::View*>(watcherBtn_), static_cast<kit::View*>(alarmBtn_),
                            static_cast<kit::View*>(runner_.delayBtn()), static_cast<kit::View*>(locateMeBtn_)}) {
    baseView()->bringSubviewToFront(button);
  }
}

void PXMoveBaseViewController::viewDidLayoutSubviews() {
  PXBaseViewController::viewDidLayoutSubviews();
  if (!picker_.chooserView()) return;
  const kit::Rect area = baseView()->bounds();
  if (!runner_.isRunning()) {
    kit::View* footer = picker_.chooserFooterView();
    picker_.chooserView()->setFrame(area);
    footer->setFrame({0, area.height - kPanelHeight, area.width, kPanelHeight});
    mapView()->setFrame(area);
    if (footer->isHidden()) {
      picker_.hideChooserFooterView();
    } else {
      picker_.showChooserFooterView();
    }
  } else {
    kit::View* footer = runner_.footerView();
    runner_.movingView()->setFrame(area);
    mapView()->setFrame(area);
    footer->setFrame({0, area.height - kPanelHeight, area.width, kPanelHeight});
    placeSideButtons(mapView()->frame().maxY() - (footer->isHidden() ? 0 : kPanelHeight));
  }
  decorateViews();
}

void PXMoveBaseViewController::decorateViews() {
  if (decorated_) return;
  decorated_ = true;
  const float pixel = static_cast<float>(1 / kit::Screen::main().scale());
  addBorder(*runner_.footerView(), borderColor(), pixel, 0, 0, 0);
  addBorder(*picker_.chooserFooterView(), borderColor(), pixel, 0, 0, 0);
}

void PXMoveBaseViewController::placeSideButtons(double bottom) {
  kit::Button* delay = runner_.delayBtn();
  QKView::setTop(*watcherBtn_, bottom - 105 - watcherBtn_->frame().height);
  QKView::setTop(*alarmBtn_, bottom - 30 - alarmBtn_->frame().height);
  QKView::setTop(*delay, bottom - 30 - delay->frame().height);
}

// ---- Appearing and notices ----

void PXMoveBaseViewController::registerNotifications() {
  PXBaseViewController::registerNotifications();
  observe(PXNotification::kLocationUpdate, [this](const kit::Notification&) { onLocationUpdate(); });
  observe(PXNotification::kForceMoveDone, [this](const kit::Notification& n) { runner_.onForceMoveDone(n); });
  observe(PXNotification::kAlarmGateChange, [this](const kit::Notification& n) { runner_.alarmGateChanged(n); });
  observe(PXNotification::kMoveIdChange, [this](const kit::Notification&) { runner_.followStartedTrip(); });
  observe(PXNotification::kMoveReschedule, [this](const kit::Notification&) {
    if (runner_.isRunning() && isAppear_) runner_.timeUse();
  });
  observe(kit::ApplicationNotification::kWillResignActive,
          [this](const kit::Notification&) { applicationWillResignActive(); });
  observe(kit::ApplicationNotification::kDidBecomeActive, [this](const kit::Notification&) { didBecomeActive(); });
}

void PXMoveBaseViewController::onLocationUpdate() {
  if (runner_.isRunning() && isAppear_) trackMap_.drawTrack(false);
}

void PXMoveBaseViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  isAppear_ = true;
  mapView()->viewWillAppear();
  mapView()->setDelegate(weakFactory_.weakPtr());
  picker_.setServicesDelegate(true);
  if (routeSearch_) routeSearch_->setDelegate(weakFactory_.weakPtr());
  if (runner_.isRunning()) {
    trackMap_.drawTrack(true);
    runner_.timeUse();
  }
  runner_.closeIfTripEnded();
}

void PXMoveBaseViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  isAppear_ = false;
  mapView()->viewWillDisappear();
  mapView()->setDelegate(nullptr);
  picker_.setServicesDelegate(false);
  if (routeSearch_) routeSearch_->setDelegate(nullptr);
  runner_.stopCountdown();
  runner_.askRecordingView()->forceStopRecord();
}

// ---- Choosing ----

bool PXMoveBaseViewController::textFieldShouldClear(kit::TextField& field) {
  return picker_.textFieldShouldClear(field);
}

void PXMoveBaseViewController::onLongClick(kit::MapView& /*map*/, kit::LocationCoordinate2D coordinate) {
  picker_.onLongClick(coordinate);
}

void PXMoveBaseViewController::onClickedMapPoi(kit::MapView& /*map*/, const std::string& name,
                                               kit::LocationCoordinate2D coordinate) {
  picker_.onClickedMapPoi(name, coordinate);
}

void PXMoveBaseViewController::didSelectAnnotationView(kit::MapView& /*map*/, kit::AnnotationView* view) {
  picker_.didSelectAnnotationView(view);
}

void PXMoveBaseViewController::chooseDidComplete(const PXUserBaiduLocInfo& /*destination*/,
                                                 const PXUserBaiduLocInfo& /*startPosition*/) {}

kit::MapRoutePlanOption PXMoveBaseViewController::routePlan(const PXUserBaiduLocInfo& startPosition,
                                                          const PXUserBaiduLocInfo& destination) {
  return {{startPosition.coordinate(), startPosition.city_name}, {destination.coordinate(), destination.city_name}};
}

void PXMoveBaseViewController::destinationPickerPanelDidMove(double panelTop) { placeSideButtons(panelTop); }

void PXMoveBaseViewController::destinationPickerDidChooseDestination() { trackMap_.adjustSizeAndCenter(); }

void PXMoveBaseViewController::destinationPickerDidComplete(const PXUserBaiduLocInfo& destination,
                                                            const PXUserBaiduLocInfo& startPosition) {
  chooseDidComplete(destination, startPosition);
}

void PXMoveBaseViewController::destinationPickerCannotLocate() {
  if (runner_.isStartPending()) runner_.moveStartFailed();
}

// ---- Starting and running ----

void PXMoveBaseViewController::tripRunnerStartDidBegin() {
  picker_.startMoveBtn()->setEnabled(false);
  picker_.completeChoose();
}

void PXMoveBaseViewController::tripRunnerStartDidFail() {
  picker_.startDidFail();
  picker_.startMoveBtn()->setEnabled(true);
}

void PXMoveBaseViewController::tripRunnerDidStart() {
  picker_.endChoosing();
  // Safe: the animation changes only views of this screen.
  kit::View::animate(
      kPanelSlide, [this] { QKView::setTop(*picker_.chooserFooterView(), baseView()->bounds().height); },
      [weak = weakFactory_.weakPtr()](bool) {
        if (!weak) return;
        QKView::setTop(*weak->locateMeBtn_, kLocateMeTop);
        weak->layoutMovingViews(true);  // starts the countdown
        // The fresh start fix centred the map on the user: the walk shows
        // where it goes as well.
        weak->trackMap_.keepTripInView(true);
      });
}

bool PXMoveBaseViewController::isAlarmEntrance(const kit::View& view) const {
  for (const kit::View* v = &view; v; v = v->superview()) {
    if (v == alarmBtn_) return true;
  }
  return false;
}

void PXMoveBaseViewController::notifyStartRecord(int64_t msgId) { runner_.notifyStartRecord(msgId); }

void PXMoveBaseViewController::applicationWillResignActive() { runner_.stopAskRecording(); }

void PXMoveBaseViewController::handleMemoryWarning() {
  PXBaseViewController::handleMemoryWarning();
  runner_.stopAskRecording();
}

void PXMoveBaseViewController::backBarButtonItemPressed(kit::Control& sender) {
  runner_.cancelPending();
  picker_.stopPick();
  runner_.stopAskRecording();
  PXBaseViewController::backBarButtonItemPressed(sender);
}

// ---- Map ----

std::unique_ptr<kit::AnnotationView> PXMoveBaseViewController::viewForAnnotation(
    kit::MapView& map, const std::shared_ptr<kit::PointAnnotation>& annotation) {
  return trackMap_.viewForAnnotation(map, annotation);
}

std::unique_ptr<kit::OverlayView> PXMoveBaseViewController::viewForOverlay(
    kit::MapView& /*map*/, const std::shared_ptr<kit::Overlay>& overlay) {
  return trackMap_.viewForOverlay(overlay);
}
