#include "travel/PXMoveBaseViewController.h"

#include "core/PXNotification.h"
#include "core/kit/QKView.h"
#include "core/location/PXLocationService.h"
#include "core/move/PXMoveContext.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/gui/Font.h"
#include "kit/gui/Image.h"
#include "kit/gui/Screen.h"

namespace {

constexpr double kTopSlide = 20;  // the animated choosing layout starts this much higher
constexpr double kTopSlideDuration = 0.6;
constexpr double kButtonSize = 44;
constexpr double kSideMargin = 10;

std::unique_ptr<kit::ImageView> imageViewWithFrame(const kit::Rect& frame) {
  auto view = std::make_unique<kit::ImageView>();
  view->setFrame(frame);
  return view;
}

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

  currentStatus_ = kStatusChoosing;
  buildViews();
  buildOwnViews();
  if (moveContext_.move_id() != 0 && moveContext_.type() == moveType) {
    currentStatus_ = kStatusRunning;
    locNameLbl_->setText(moveContext_.to_pos() ? moveContext_.to_pos()->loc_name : "");
    QKView::setTop(*locateMeBtn_, 15);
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

  trackMap_.addMapView();
  trackMap_.initMap();
  decorated_ = false;
  if (currentStatus_ == kStatusChoosing) picker_.initServices();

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
  locateMeBtn_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { trackMap_.locateMeInMap(); });
  watcherBtn_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { runner_.showWatchers(); });
  alarmBtn_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { runner_.alarm(); });
  delayBtn_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { runner_.delay(); });
  startMoveBtn_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { runner_.startMove(); });
  quitMoveBtn_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { runner_.quitMove(true); });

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

void PXMoveBaseViewController::layoutChooserViews(bool animated) {
  movingView_->setHidden(true);
  chooserView_->setHidden(false);
  if (animated) {
    QKView::setTop(*textFieldBGView_, kTextFieldTop - kTopSlide);
    QKView::setTop(*searchTextField_, kSearchFieldTop - kTopSlide);
    QKView::setTop(*locateMeBtn_, kLocateMeTop - kTopSlide);
    kit::View::animate(kTopSlideDuration, [this] {
      QKView::setTop(*textFieldBGView_, kTextFieldTop);
      QKView::setTop(*searchTextField_, kSearchFieldTop);
      QKView::setTop(*locateMeBtn_, kLocateMeTop);
    });
  } else {
    QKView::setTop(*textFieldBGView_, kTextFieldTop);
    QKView::setTop(*searchTextField_, kSearchFieldTop);
    QKView::setTop(*locateMeBtn_, kLocateMeTop);
  }
  baseView()->bringSubviewToFront(chooserView_);
  chooserView_->addSubview(mapView()->removeFromSuperview());
  chooserView_->bringSubviewToFront(textFieldBGView_);
  chooserView_->bringSubviewToFront(searchTextField_);
  chooserView_->bringSubviewToFront(chooserFooterView_);
  bringSideButtonsToFront();
  chooserFooterView_->setHidden(true);
  delayBtn_->setHidden(true);
  tipView_->setHidden(true);
  if (!PXLiteStorage::sharedInstance().map_tip_longpress()) picker_.showTip();
  baseView()->endEditing(true);
}

void PXMoveBaseViewController::bringSideButtonsToFront() {
  for (kit::View* button : {static_cast<kit::View*>(watcherBtn_), static_cast<kit::View*>(alarmBtn_),
                            static_cast<kit::View*>(delayBtn_), static_cast<kit::View*>(locateMeBtn_)}) {
    baseView()->bringSubviewToFront(button);
  }
}

double PXMoveBaseViewController::contentHeight() const { return baseView()->bounds().height; }

void PXMoveBaseViewController::viewDidLayoutSubviews() {
  PXBaseViewController::viewDidLayoutSubviews();
  if (!chooserView_) return;
  const kit::Rect area = baseView()->bounds();
  if (currentStatus_ == kStatusChoosing) {
    chooserView_->setFrame(area);
    chooserFooterView_->setFrame({0, area.height - kPanelHeight, area.width, kPanelHeight});
    mapView()->setFrame(area);
    if (chooserFooterView_->isHidden()) {
      picker_.hideChooserFooterView();
    } else {
      picker_.showChooserFooterView();
    }
  } else {
    movingView_->setFrame(area);
    mapView()->setFrame(area);
    footerView_->setFrame({0, area.height - kPanelHeight, area.width, kPanelHeight});
    placeSideButtons(mapView()->frame().maxY() - (footerView_->isHidden() ? 0 : kPanelHeight));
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
  QKView::setTop(*watcherBtn_, bottom - 105 - watcherBtn_->frame().height);
  QKView::setTop(*alarmBtn_, bottom - 30 - alarmBtn_->frame().height);
  QKView::setTop(*delayBtn_, bottom - 30 - delayBtn_->frame().height);
}

void PXMoveBaseViewController::registerNotifications() {
  PXBaseViewController::registerNotifications();
  observe(PXNotification::kLocationUpdate, [this](const kit::Notification&) { onLocationUpdate(); });
  observe(PXNotification::kForceMoveDone, [this](const kit::Notification& n) { runner_.onForceMoveDone(n); });
  observe(PXNotification::kMoveReschedule, [this](const kit::Notification&) {
    if (currentStatus_ == kStatusRunning && isAppear_) runner_.timeUse();
  });
  observe(kit::ApplicationNotification::kWillResignActive,
          [this](const kit::Notification&) { applicationWillResignActive(); });
  observe(kit::ApplicationNotification::kDidBecomeActive, [this](const kit::Notification&) { didBecomeActive(); });
}

void PXMoveBaseViewController::onLocationUpdate() {
  if (currentStatus_ == kStatusRunning) trackMap_.drawTrack(false);
}

void PXMoveBaseViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  isAppear_ = true;
  mapView()->viewWillAppear();
  mapView()->setDelegate(weakFactory_.weakPtr());
  picker_.setServicesDelegate(true);
  if (currentStatus_ == kStatusRunning) {
    trackMap_.drawTrack(true);
    runner_.timeUse();
  }
}

void PXMoveBaseViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  isAppear_ = false;
  mapView()->viewWillDisappear();
  mapView()->setDelegate(nullptr);
  picker_.setServicesDelegate(false);
  runner_.stopCountdown();
  askRecordingView_->forceStopRecord();
}

// ---- Choosing ----

void PXMoveBaseViewController::locationManagerDidUpdateLocations(kit::LocationManager& manager,
                                                                 const std::vector<kit::Location>& locations) {
  picker_.didUpdateLocations(manager, locations);
}

void PXMoveBaseViewController::locationManagerDidFailWithError(kit::LocationManager& /*manager*/,
                                                               kit::LocationError /*error*/) {
  picker_.didFailWithError();
}

void PXMoveBaseViewController::onGetReverseGeoCodeResult(kit::MapGeoCodeSearch& searcher,
                                                         const kit::MapReverseGeoCodeResult& result, int errorCode) {
  picker_.onGetReverseGeoCodeResult(searcher, result, errorCode);
}

bool PXMoveBaseViewController::textFieldShouldClear(kit::TextField& field) {
  return picker_.textFieldShouldClear(field);
}

void PXMoveBaseViewController::pickLocation(const PXUserBaiduLocInfo& place) { picker_.pickLocation(place); }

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

// ---- Starting and running ----

void PXMoveBaseViewController::moveStartFailed() { runner_.moveStartFailed(); }

void PXMoveBaseViewController::layoutMovingViews(bool animated) { runner_.layoutMovingViews(animated); }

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

void PXMoveBaseViewController::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) {
  if (!runner_.maskAlertViewClickedButtonAtIndex(alert, index)) picker_.maskAlertViewClickedButtonAtIndex(alert, index);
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
