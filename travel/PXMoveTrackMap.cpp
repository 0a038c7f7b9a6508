#include "travel/PXMoveTrackMap.h"

#include <algorithm>
#include <cmath>

#include "core/kit/PXImageResizing.h"
#include "core/location/PXCoorUtil.h"
#include "core/location/PXMapPlaces.h"
#include "core/location/PXUserLocInfo.h"
#include "core/model/PXUser.h"
#include "core/move/PXMoveContext.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/MainQueue.h"

namespace {

// A track point as the map shows it.
PXUserBaiduLocInfo trackPoint(const kit::Value& dictionary) {
  return PXUserLocInfo::infoWithDictionary(dictionary).toUserBaiduLocInfo();
}

}  // namespace

PXMoveTrackMap::PXMoveTrackMap(PXMoveContext& context, PXMoveTripPlaces& places)
    : context_(context), places_(places) {}

PXMoveTrackMap::~PXMoveTrackMap() = default;

void PXMoveTrackMap::addMapView(kit::View& content) {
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
  mapView_ = content.addSubview(std::move(map));
  addGroundOverlay();
}

void PXMoveTrackMap::addGroundOverlay() {
  auto veil = std::make_shared<kit::GroundOverlay>(
      kit::LocationCoordinate2D{-88, -180}, kit::LocationCoordinate2D{90, 180},
      PXImageResizing::imageWithColor(kit::Color::fromWhite(1, 0.5f), {10, 10}));
  mapView_->addOverlay(veil);
}

void PXMoveTrackMap::initMap(int zoomLevel, kit::WeakPtr<kit::MapViewDelegate> delegate) {
  mapView_->rotateEnabled = false;
  mapView_->setDelegate(std::move(delegate));
  mapView_->overlookEnabled = false;
  mapView_->changeWithTouchPointCenterEnabled = false;
  mapView_->zoomEnabled = true;
  mapView_->zoomEnabledWithTap = true;
  mapView_->scrollEnabled = true;
  mapView_->showMapScaleBar = false;
  mapView_->setZoomLevel(static_cast<float>(zoomLevel));
  mapView_->showsUserLocation = false;
}

std::unique_ptr<kit::AnnotationView> PXMoveTrackMap::viewForAnnotation(
    kit::MapView& map, const std::shared_ptr<kit::PointAnnotation>& annotation) {
  auto* pin = dynamic_cast<PXRouteAnnotation*>(annotation.get());
  return pin ? pin->getAnnotationView(map) : nullptr;
}

std::unique_ptr<kit::OverlayView> PXMoveTrackMap::viewForOverlay(const std::shared_ptr<kit::Overlay>& overlay) {
  auto line = std::dynamic_pointer_cast<kit::Polyline>(overlay);
  if (!line) return nullptr;
  auto view = std::make_unique<PXPolylineView>(line);
  view->fillColor = kit::Color::fromRGB(kLineColor);
  view->strokeColor = kit::Color::fromRGB(kLineColor);
  view->lineWidth = kLineWidth;
  return view;
}

bool PXMoveTrackMap::isValidLoc(const PXUserBaiduLocInfo& info) { return info.lat > 0 && info.lng > 0; }

std::shared_ptr<PXRouteAnnotation> PXMoveTrackMap::drawAnnotation(const PXUserBaiduLocInfo& info) {
  if (!isValidLoc(info)) return nullptr;
  auto pin = std::make_shared<PXRouteAnnotation>();
  pin->coordinate = info.coordinate();
  pin->title = info.loc_name;
  pin->type = 1;
  pin->locInfo = info;
  return pin;
}

void PXMoveTrackMap::drawTrack(bool reframe) {
  PXMoveContext& context = context_;
  const kit::Value::Array& locs = context.move_locs();
  const uint64_t n = locs.size();
  if (n == static_cast<uint64_t>(drawedLocsCount_)) return;
  // The points up to the last drawing are "seen": the comparisons take
  // N - 1 without sign, so with nothing drawn before every point is seen.
  const uint64_t drawn = static_cast<uint64_t>(context.drawed_locs_count());
  const uint64_t lastSeen = drawn - 1;

  std::shared_ptr<PXRouteAnnotation>& endAnnotation = places_.endAnnotation;
  if (!endAnnotation && context.to_pos()) {
    places_.end = context.to_pos()->toUserBaiduLocInfo();
    endAnnotation = drawAnnotation(*places_.end);
  }
  if (n > 0) places_.start = trackPoint(locs.front());

  if (!extendTrack(lastSeen)) {
    mapView_->removeAllAnnotations();
    if (newLine_) mapView_->removeOverlay(newLine_);
    if (preLine_) mapView_->removeOverlay(preLine_);
    newLine_.reset();
    preLine_.reset();
    drawnTrack_ = DrawnTrack{};
    drawnTrack_->end = endAnnotation;
    if (endAnnotation) mapView_->addAnnotation(endAnnotation);

    std::vector<kit::LocationCoordinate2D> oldPoints;
    std::vector<kit::LocationCoordinate2D> newPoints;
    for (uint64_t i = 0; i < n; ++i) {
      const kit::LocationCoordinate2D point = trackPoint(locs[i]).coordinate();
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
  context.setDrawed_locs_count(static_cast<int32_t>(n));
  drawedLocsCount_ = static_cast<int>(n);
  if (reframe) {
    kit::MainQueue::post([weak = weakFactory_.weakPtr()] {
      if (weak) weak->keepTripInView(true);
    });
  } else {
    keepTripInView(false);
  }
}

void PXMoveTrackMap::addTrackPins(uint64_t from, uint64_t lastSeen, std::shared_ptr<PXRouteAnnotation> lastPin) {
  const kit::Value::Array& locs = context_.move_locs();
  const uint64_t n = locs.size();
  const uint64_t beforeLastSeen = lastSeen - 1;
  for (uint64_t i = from; i < n; ++i) {
    const PXUserBaiduLocInfo point = trackPoint(locs[i]);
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

bool PXMoveTrackMap::extendTrack(uint64_t lastSeen) {
  const std::shared_ptr<PXRouteAnnotation>& endAnnotation = places_.endAnnotation;
  // Only a drawing that this one continues: the points seen now are those
  // drawn then, both drawings had points seen, and the map holds just what
  // that drawing put there.
  if (!drawnTrack_ || drawnTrack_->count < 2 || lastSeen + 1 != drawnTrack_->count ||
      drawnTrack_->lastSeen + 1 < 2 || drawnTrack_->lastSeen > lastSeen || drawnTrack_->end != endAnnotation ||
      mapView_->annotationCount() != drawnTrack_->pins.size() + (endAnnotation ? 1 : 0) ||
      (preLine_ && !mapView_->viewForOverlay(preLine_.get())) || (newLine_ && !mapView_->viewForOverlay(newLine_.get()))) {
    return false;
  }
  const kit::Value::Array& locs = context_.move_locs();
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
  for (uint64_t i = seenFrom; i <= lastSeen; ++i) seenSince.push_back(trackPoint(locs[i]).coordinate());
  if (preLine_) {
    mapView_->appendToPolyline(preLine_, seenSince);
  } else if (seenSince.size() >= 2) {
    preLine_ = std::make_shared<kit::Polyline>(std::move(seenSince));
    mapView_->addOverlay(preLine_);
  }
  std::vector<kit::LocationCoordinate2D> newPoints;
  for (uint64_t i = lastSeen; i < n; ++i) newPoints.push_back(trackPoint(locs[i]).coordinate());
  if (newPoints.size() >= 2) {
    newLine_ = std::make_shared<kit::Polyline>(std::move(newPoints));
    mapView_->addOverlay(newLine_);
  }
  return true;
}

PXMoveTrackMap::Framing PXMoveTrackMap::framing(const std::optional<PXUserBaiduLocInfo>& startPosition,
                                                const PXUserBaiduLocInfo& destination) {
  std::vector<kit::LocationCoordinate2D> places;
  if (startPosition && isValidLoc(*startPosition)) places.push_back(startPosition->coordinate());
  places.push_back(destination.coordinate());
  return framing(places);
}

PXMoveTrackMap::Framing PXMoveTrackMap::framing(const std::vector<kit::LocationCoordinate2D>& places) {
  if (places.empty()) return {};
  Framing result{places.back(), std::nullopt};
  if (places.size() < 2) return result;
  double minLat = places[0].latitude, maxLat = minLat, minLng = places[0].longitude, maxLng = minLng;
  for (const kit::LocationCoordinate2D& at : places) {
    minLat = std::min(minLat, at.latitude);
    maxLat = std::max(maxLat, at.latitude);
    minLng = std::min(minLng, at.longitude);
    maxLng = std::max(maxLng, at.longitude);
  }
  result.center = {(minLat + maxLat) / 2, (minLng + maxLng) / 2};
  const kit::CoordinateSpan span{std::max((maxLat - minLat) * kLatitudeSpanFactor, kMinSpan),
                                 std::max(maxLng - minLng, kMinSpan)};
  result.region = kit::CoordinateRegion{result.center, span};
  return result;
}

void PXMoveTrackMap::adjustSizeAndCenter() {
  if (places_.end) adjustSizeAndCenter(*mapView_, places_.start, *places_.end);
}

void PXMoveTrackMap::adjustSizeAndCenter(kit::MapView& map, const std::optional<PXUserBaiduLocInfo>& startPosition,
                                         const PXUserBaiduLocInfo& destination) {
  applyFraming(map, framing(startPosition, destination));
}

void PXMoveTrackMap::applyFraming(kit::MapView& map, const Framing& frame) {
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

std::vector<kit::LocationCoordinate2D> PXMoveTrackMap::tripPlaces() const {
  std::vector<kit::LocationCoordinate2D> places;
  if (!places_.end) return places;
  if (places_.start && isValidLoc(*places_.start)) places.push_back(places_.start->coordinate());
  const kit::Value::Array& locs = context_.move_locs();
  if (!locs.empty()) {
    const PXUserBaiduLocInfo here = trackPoint(locs.back());
    if (isValidLoc(here)) places.push_back(here.coordinate());
  }
  places.push_back(places_.end->coordinate());
  return places;
}

bool PXMoveTrackMap::inFramedPart(kit::LocationCoordinate2D at) const {
  const kit::Size size = mapView_->bounds().size();
  if (size.width <= 2 * kPinSideMargin || size.height <= 0) return true;
  // Where the map is going, not where its animation is now.
  const kit::CoordinateRegion shown = mapView_->region();
  const kit::Point centre = kit::MapView::unitPoint(shown.center);
  const kit::Point west =
      kit::MapView::unitPoint({shown.center.latitude, shown.center.longitude - shown.span.longitudeDelta / 2});
  if (centre.x <= west.x) return true;
  const double world = size.width / 2 / (centre.x - west.x);
  const kit::Point p = kit::MapView::unitPoint(at);
  const double x = (p.x - centre.x) * world + size.width / 2;
  const double y = (p.y - centre.y) * world + size.height / 2;
  // A framing leaves kPinSideMargin on each side and stretches the places'
  // latitudes over 1 / kLatitudeSpanFactor of the height; a point of slack
  // keeps a place on that edge from asking again.
  constexpr double kSlack = 1;
  const double halfBand = size.height / 2 / kLatitudeSpanFactor;
  return x >= kPinSideMargin - kSlack && x <= size.width - kPinSideMargin + kSlack &&
         std::abs(y - size.height / 2) <= halfBand + kSlack;
}

void PXMoveTrackMap::keepTripInView(bool force) {
  const std::vector<kit::LocationCoordinate2D> places = tripPlaces();
  if (places.empty()) return;
  if (!force) {
    // The newest position (or the start) and the destination: the last two.
    const bool shown = std::all_of(places.end() - std::min<size_t>(places.size(), 2), places.end(),
                                   [this](kit::LocationCoordinate2D at) { return inFramedPart(at); });
    if (shown) return;
  }
  applyFraming(*mapView_, framing(places));
}

void PXMoveTrackMap::locateMeInMap() {
  const kit::LocationCoordinate2D me = context_.curr_pos().toUserBaiduLocInfo().coordinate();
  mapView_->setMapStatus({mapView_->zoomLevel(), me}, true);
}
