#include "travel/PXTrackViewController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/audio/PXFastServiceAudio.h"
#include "core/kit/PXTextMeasure.h"
#include "core/kit/QKString.h"
#include "core/location/PXCoorUtil.h"
#include "core/model/PXUser.h"
#include "core/net/PXRequestKeeper.h"
#include "core/net/PXRequestPath.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/GestureRecognizer.h"
#include "kit/gui/Image.h"
#include "kit/gui/Layer.h"
#include "kit/gui/Painter.h"
#include "kit/gui/Screen.h"
#include "travel/PXPhoneCall.h"
#include "travel/PXTrackManager.h"
#include "travel/PXTrackPlan.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/alerts/PXProgressOverlay.h"

namespace {

std::unique_ptr<kit::ImageView> imageViewIn(const kit::Rect& frame) {
  auto view = std::make_unique<kit::ImageView>();
  view->setFrame(frame);
  return view;
}

constexpr auto kRefreshInterval = std::chrono::seconds(30);
constexpr double kAskVolWindow = 15;  // seconds between remote-recording requests
constexpr double kLeastSpan = 0.006;  // degrees each way the map shows at least
constexpr double kButtonSide = 64;
constexpr double kHeaderHeight = 65;
constexpr char kUnknownPlace[] = "未知地点";

const PXRecordClass& trackClass() {
  static const PXRecordClass clz = PXRecordClass::of<PXTrackInfo>("PXTrackInfo");
  return clz;
}

std::unique_ptr<kit::Label> label(const kit::Rect& frame, const kit::Font& font, uint32_t rgb) {
  auto view = std::make_unique<kit::Label>(frame);
  view->setBackgroundColor(kit::Color::clear());
  view->setFont(font);
  view->setTextColor(kit::Color::fromRGB(rgb));
  return view;
}

std::string placeName(const std::optional<PXUserLocInfo>& pos) {
  if (!pos || qk_isBlank(pos->loc_name)) return kUnknownPlace;
  return pos->loc_name;
}

// A white square at half opacity, stretched over the world to pale the map.
kit::Image veilImage() {
  kit::ImageContext context({10, 10}, kit::Screen::main().scale());
  context.painter().fillRect({0, 0, 10, 10}, kit::Color::fromFloats(1, 1, 1, 0.5));
  return context.takeImage();
}

}  // namespace

PXTrackViewController::PXTrackViewController() = default;

PXTrackViewController::~PXTrackViewController() {
  cancelScheduled();
  if (mapView_) {
    mapView_->viewWillDisappear();
    mapView_->setDelegate(nullptr);
  }
  eventList_.stopPlayingIcon();
  // The other party is asked to record even when the user leaves at once.
  PXRequestKeeper::keep(std::move(askVolRequest_));
}

void PXTrackViewController::setTrackInfo(std::shared_ptr<PXTrackInfo> info, bool withPoints) {
  trackInfo_ = std::move(info);
  hasPoints_ = trackInfo_ && withPoints;
}

void PXTrackViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  if (mapView_) return;  // back after a memory warning: the content was kept
  lastTrackPOSTime_ = -1;
  newImportantEventFlag_ = false;
  eventListOpened_ = false;

  kit::View& base = *baseView();
  // The header slides up out of sight while the event panel is open.
  base.setClipsToBounds(true);
  auto map = std::make_unique<kit::MapView>();
  map->setFrame(base.bounds());
  map->setBackgroundColor(kit::Color::white());
  map->setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleHeight);
  map->addOverlay(std::make_shared<kit::GroundOverlay>(
      kit::LocationCoordinate2D{-90, -180}, kit::LocationCoordinate2D{90, 180}, veilImage()));
  map->rotateEnabled = false;
  map->overlookEnabled = false;
  map->changeWithTouchPointCenterEnabled = false;
  map->scrollEnabled = true;
  map->showMapScaleBar = false;
  map->showsUserLocation = false;
  map->setZoomLevel(16);
  map->setDelegate(weakFactory_.weakPtr());
  const PXLiteStorage& store = PXLiteStorage::sharedInstance();
  if (store.lat() != 0 && store.lng() != 0) map->setCenterCoordinate({store.lat(), store.lng()});
  map->setName("mapView");
  mapView_ = base.insertSubviewAt(std::move(map), 0);

  auto mask = std::make_unique<kit::View>(base.bounds());
  mask->setBackgroundColor(kit::Color::clear());
  mask->setHidden(true);
  mask->setName("maskView");
  // Safe: the recogniser belongs to this screen's view tree.
  mask->addGestureRecognizer(std::make_unique<kit::TapGestureRecognizer>(
      [this](kit::GestureRecognizer&) { closeTableList(); }));
  maskView_ = base.addSubview(std::move(mask));

  buildHeader();
  buildButtons();
  buildFooter();
  buildEventList();
  updateHeader();
  updateFooter();
  if (trackInfo_) updateViewWithTrackInfo();
}

void PXTrackViewController::buildHeader() {
  const double width = baseView()->bounds().width;
  auto header = std::make_unique<kit::View>(kit::Rect{10, 10, width - 20, kHeaderHeight});
  header->setBackgroundColor(kit::Color::clear());
  header->setName("headerView");
  headerView_ = baseView()->addSubview(std::move(header));
  const double w = headerView_->bounds().width;
  headerBGView_ = headerView_->addSubview(imageViewIn(headerView_->bounds()));
  headerBGView_->setImage(kit::Image::named("track_header_bg").resizable({6, 6, 6, 6}));
  currentLocationLbl_ =
      headerView_->addSubview(label({12, 12, w - 110, 18}, kit::Font::boldSystem(15), 0x5C5C5E));
  currentDetailLbl_ =
      headerView_->addSubview(label({12, 37, w - 110, 14}, kit::Font::system(12), 0xA1A1A1));
  eleValueImage_ = headerView_->addSubview(imageViewIn(kit::Rect{w - 96, 16, 24, 12}));
  eleValueLbl_ =
      headerView_->addSubview(label({w - 96, 34, 40, 14}, kit::Font::system(11), 0xA1A1A1));
  auto open = std::make_unique<kit::Button>(kit::Rect{w - 50, 12, 40, 40});
  open->setImage(kit::Image::named("track_event_openlist"), kit::ControlState::kNormal);
  open->setName("showEventListBtn");
  // Safe: the button belongs to this screen's view tree.
  open->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { openEventList(); });
  showEventListBtn_ = headerView_->addSubview(std::move(open));
  eventListNewFlagView_ = headerView_->addSubview(
      std::make_unique<kit::ImageView>(kit::Image::named("track_event_newflag")));
  eventListNewFlagView_->setFrame({w - 18, 12, 8, 8});
  eventListNewFlagView_->setHidden(true);
}

void PXTrackViewController::buildFooter() {
  const kit::Rect bounds = baseView()->bounds();
  auto footer = std::make_unique<kit::View>(
      kit::Rect{0, bounds.height - kFooterHeight, bounds.width, kFooterHeight});
  footer->setBackgroundColor(kit::Color::clear());
  footer->setName("footerView");
  footerView_ = baseView()->addSubview(std::move(footer));
  footerBGView_ = footerView_->addSubview(imageViewIn(footerView_->bounds()));
  footerBGView_->setImage(kit::Image::named("track_footer_bg").resizable({5, 1, 3, 1}));
  moveTypeImageView_ = footerView_->addSubview(imageViewIn(kit::Rect{10, 14, 24, 24}));
  startLocationLbl_ = footerView_->addSubview(
      label({43, 14, (bounds.width - 70) / 2, 16}, kit::Font::boldSystem(14), 0x5C5C5E));
  endLocationLbl_ = footerView_->addSubview(
      label({43 + (bounds.width - 70) / 2 + 10, 14, (bounds.width - 70) / 2 - 10, 16},
            kit::Font::boldSystem(14), 0x5C5C5E));
  expectTimeLbl_ =
      footerView_->addSubview(label({43, 44, 180, 15}, kit::Font::system(12), 0xEC8031));
  expectTimeLbl_->setTextAlignment(kit::TextAlign::kLeft);
  currentStatusView_ = footerView_->addSubview(imageViewIn(kit::Rect{231, 43, 61, 16}));
}

void PXTrackViewController::buildButtons() {
  const double width = baseView()->bounds().width;
  struct Spec {
    kit::Button** button;
    const char* image;
    const char* name;
    double x;
    void (PXTrackViewController::*action)();
  };
  const Spec specs[] = {
      {&call110Btn_, "track_call_110", "call110Btn", width - kButtonSide - 6,
       &PXTrackViewController::call110},
      {&askRecBtn_, "track_ask_rec", "askRecBtn", 6, &PXTrackViewController::askVol},
      {&callBabyBtn_, "track_call", "callBabyBtn", 6, &PXTrackViewController::callBaby},
      {&lastLocBtn_, "track_last_loc", "lastLocBtn", width - 50,
       &PXTrackViewController::selectLastLoc},
  };
  for (const Spec& spec : specs) {
    const bool small = spec.button == &lastLocBtn_;
    auto button = std::make_unique<kit::Button>(kit::Rect{
        spec.x, small ? 90.0 : 0.0, small ? 40.0 : kButtonSide, small ? 40.0 : kButtonSide});
    button->setImage(kit::Image::named(spec.image), kit::ControlState::kNormal);
    button->setName(spec.name);
    // Safe: the button belongs to this screen's view tree.
    button->addAction(kit::ControlEvent::kTouchUpInside,
                      [this, action = spec.action](kit::Control&) { (this->*action)(); });
    *spec.button = baseView()->addSubview(std::move(button));
  }
  callBabyBtn_->setImage(kit::Image::named("track_call_disable"), kit::ControlState::kDisabled);
  reLayoutButtons(true);
}

void PXTrackViewController::buildEventList() {
  eventList_.build(*baseView());
  if (trackInfo_) eventList_.setEvents({}, trackInfo_->move_info.start_time_date());
}

void PXTrackViewController::viewDidLayoutSubviews() {
  PXBaseViewController::viewDidLayoutSubviews();
  if (!mapView_ || eventListOpened_) return;
  const kit::Rect bounds = baseView()->bounds();
  footerView_->setFrame({0, bounds.height - kFooterHeight, bounds.width, kFooterHeight});
  mapView_->setFrame({0, 0, bounds.width, bounds.height - kFooterHeight});
  eventList_.eventListView()->setFrame({0, bounds.height, bounds.width, kPanelHeight});
  reLayoutButtons(true);
}

void PXTrackViewController::reLayoutButtons(bool panelHidden) {
  const kit::Rect bounds = baseView()->bounds();
  const double line =
      panelHidden ? bounds.height - kFooterHeight : bounds.height - kPanelHeight + 4;
  const auto place = [](kit::Button* button, double top) {
    kit::Rect frame = button->frame();
    frame.y = top;
    button->setFrame(frame);
  };
  place(call110Btn_, line - 79);
  place(askRecBtn_, line - 79);
  place(callBabyBtn_, askRecBtn_->isHidden() ? line - 79 : line - 153);
}

void PXTrackViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  visible_ = true;
  mapView_->setDelegate(weakFactory_.weakPtr());
  mapView_->viewWillAppear();
  startRefreshTrackInfo();
}

void PXTrackViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  visible_ = false;
  refreshTimer_.stop();
  mapView_->viewWillDisappear();
  mapView_->setDelegate(nullptr);
}

void PXTrackViewController::cancelScheduled() { refreshTimer_.stop(); }

void PXTrackViewController::handleMemoryWarning() {
  cancelScheduled();
  mapView_->viewWillDisappear();
  mapView_->setDelegate(nullptr);
  eventList_.stopPlayingIcon();
}

void PXTrackViewController::backBarButtonItemPressed(kit::Control& sender) {
  cancelScheduled();
  PXFastServiceAudio::sharedInstance().stopAudio();
  PXBaseViewController::backBarButtonItemPressed(sender);
}

void PXTrackViewController::startRefreshTrackInfo() {
  refreshTimer_.stop();
  request_.reset();
  PXParams params{{"from_time", lastTrackPOSTime_}};
  request_ = PXGenericRequest::create(PXRequestPath::fill("move/%@/locs", moveId_), std::move(params),
                                      weakFactory_.weakPtr(), trackClass());
  // Only the first loads are shown as loading; later refreshes run unseen.
  if (!(preTrackInfo_ && trackInfo_)) {
    if (PXProgressOverlay* overlay = PXProgressOverlay::showHUDAddedTo(*baseView(), true))
      overlay->setLabelText("正在获取轨迹...");
  }
  request_->doGet();
}

void PXTrackViewController::requestOnComplete(PXGenericRequest& request, const PXResult& result,
                                              int err_no, const std::string& /*msg*/) {
  if (&request != request_.get()) return;
  PXProgressOverlay::hideAllHUDsForView(*baseView(), true);
  // An error envelope may carry data too; only a successful reply replaces
  // the held track, and only with a track: each reply holds just the newer
  // points, so dropping the held track would lose the older ones.
  const PXTrackInfo* reply = err_no == 0 ? result.recordAs<PXTrackInfo>() : nullptr;
  if (reply) {
    // The trips list's record (a trip without points) counts as held too:
    // merging with it adds nothing, and the next refresh runs unseen.
    preTrackInfo_ = trackInfo_;
    trackInfo_ = std::make_shared<PXTrackInfo>(*reply);
    hasPoints_ = true;
    updateViewWithTrackInfo();
  } else if (!hasPoints_) {
    PXFastServiceAlertView::show("轨迹获取失败");
  }
  PXGenericRequest::discard(std::move(request_));
  // An answer that comes after the screen was left starts no refresh: it
  // starts again when the screen shows.
  if (!visible_ || (trackInfo_ && trackInfo_->move_info.isOver())) return;
  // Safe: the timer belongs to this screen.
  refreshTimer_.start(kRefreshInterval, [this] { startRefreshTrackInfo(); });
}

void PXTrackViewController::updateViewWithTrackInfo() {
  const PXMoveInfo& move = trackInfo_->move_info;
  const bool alarm = move.isAlarm();
  headerBGView_->setImage(kit::Image::named(alarm ? "track_header_error_bg" : "track_header_bg")
                              .resizable({6, 6, 6, 6}));
  eventListNewFlagView_->setImage(
      kit::Image::named(alarm ? "track_event_newflag_white" : "track_event_newflag"));
  showEventListBtn_->setImage(
      kit::Image::named(alarm ? "track_event_openlist_white" : "track_event_openlist"),
      kit::ControlState::kNormal);
  const kit::Color detail = alarm ? kit::Color::white() : kit::Color::fromRGB(0xA1A1A1);
  eleValueLbl_->setTextColor(detail);
  currentDetailLbl_->setTextColor(detail);

  askRecBtn_->setHidden(move.isOver());
  reLayoutButtons(eventList_.eventListView()->isHidden());
  callBabyBtn_->setEnabled(move.target_user && PXUser::isValidPhone(move.target_user->user_phone));
  updateFooter();
  if (!hasPoints_) return;

  const int64_t lastSeen = PXTrackManager::sharedInstance().getTrackLastAccessTime(moveId_);
  if (PXTrackPlan::mergeTrackPosPoints(preTrackInfo_.get(), *trackInfo_, lastSeen))
    newImportantEventFlag_ = true;
  currentPosInfo_.reset();
  if (!trackInfo_->pos_track.empty()) currentPosInfo_ = trackInfo_->pos_track.back();
  updateHeader();
  addMapOverlays(lastSeen);
  if (currentPosInfo_) {
    const int64_t time = currentPosInfo_->pos ? currentPosInfo_->pos->time : 0;
    lastTrackPOSTime_ = time;
    PXTrackManager::sharedInstance().saveTrackLastAccessTime(moveId_, time);
  }
}

void PXTrackViewController::addMapOverlays(int64_t lastSeen) {
  mapView_->removeAllAnnotations();
  if (newLine_) mapView_->removeOverlay(newLine_);
  if (preLine_) mapView_->removeOverlay(preLine_);
  preLine_.reset();
  newLine_.reset();
  currentAnnotation_.reset();
  lastAnnotation_.reset();

  const PXTrackPlan plan = PXTrackPlan::make(*trackInfo_, lastSeen);
  const PXMoveInfo& move = trackInfo_->move_info;
  std::vector<std::shared_ptr<kit::PointAnnotation>> pins;
  std::vector<std::shared_ptr<PXRouteAnnotation>> events;
  for (const PXTrackPlan::Pin& pin : plan.pins) {
    auto annotation = std::make_shared<PXRouteAnnotation>();
    annotation->coordinate = pin.locInfo.coordinate();
    annotation->locInfo = pin.locInfo;
    annotation->type = pin.type;
    if (pin.index) {
      annotation->info = trackInfo_->simple_pos_track[*pin.index];
      annotation->title = annotation->info->pos ? annotation->info->pos->loc_name : "";
    } else if (move.to_pos) {
      PXTrackPosInfo destination;
      destination.pos = move.to_pos;
      annotation->info = destination;
      annotation->title = move.to_pos->loc_name;
    }
    if (pin.isLast) {
      annotation->text = move.target_user ? move.target_user->short_user_name() : "";
      annotation->selected = true;
      currentAnnotation_ = annotation;
      lastAnnotation_ = annotation;
    }
    if (pin.isEvent) events.push_back(annotation);
    pins.push_back(annotation);
  }
  mapView_->addAnnotations(pins);
  eventList_.setEvents(std::move(events), move.start_time_date());
  if (!plan.seenLine.empty()) {
    preLine_ = std::make_shared<kit::Polyline>(plan.seenLine);
    mapView_->addOverlay(preLine_);
  }
  if (!plan.newLine.empty()) {
    newLine_ = std::make_shared<kit::Polyline>(plan.newLine);
    mapView_->addOverlay(newLine_);
  }
  if (plan.trackRegion) fitMapToTrack(*plan.trackRegion, plan.destination);
}

// The header, the locate button and the round call buttons float over the
// map, and a pin's picture stands above its point: pins are framed in the part
// of the map those leave free, either the band between the header and the
// lower buttons or the column between the lower buttons, whichever shows them
// larger. Pins keep a gap from the buttons, so that a pin in the corner of
// that part still reads as apart from them.
PXTrackViewController::Framing PXTrackViewController::framingFor(
    const kit::CoordinateRegion& pins) const {
  constexpr double kPinHeight = 45;
  constexpr double kPinHalfWidth = 20;
  constexpr double kGap = 16;
  const kit::Rect map = mapView_->frame();
  const double top = std::max(headerView_->frame().maxY(), lastLocBtn_->frame().maxY()) + kPinHeight;
  double buttonsTop = map.maxY();
  double leftColumn = 0;
  double rightColumn = map.width;
  for (const kit::Button* button : {call110Btn_, callBabyBtn_, askRecBtn_}) {
    if (button->isHidden()) continue;
    const kit::Rect frame = button->frame();
    buttonsTop = std::min(buttonsTop, frame.y);
    if (frame.midX() < map.midX()) {
      leftColumn = std::max(leftColumn, frame.maxX());
    } else {
      rightColumn = std::min(rightColumn, frame.x);
    }
  }
  const kit::Rect band{kPinHalfWidth, top, map.width - 2 * kPinHalfWidth, buttonsTop - kGap - top};
  const double columnMargin = kPinHalfWidth + kGap;
  const kit::Rect column{leftColumn + columnMargin, top, rightColumn - leftColumn - 2 * columnMargin,
                         map.maxY() - kGap - top};
  // Mercator draws a degree of latitude 1/cos(latitude) times as long as one
  // of longitude; scales are counted in degrees of longitude per point.
  const double stretch = 1 / std::max(0.01, std::cos(pins.center.latitude * std::numbers::pi / 180));
  const auto scale = [&](const kit::Rect& free) {
    if (free.width <= 0 || free.height <= 0) return std::numeric_limits<double>::infinity();
    return std::max(pins.span.longitudeDelta / free.width,
                    pins.span.latitudeDelta * stretch / free.height);
  };
  Framing framing;
  framing.free = scale(column) < scale(band) ? column : band;
  // Never closer than the whole map showing the least span each way.
  const double closest = map.width > 0 && map.height > 0
                             ? std::max(kLeastSpan / map.width, kLeastSpan * stretch / map.height)
                             : std::numeric_limits<double>::infinity();
  framing.scale = std::max(scale(framing.free), closest);
  return framing;
}

// A guardian follows where the friend walked and where they are now: that is
// framed and centred, never shrunk to a dot at the edge. The destination joins
// the frame while the track keeps at least half the size it has alone (one
// zoom level out); farther, it lies off the map (the footer names it, a drag
// shows it) rather than leaving a short walk small in a corner under its pins.
void PXTrackViewController::fitMapToTrack(const kit::CoordinateRegion& track,
                                          std::optional<kit::LocationCoordinate2D> destination) {
  kit::CoordinateRegion framed = track;
  Framing framing = framingFor(track);
  if (destination) {
    kit::CoordinateRegion withDestination = track;
    withDestination.span.latitudeDelta =
        std::max(track.span.latitudeDelta, 2 * std::abs(destination->latitude - track.center.latitude));
    withDestination.span.longitudeDelta = std::max(
        track.span.longitudeDelta, 2 * std::abs(destination->longitude - track.center.longitude));
    const Framing wider = framingFor(withDestination);
    if (wider.scale <= 2 * framing.scale) {
      framed = withDestination;
      framing = wider;
    }
  }
  const kit::Rect map = mapView_->frame();
  if (!std::isfinite(framing.scale) || framing.scale <= 0) {
    framed.span.latitudeDelta = std::max(kLeastSpan, framed.span.latitudeDelta);
    framed.span.longitudeDelta = std::max(kLeastSpan, framed.span.longitudeDelta);
    mapView_->setRegion(framed, false);
    return;
  }
  // The map's width in degrees of longitude alone sets the zoom.
  mapView_->setRegion({framed.center, {0, framing.scale * map.width}}, false);
  // Then move the map so that the framed centre lands in the middle of the free part.
  const kit::Point middle{map.width / 2, map.height / 2};
  mapView_->setCenterCoordinate(mapView_->convertPoint({2 * middle.x - framing.free.midX(),
                                                        2 * middle.y - framing.free.midY()}),
                                false);
}

void PXTrackViewController::updateHeader() {
  if (!currentPosInfo_) return;
  const PXUserLocInfo pos = currentPosInfo_->pos.value_or(PXUserLocInfo::unstamped());
  currentLocationLbl_->setText(placeName(currentPosInfo_->pos));
  const std::optional<std::string> leave = pos.leave_time_hr();
  currentDetailLbl_->setText(pos.time_hr() + (leave ? "-" + *leave : "") + " 精度" +
                             std::to_string(pos.degree) + "米");
  const bool alarm = trackInfo_ && trackInfo_->move_info.isAlarm();
  eleValueImage_->setImage(
      kit::Image::named(getEleValueImage(alarm ? "ele_big_" : "ele_big_color_", pos.ele)));
  eleValueLbl_->setText(std::to_string(pos.ele) + "%");
  eventListNewFlagView_->setHidden(!(newImportantEventFlag_ && !eventListOpened_));
  headerView_->bringSubviewToFront(eventListNewFlagView_);
}

void PXTrackViewController::updateFooter() {
  // Before a trip record is held the footer stays empty.
  if (!trackInfo_) {
    startLocationLbl_->setText("");
    endLocationLbl_->setText("");
    expectTimeLbl_->setText("");
    moveTypeImageView_->setImage(kit::Image());
    currentStatusView_->setHidden(true);
    return;
  }
  const PXMoveInfo& move = trackInfo_->move_info;
  moveTypeImageView_->setImage(
      kit::Image::named(move.move_type == 2 ? "track_move_type_car" : "track_move_type_walk"));
  const char* status = nullptr;
  if (move.isAlarm()) {
    status = "track_status_alarm";
  } else if (move.status == -100) {
    status = "track_status_timeout";
  } else if (move.isOver()) {
    status = "track_status_end";
  } else if (move.status == -3) {
    status = "track_status_delay";
  }
  currentStatusView_->setImage(status ? kit::Image::named(status) : kit::Image());
  currentStatusView_->setHidden(status == nullptr);
  startLocationLbl_->setText(move.from_pos ? move.from_pos->loc_name : "");
  endLocationLbl_->setText(move.to_pos ? move.to_pos->loc_name : "");
  const int64_t now = kit::Time::now().wholeSecondsSince1970();
  std::string text;
  if (move.isOver()) {
    text = "轨迹时间:" + move.start_time_hr() + "-" + move.arrive_time_hr();
  } else if (now < move.arrive_time) {
    text = "预计" + std::to_string((move.arrive_time - now) / 60) + "分钟后(" +
           move.arrive_time_hr() + ")到达";
  } else {
    text = "预计" + move.arrive_time_hr() + "到达, 已超时";
  }
  expectTimeLbl_->setText(text);
  const double width = std::min(180.0, std::ceil(expectTimeLbl_->sizeThatFits({0, 0}).width));
  kit::Rect frame = expectTimeLbl_->frame();
  expectTimeLbl_->setFrame({43, frame.y, width, frame.height});
  kit::Rect statusFrame = currentStatusView_->frame();
  statusFrame.x = 43 + width + 8;
  if (status) {
    statusFrame.width = currentStatusView_->image().size().width;
    statusFrame.height = currentStatusView_->image().size().height;
  }
  currentStatusView_->setFrame(statusFrame);
}

void PXTrackViewController::centerMapView(const PXUserBaiduLocInfo& loc) {
  mapView_->setCenterCoordinate(loc.coordinate(), true);
}

void PXTrackViewController::selectAnnotation(const std::shared_ptr<PXRouteAnnotation>& annotation) {
  if (!annotation) return;
  if (annotation == currentAnnotation_) {
    centerMapView(annotation->locInfo);
    return;
  }
  std::vector<std::shared_ptr<kit::PointAnnotation>> both{annotation};
  if (currentAnnotation_) {
    currentAnnotation_->selected = false;
    both.push_back(currentAnnotation_);
  }
  annotation->selected = true;
  // Removed and added again so that their views are made with the new look.
  mapView_->removeAnnotations(both);
  mapView_->addAnnotations(both);
  currentAnnotation_ = annotation;
  currentPosInfo_ = annotation->info;
  updateHeader();
  centerMapView(annotation->locInfo);
}

void PXTrackViewController::selectLastLoc() {
  if (lastAnnotation_) selectAnnotation(lastAnnotation_);
}

std::unique_ptr<kit::AnnotationView> PXTrackViewController::viewForAnnotation(
    kit::MapView& map, const std::shared_ptr<kit::PointAnnotation>& a) {
  auto* route = dynamic_cast<PXRouteAnnotation*>(a.get());
  return route ? route->getAnnotationView(map) : nullptr;
}

std::unique_ptr<kit::OverlayView> PXTrackViewController::viewForOverlay(
    kit::MapView& /*map*/, const std::shared_ptr<kit::Overlay>& o) {
  if (auto line = std::dynamic_pointer_cast<kit::Polyline>(o)) {
    auto view = std::make_unique<PXPolylineView>(line);
    view->fillColor = kit::Color::fromRGB(0xF18800);
    view->strokeColor = kit::Color::fromRGB(0xF18800);
    view->lineWidth = 5;
    return view;
  }
  if (std::dynamic_pointer_cast<kit::GroundOverlay>(o))
    return std::make_unique<kit::GroundOverlayView>(o);
  return nullptr;
}

// Remote recording.

void PXTrackViewController::askVol() {
  // Until the track has loaded, nobody is known to ask.
  if (askVolTargetUserId().empty()) {
    PXFastServiceAlertView::show("远程录音发送失败");
    return;
  }
  const double now = kit::Time::now().secondsSince1970();
  if (now - lastRequestVolTime_ < kAskVolWindow) {
    PXFastServiceAlertView::show("您请求远程录音太过频繁");
    return;
  }
  auto alert = std::make_unique<PXMaskAlertView>("", "", "正要远程请求对方10秒录音, 确认发起吗?",
                                                 weakFactory_.weakPtr(), "取消",
                                                 std::vector<std::string>{"远程录音"});
  askVolAlertView_ = PXMaskAlertView::show(std::move(alert));
}

void PXTrackViewController::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& /*alert*/,
                                                              long index) {
  askVolAlertView_.reset();
  if (index == 1) sendAskVolRequest();
}

std::string PXTrackViewController::askVolTargetUserId() const {
  return trackInfo_ && trackInfo_->move_info.target_user ? trackInfo_->move_info.target_user->user_id : "";
}

void PXTrackViewController::sendAskVolRequest() {
  const std::string userId = askVolTargetUserId();
  if (userId.empty()) return;
  lastRequestVolTime_ = kit::Time::now().secondsSince1970();
  // An earlier ask still on its way is not taken back.
  PXRequestKeeper::keep(std::move(askVolRequest_));
  PXParams params{{"move_id", moveId_}};
  askVolRequest_ = PXGenericRequest::create(PXRequestPath::fill("ask/%@/rec", userId), std::move(params));
  // Kept when the screen goes: the answer is told only while the screen is there.
  askVolRequest_->onSuccess = [weak = weakFactory_.weakPtr()](const PXResult&) {
    if (weak) PXFastServiceAlertView::show("远程录音已发送");
  };
  askVolRequest_->onError = [weak = weakFactory_.weakPtr()](int, const std::string&) {
    PXTrackViewController* self = weak.get();
    if (!self) return;
    PXFastServiceAlertView::show("远程录音发送失败");
    self->lastRequestVolTime_ = 0;
  };
  askVolRequest_->doPost();
}

// Calls.

void PXTrackViewController::callBaby() {
  if (!trackInfo_ || !trackInfo_->move_info.target_user) return;
  const std::string& phone = trackInfo_->move_info.target_user->user_phone;
  if (PXUser::isValidPhone(phone)) showPhoneActionSheet(phone);
}

void PXTrackViewController::call110() {
  const std::string city = trackInfo_ ? trackInfo_->move_info.target_citycode : "";
  showPhoneActionSheet(city + "110");
}

void PXTrackViewController::showPhoneActionSheet(const std::string& number) {
  auto sheet = std::make_unique<kit::ActionSheet>("", "取消", "", std::vector<std::string>{number});
  kit::WeakPtr<PXTrackViewController> weak = weakFactory_.weakPtr();
  sheet->onDismiss = [weak, number](int index) {
    PXTrackViewController* self = weak.get();
    if (self) self->callActionSheet_ = nullptr;
    if (index != 0) return;
    if (!PXPhoneCall::call(number)) PXPhoneCall::showUnavailableAlert();
  };
  callActionSheet_ = kit::SystemSheet::show(std::move(sheet));
}

// The event panel.

void PXTrackViewController::openEventList() {
  if (eventListOpened_) return;
  newImportantEventFlag_ = false;
  eventListOpened_ = true;
  const kit::Rect bounds = baseView()->bounds();
  eventList_.eventListView()->setFrame({0, bounds.height, bounds.width, kPanelHeight});
  eventList_.eventListView()->setHidden(false);
  eventListNewFlagView_->setHidden(true);
  kit::WeakPtr<PXTrackViewController> weak = weakFactory_.weakPtr();
  kit::View::animate(
      0.2,
      [this] {
        // Safe: the animation runs its changes at once.
        kit::Rect header = headerView_->frame();
        headerView_->setFrame({header.x, -75, header.width, header.height});
        kit::Rect last = lastLocBtn_->frame();
        lastLocBtn_->setFrame({last.x, 15, last.width, last.height});
      },
      [weak](bool) {
        PXTrackViewController* self = weak.get();
        if (!self || !self->eventListOpened_) return;
        kit::View::animate(0.3, [self] {
          const kit::Rect b = self->baseView()->bounds();
          self->eventList_.eventListView()->setFrame({0, b.height - kPanelHeight, b.width, kPanelHeight});
          self->reLayoutButtons(false);
        });
        self->maskView_->setHidden(false);
      });
}

void PXTrackViewController::closeTableList() {
  if (!eventListOpened_) return;
  eventListOpened_ = false;
  const kit::Rect bounds = baseView()->bounds();
  kit::WeakPtr<PXTrackViewController> weak = weakFactory_.weakPtr();
  kit::View::animate(
      0.3,
      [this, bounds] {
        // Safe: the animation runs its changes at once.
        eventList_.eventListView()->setFrame({0, bounds.height, bounds.width, kPanelHeight});
        reLayoutButtons(true);
      },
      [weak](bool) {
        PXTrackViewController* self = weak.get();
        if (!self || self->eventListOpened_) return;
        self->maskView_->setHidden(true);
        self->eventList_.eventListView()->setHidden(true);
        kit::View::animate(0.2, [self] {
          kit::Rect header = self->headerView_->frame();
          self->headerView_->setFrame({header.x, 10, header.width, header.height});
          kit::Rect last = self->lastLocBtn_->frame();
          self->lastLocBtn_->setFrame({last.x, 90, last.width, last.height});
        });
      });
}
