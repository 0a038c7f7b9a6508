#include "kit/services/MapView.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

#include "kit/gui/Font.h"
#include "kit/gui/GestureRecognizer.h"
#include "kit/gui/Painter.h"
#include "kit/gui/Path.h"
#include "kit/gui/Text.h"
#include "kit/gui/Touch.h"
#include "kit/services/MapComponent.h"

namespace kit {

namespace {

constexpr double kTileSize = 256;
constexpr float kMinZoom = 3;
constexpr float kMaxZoom = 21;
constexpr double kMaxLatitude = 85.05112878;

const Color kBackground = Color::fromRGB(0xF2EFE9);
const Color kGraticule = Color::fromRGB(0xDDD8CF);
const Color kPlace = Color::fromRGB(0x6B6B6B);
constexpr double kPlaceFontSize = 10;
constexpr double kWheelNotch = 40;  // points of wheel travel for half a zoom level
constexpr double kEarthCircumference = 40075016.686;  // metres at the equator
constexpr double kScaleBarMaxWidth = 80;
const Color kScaleBar = Color::fromRGB(0x4A4A4A);

// The longest round distance (1, 2 or 5 times a power of ten metres) not over `metres`.
double roundDistance(double metres) {
  const double power = std::pow(10, std::floor(std::log10(metres)));
  for (double step : {5.0, 2.0, 1.0}) {
    if (step * power <= metres) return step * power;
  }
  return power;
}


}  // namespace

AnnotationView::AnnotationView(std::shared_ptr<PointAnnotation> annotation, std::string reuseIdentifier)
    : annotation_(std::move(annotation)), reuseIdentifier_(std::move(reuseIdentifier)) {
  // The map takes the touches: a tap on a pin selects it there.
  setUserInteractionEnabled(false);
}

void AnnotationView::setImage(Image image) {
  image_ = std::move(image);
  Point c = center();
  setFrame(Rect(0, 0, image_.size().width, image_.size().height));
  setCenter(c);
  if (map_ != nullptr) map_->pinViewChanged();
  setNeedsDisplay();
}

void AnnotationView::setCenterOffset(Point offset) {
  centerOffset_ = offset;
  if (map_ != nullptr) map_->pinViewChanged();
}

void AnnotationView::draw(Painter& painter) {
  if (!image_.isNull()) painter.drawImage(image_, bounds());
}

// The line's projection (Web-Mercator, world of size 1) cut into stretches
// of kStretch segments, each with its bounding box and its simplified points
// for the last few zooms drawn. A stretch's last point is the next one's first.
struct OverlayPathView::Geometry {
  static constexpr size_t kStretch = 256;
  static constexpr size_t kZoomsKept = 3;
  struct Simplified {
    float zoom = 0;
    std::vector<uint32_t> kept;  // indices into `unit`
  };
  struct Stretch {
    size_t first = 0;
    size_t last = 0;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    std::vector<Simplified> byZoom;  // the newest last
  };
  std::vector<Point> unit;
  std::vector<Stretch> stretches;

  // Takes in points added to the line since the last call, projected by `project`.
  template <typename Project>
  void update(const std::vector<LocationCoordinate2D>& points, Project project) {
    if (points.size() == unit.size()) return;
    if (points.size() < unit.size()) {  // not a grown line: start again
      unit.clear();
      stretches.clear();
    }
    for (size_t i = unit.size(); i < points.size(); ++i) unit.push_back(project(points[i]));
    const size_t n = unit.size();
    if (n < 2) return;
    // The last stretch, when short, takes the new points in.
    if (!stretches.empty() && stretches.back().last - stretches.back().first < kStretch) stretches.pop_back();
    size_t from = stretches.empty() ? 0 : stretches.back().last;
    while (from < n - 1) {
      Stretch s;
      s.first = from;
      s.last = std::min(from + kStretch, n - 1);
      s.minX = s.maxX = unit[from].x;
      s.minY = s.maxY = unit[from].y;
      for (size_t i = from + 1; i <= s.last; ++i) {
        s.minX = std::min(s.minX, unit[i].x);
        s.maxX = std::max(s.maxX, unit[i].x);
        s.minY = std::min(s.minY, unit[i].y);
        s.maxY = std::max(s.maxY, unit[i].y);
      }
      from = s.last;
      stretches.push_back(std::move(s));
    }
  }

  // Distance from p to the segment a-b.
  static double distanceToSegment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
  }

  // The stretch's points that Douglas-Peucker keeps within `tolerance`.
  const std::vector<uint32_t>& simplified(Stretch& s, float zoom, double tolerance) {
    for (const Simplified& known : s.byZoom) {
      if (known.zoom == zoom) return known.kept;
    }
    std::vector<bool> keep(s.last - s.first + 1, false);
    keep.front() = keep.back() = true;
    std::vector<std::pair<size_t, size_t>> pending{{s.first, s.last}};
    while (!pending.empty()) {
      const auto [a, b] = pending.back();
      pending.pop_back();
      double farthest = 0;
      size_t at = a;
      for (size_t i = a + 1; i < b; ++i) {
        const double d = distanceToSegment(unit[i], unit[a], unit[b]);
        if (d > farthest) {
          farthest = d;
          at = i;
        }
      }
      if (farthest <= tolerance) continue;
      keep[at - s.first] = true;
      pending.emplace_back(a, at);
      pending.emplace_back(at, b);
    }
    Simplified result{zoom, {}};
    for (size_t i = 0; i < keep.size(); ++i) {
      if (keep[i]) result.kept.push_back(static_cast<uint32_t>(s.first + i));
    }
    if (s.byZoom.size() == kZoomsKept) s.byZoom.erase(s.byZoom.begin());
    s.byZoom.push_back(std::move(result));
    return s.byZoom.back().kept;
  }
};

OverlayPathView::OverlayPathView(std::shared_ptr<Overlay> overlay)
    : OverlayView(std::move(overlay)), geometry_(std::make_unique<Geometry>()) {}

OverlayPathView::~OverlayPathView() = default;

std::vector<std::vector<Point>> OverlayPathView::visibleRuns(const MapView& map) {
  std::vector<std::vector<Point>> runs;
  const auto* line = dynamic_cast<const Polyline*>(overlay().get());
  if (line == nullptr) return runs;
  Geometry& g = *geometry_;
  g.update(line->points(), [&map](LocationCoordinate2D point) { return map.projected(point); });
  if (g.unit.size() < 2) return runs;

  // As convertCoordinate() computes it, so the points are the same.
  const double world = map.worldSize();
  const Point c = map.projectedCentre();
  const double halfWidth = map.bounds().width / 2;
  const double halfHeight = map.bounds().height / 2;
  auto toMap = [&](Point u) { return Point{(u.x - c.x) * world + halfWidth, (u.y - c.y) * world + halfHeight}; };
  // A part of the line farther out than its caps and joins reach draws nothing.
  const double margin = 2 * std::max(lineWidth, 0.0) + 4;
  const double left = -margin, top = -margin;
  const double right = map.bounds().width + margin, bottom = map.bounds().height + margin;
  const double unitMargin = (margin + 1) / world;
  const double unitLeft = c.x - halfWidth / world - unitMargin, unitRight = c.x + halfWidth / world + unitMargin;
  const double unitTop = c.y - halfHeight / world - unitMargin, unitBottom = c.y + halfHeight / world + unitMargin;

  // Simplified for a quarter level below the zoom drawn: a few steps of zoom share it.
  const float zoom = std::floor(map.zoomLevel_ * 4) / 4;
  const double tolerance = kSimplifyTolerance / (kTileSize * std::exp2(static_cast<double>(zoom)));
  std::vector<Point> run;
  auto endRun = [&] {
    if (run.size() >= 2) runs.push_back(std::move(run));
    run.clear();
  };
  for (Geometry::Stretch& s : g.stretches) {
    if (s.maxX < unitLeft || s.minX > unitRight || s.maxY < unitTop || s.minY > unitBottom) {
      endRun();
      continue;
    }
    const std::vector<uint32_t>& kept = g.simplified(s, zoom, tolerance);
    Point from = toMap(g.unit[kept.front()]);
    for (size_t k = 1; k < kept.size(); ++k) {
      const Point to = toMap(g.unit[kept[k]]);
      const bool shows = std::max(from.x, to.x) >= left && std::min(from.x, to.x) <= right &&
                         std::max(from.y, to.y) >= top && std::min(from.y, to.y) <= bottom;
      if (shows) {
        if (run.empty()) run.push_back(from);
        run.push_back(to);
      } else {
        endRun();
      }
      from = to;
    }
  }
  endRun();
  return runs;
}

void OverlayPathView::drawOverlay(const MapView& map, Painter& painter) {
  const std::vector<std::vector<Point>> runs = visibleRuns(map);
  if (!runs.empty()) renderPoints(runs, painter);
}

void OverlayPathView::renderPoints(const std::vector<std::vector<Point>>& runs, Painter& painter) {
  renderLinesWithPoints(runs, strokeColor, lineWidth, false, painter);
}

void OverlayPathView::renderLinesWithPoints(const std::vector<std::vector<Point>>& runs, Color color, double width,
                                            bool closed, Painter& painter) const {
  if (!closed) {
    // One path, so that where runs cross the colour is laid once.
    Path path;
    bool any = false;
    for (const std::vector<Point>& points : runs) {
      if (points.size() < 2) continue;
      path.moveTo(points[0]);
      for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
      any = true;
    }
    if (any) painter.strokePath(path, color, width, LineCap::kRound, LineJoin::kRound);
    return;
  }
  for (const std::vector<Point>& points : runs) {
    if (points.size() < 2) continue;
    Path path;
    path.moveTo(points[0]);
    for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    path.close();
    painter.fillPath(path, fillColor);
    painter.strokePath(path, color, width, LineCap::kRound);
  }
}

void GroundOverlayView::drawOverlay(const MapView& map, Painter& painter) {
  const auto* ground = dynamic_cast<const GroundOverlay*>(overlay().get());
  if (ground == nullptr || ground->image().isNull()) return;
  Point sw = map.convertCoordinate(ground->southWest());
  Point ne = map.convertCoordinate(ground->northEast());
  Rect box(std::min(sw.x, ne.x), std::min(sw.y, ne.y), std::abs(ne.x - sw.x), std::abs(sw.y - ne.y));
  painter.drawImage(ground->image(), box);
}

Point MapView::unitPoint(LocationCoordinate2D c) {
  double lat = std::clamp(c.latitude, -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180;
  return {(c.longitude + 180) / 360, (1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / std::numbers::pi) / 2};
}

LocationCoordinate2D MapView::unitCoordinate(Point p) {
  double n = std::numbers::pi * (1 - 2 * p.y);
  return {std::atan(std::sinh(n)) * 180 / std::numbers::pi, p.x * 360 - 180};
}

MapView::MapView() {
  setClipsToBounds(true);
  addGestureRecognizer(std::make_unique<LongPressGestureRecognizer>([this](GestureRecognizer& g) {
    if (g.state() == GestureRecognizer::State::kBegan) handleLongPress(g.locationInView(this));
  }));
  addGestureRecognizer(std::make_unique<PanGestureRecognizer>([this](GestureRecognizer& g) {
    if (g.state() == GestureRecognizer::State::kBegan) {
      finishAnimation();
      panStart_ = center_;
    }
    if (g.state() == GestureRecognizer::State::kBegan || g.state() == GestureRecognizer::State::kChanged) {
      handlePan(g.translation());
    }
  }));
}

MapView::~MapView() = default;

double MapView::worldSize() const { return kTileSize * std::exp2(static_cast<double>(zoomLevel_)); }

void MapView::moveTo(LocationCoordinate2D center, float zoom) {
  center_ = center;
  zoomLevel_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  setNeedsLayout();
  setNeedsDisplay();
}

void MapView::goTo(LocationCoordinate2D center, float zoom, bool animated) {
  // The map opens where it is first put, without a flight from its default place.
  const bool fly = animated && placed_;
  placed_ = true;
  if (fly) {
    animateTo(center, zoom);
    return;
  }
  finishAnimation();
  moveTo(center, zoom);
}

void MapView::setCenterCoordinate(LocationCoordinate2D center, bool animated) {
  goTo(center, zoomLevel(), animated);
}

void MapView::setZoomLevel(float zoomLevel) {
  finishAnimation();
  moveTo(center_, zoomLevel);
}

Point MapView::projected(LocationCoordinate2D coordinate) const {
  const MapTileLayer* tiles = tileLayer();
  return unitPoint(tiles ? tiles->tileCoordinate(coordinate) : coordinate);
}

LocationCoordinate2D MapView::unprojected(Point world) const {
  const MapTileLayer* tiles = tileLayer();
  const LocationCoordinate2D coordinate = unitCoordinate(world);
  return tiles ? tiles->mapCoordinate(coordinate) : coordinate;
}

Point MapView::projectedCentre() const {
  if (!projectedCentre_ || !(projectedCentre_->first == center_)) projectedCentre_.emplace(center_, projected(center_));
  return projectedCentre_->second;
}

MapViewport MapView::viewport() const { return {projectedCentre(), worldSize(), bounds().size()}; }

MapViewport MapView::targetViewport() const {
  if (!move_) return viewport();
  return {projected(move_->toCenter), kTileSize * std::exp2(static_cast<double>(move_->toZoom)), bounds().size()};
}

void MapView::animateTo(LocationCoordinate2D center, float zoom) {
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  move_ = Move{center_, center, zoomLevel_, zoom, TimeTicks::now()};
  // Safe: the timer belongs to this view.
  frameTimer_.start(milliseconds(16), [this] { stepAnimation(); });
}

void MapView::stepAnimation() {
  if (!move_) return;
  const double t = std::min(1.0, std::chrono::duration<double>(TimeTicks::now() - move_->start).count() / kAnimationSeconds);
  if (t >= 1) {
    finishAnimation();
    return;
  }
  // Eased out: fast at first, settling at the end.
  const double eased = 1 - (1 - t) * (1 - t);
  const Point from = projected(move_->fromCenter);
  const Point to = projected(move_->toCenter);
  center_ = unprojected({from.x + (to.x - from.x) * eased, from.y + (to.y - from.y) * eased});
  zoomLevel_ = static_cast<float>(move_->fromZoom + (move_->toZoom - move_->fromZoom) * eased);
  setNeedsLayout();
  setNeedsDisplay();
}

void MapView::finishAnimation() {
  if (!move_) return;
  const Move done = *move_;
  move_.reset();
  frameTimer_.stop();
  moveTo(done.toCenter, done.toZoom);
}

CoordinateRegion MapView::region() const {
  // The region where the map is going: its span at the target zoom.
  const double world = kTileSize * std::exp2(static_cast<double>(zoomLevel()));
  const LocationCoordinate2D center = centerCoordinate();
  const Point c = unitPoint(center);
  const LocationCoordinate2D topLeft =
      unitCoordinate({c.x - bounds().width / 2 / world, c.y - bounds().height / 2 / world});
  const LocationCoordinate2D bottomRight =
      unitCoordinate({c.x + bounds().width / 2 / world, c.y + bounds().height / 2 / world});
  return {center, {topLeft.latitude - bottomRight.latitude, bottomRight.longitude - topLeft.longitude}};
}

void MapView::setRegion(const CoordinateRegion& region, bool animated) {
  const Size size = bounds().size();
  double zoom = kMaxZoom;
  if (region.span.longitudeDelta > 0 && size.width > 0) {
    zoom = std::min(zoom, std::log2(size.width * 360 / region.span.longitudeDelta / kTileSize));
  }
  if (region.span.latitudeDelta > 0 && size.height > 0) {
    double north = unitPoint({region.center.latitude + region.span.latitudeDelta / 2, 0}).y;
    double south = unitPoint({region.center.latitude - region.span.latitudeDelta / 2, 0}).y;
    if (south > north) zoom = std::min(zoom, std::log2(size.height / (south - north) / kTileSize));
  }
  goTo(region.center, static_cast<float>(zoom), animated);
}

void MapView::setMapStatus(const MapStatus& status, bool animated) {
  goTo(status.targetGeoPt, status.zoomLevel, animated);
}

void MapView::viewWillAppear() {
  paused_ = false;
  setNeedsDisplay();
}

void MapView::viewWillDisappear() { paused_ = true; }

void MapView::setNamedPlaces(std::vector<NamedPlace> places) {
  places_ = std::move(places);
  placesKnown_ = true;
  setNeedsDisplay();
}

const std::vector<MapView::NamedPlace>& MapView::namedPlaces() {
  if (placesKnown_) return places_;
  // The map component may know the application's cities; asked again, now
  // and then rather than on every frame, until it answers some.
  const TimeTicks now = TimeTicks::now();
  if (placesAskedAt_ && now - *placesAskedAt_ < seconds(5)) return places_;
  placesAskedAt_ = now;
  for (const MapPlace& place : MapComponent::current().knownPlaces()) places_.push_back({place.name, place.point});
  placesKnown_ = !places_.empty();
  return places_;
}

Point MapView::convertCoordinate(LocationCoordinate2D coordinate) const {
  return viewport().pointForWorld(projected(coordinate));
}

LocationCoordinate2D MapView::convertPoint(Point point) const { return unprojected(viewport().worldForPoint(point)); }

void MapView::addAnnotation(std::shared_ptr<PointAnnotation> annotation) {
  if (!annotation) return;
  Pin pin{annotation, nullptr};
  if (MapViewDelegate* d = delegate()) {
    if (std::unique_ptr<AnnotationView> view = d->viewForAnnotation(*this, annotation)) {
      view->setAnnotation(annotation);
      view->map_ = this;
      pin.view = addSubview(std::move(view));
    }
  }
  pins_.push_back(std::move(pin));
  setNeedsLayout();
}

void MapView::addAnnotations(const std::vector<std::shared_ptr<PointAnnotation>>& annotations) {
  for (const auto& a : annotations) addAnnotation(a);
}

void MapView::takeBackView(AnnotationView* pinView) {
  std::unique_ptr<View> removed = pinView->removeFromSuperview();
  std::unique_ptr<AnnotationView> view(static_cast<AnnotationView*>(removed.release()));
  view->map_ = nullptr;
  view->setAnnotation(nullptr);
  if (!view->reuseIdentifier().empty()) reusable_[view->reuseIdentifier()].push_back(std::move(view));
}

void MapView::removeAnnotation(const std::shared_ptr<PointAnnotation>& annotation) {
  // From the end: the newest pins are the ones most often taken away.
  auto it = std::find_if(pins_.rbegin(), pins_.rend(), [&](const Pin& p) { return p.annotation == annotation; });
  if (it == pins_.rend()) return;
  const size_t index = static_cast<size_t>(pins_.rend() - it) - 1;
  if (it->view != nullptr) takeBackView(it->view);
  pins_.erase(pins_.begin() + static_cast<long>(index));
  placedPins_ = std::min(placedPins_, index);
}

void MapView::removeAnnotations(const std::vector<std::shared_ptr<PointAnnotation>>& annotations) {
  if (annotations.size() == 1) {
    removeAnnotation(annotations.front());
    return;
  }
  const std::unordered_set<const PointAnnotation*> gone = [&] {
    std::unordered_set<const PointAnnotation*> set;
    for (const auto& a : annotations) set.insert(a.get());
    return set;
  }();
  // Views newest first, each then near the end of the subviews: linear in the pins.
  size_t firstGone = pins_.size();
  for (size_t i = pins_.size(); i-- > 0;) {
    if (!gone.contains(pins_[i].annotation.get())) continue;
    firstGone = i;
    if (pins_[i].view != nullptr) takeBackView(pins_[i].view);
  }
  std::erase_if(pins_, [&](const Pin& p) { return gone.contains(p.annotation.get()); });
  placedPins_ = std::min(placedPins_, firstGone);
}

void MapView::removeAllAnnotations() {
  for (size_t i = pins_.size(); i-- > 0;) {
    if (pins_[i].view != nullptr) takeBackView(pins_[i].view);
  }
  pins_.clear();
  placedPins_ = 0;
}

std::vector<std::shared_ptr<PointAnnotation>> MapView::annotations() const {
  std::vector<std::shared_ptr<PointAnnotation>> result;
  for (const Pin& p : pins_) result.push_back(p.annotation);
  return result;
}

AnnotationView* MapView::viewForAnnotation(const PointAnnotation* annotation) const {
  for (auto it = pins_.rbegin(); it != pins_.rend(); ++it) {
    if (it->annotation.get() == annotation) return it->view;
  }
  return nullptr;
}

std::unique_ptr<AnnotationView> MapView::dequeueReusableAnnotationView(const std::string& identifier) {
  auto it = reusable_.find(identifier);
  if (it == reusable_.end() || it->second.empty()) return nullptr;
  std::unique_ptr<AnnotationView> view = std::move(it->second.back());
  it->second.pop_back();
  return view;
}

void MapView::addOverlay(std::shared_ptr<Overlay> overlay) {
  if (!overlay) return;
  std::unique_ptr<OverlayView> view;
  if (MapViewDelegate* d = delegate()) view = d->viewForOverlay(*this, overlay);
  if (!view && std::dynamic_pointer_cast<GroundOverlay>(overlay)) view = std::make_unique<GroundOverlayView>(overlay);
  layers_.push_back({std::move(overlay), std::move(view)});
  setNeedsDisplay();
}

void MapView::appendToPolyline(const std::shared_ptr<Polyline>& line,
                               const std::vector<LocationCoordinate2D>& points) {
  if (!line || points.empty()) return;
  line->points_.insert(line->points_.end(), points.begin(), points.end());
  setNeedsDisplay();
}

void MapView::removeOverlay(const std::shared_ptr<Overlay>& overlay) {
  std::erase_if(layers_, [&](const Layer& l) { return l.overlay == overlay; });
  setNeedsDisplay();
}

std::vector<std::shared_ptr<Overlay>> MapView::overlays() const {
  std::vector<std::shared_ptr<Overlay>> result;
  for (const Layer& l : layers_) result.push_back(l.overlay);
  return result;
}

OverlayView* MapView::viewForOverlay(const Overlay* overlay) const {
  for (const Layer& l : layers_) {
    if (l.overlay.get() == overlay) return l.view.get();
  }
  return nullptr;
}

void MapView::layoutSubviews() { placeAnnotationViews(); }

void MapView::placeAnnotationViews() {
  const Placement now{center_, zoomLevel_, bounds().size()};
  const size_t from = placedFor_ == now ? std::min(placedPins_, pins_.size()) : 0;
  for (size_t i = from; i < pins_.size(); ++i) {
    const Pin& p = pins_[i];
    if (p.view == nullptr) continue;
    p.view->setCenter(convertCoordinate(p.annotation->coordinate) + p.view->centerOffset());
  }
  placedFor_ = now;
  placedPins_ = pins_.size();
}

void MapView::pinViewChanged() {
  placedFor_.reset();
  setNeedsLayout();
}

bool MapView::mayShowSubview(const View& subview) const {
  const auto* pin = dynamic_cast<const AnnotationView*>(&subview);
  if (pin == nullptr || pin->map_ != this) return true;
  // A pin's picture may reach beyond its frame (a pulsing circle): a margin as wide as the pin.
  const Rect frame = pin->frame();
  const double grow = std::max(frame.width, frame.height);
  return frame.insetBy(-grow, -grow).intersects(bounds());
}

MapTileLayer* MapView::tileLayer() const {
  if (!tileLayerAsked_) {
    tileLayerAsked_ = true;
    tileLayer_ = MapComponent::current().createTileLayer();
    // Safe: the layer belongs to this view. The view is never const itself:
    // only the question that made the layer was.
    MapView* self = const_cast<MapView*>(this);
    if (tileLayer_) tileLayer_->onNeedsDisplay = [self] { self->setNeedsDisplay(); };
  }
  return tileLayer_.get();
}

void MapView::draw(Painter& painter) {
  if (paused_) return;
  const Rect box = bounds();
  drawGround(painter);
  const Font font = Font::system(kPlaceFontSize);
  for (const NamedPlace& place : namedPlaces()) {
    const Point dot = convertCoordinate(place.coordinate);
    if (!box.contains(dot)) continue;
    const std::optional<Rect> name = nameFrame(dot, place.name);
    if (!name) continue;
    painter.fillEllipse(Rect(dot.x - 2, dot.y - 2, 4, 4), kPlace);
    painter.drawText(place.name, name->origin(), font, kPlace);
  }
  for (const Layer& l : layers_) {
    if (l.view) l.view->drawOverlay(*this, painter);
  }
  if (showMapScaleBar) drawScaleBar(painter);
  if (MapTileLayer* tiles = tileLayer()) tiles->drawAttribution(*this, painter);
}

std::optional<Rect> MapView::nameFrame(Point dot, const std::string& name) const {
  // A name cut by the view's edge reads as a stray mark: the name goes on
  // the dot's right, else on its left, else the place is left out.
  const double width = TextMeasure::singleLineWidth(name, Font::system(kPlaceFontSize));
  const Rect box = bounds();
  for (const Rect frame : {Rect(dot.x + 4, dot.y - 7, width, 14), Rect(dot.x - 4 - width, dot.y - 7, width, 14)}) {
    if (frame.x >= box.x && frame.y >= box.y && frame.maxX() <= box.maxX() && frame.maxY() <= box.maxY()) return frame;
  }
  return std::nullopt;
}

void MapView::drawGround(Painter& painter) {
  // The plain map shows wherever a tile is missing (its server may be down).
  drawGraticule(painter);
  if (MapTileLayer* tiles = tileLayer()) tiles->draw(*this, painter);
}

void MapView::drawGraticule(Painter& painter) {
  const Rect box = bounds();
  painter.fillRect(box, kBackground);
  // A graticule every 2^k degrees, about 4 lines across the view.
  CoordinateRegion shown = region();
  double step = std::exp2(std::floor(std::log2(std::max(shown.span.longitudeDelta / 4, 1e-6))));
  LocationCoordinate2D topLeft = convertPoint({0, 0});
  LocationCoordinate2D bottomRight = convertPoint({box.width, box.height});
  for (double lng = std::ceil(topLeft.longitude / step) * step; lng <= bottomRight.longitude; lng += step) {
    double x = convertCoordinate({center_.latitude, lng}).x;
    painter.drawLine({x, 0}, {x, box.height}, kGraticule, 1);
  }
  for (double lat = std::ceil(bottomRight.latitude / step) * step; lat <= topLeft.latitude; lat += step) {
    double y = convertCoordinate({lat, center_.longitude}).y;
    painter.drawLine({0, y}, {box.width, y}, kGraticule, 1);
  }
}

void MapView::drawScaleBar(Painter& painter) {
  // Metres per point at the centre's latitude, on the longest round distance that fits.
  const double metresPerPoint =
      kEarthCircumference * std::cos(center_.latitude * std::numbers::pi / 180) / worldSize();
  if (!(metresPerPoint > 0)) return;
  const double metres = roundDistance(metresPerPoint * kScaleBarMaxWidth);
  const double width = metres / metresPerPoint;
  const double x = 10, y = bounds().height - 12;
  painter.strokePolyline({{x, y - 4}, {x, y}, {x + width, y}, {x + width, y - 4}}, kScaleBar, 1.5);
  const std::string label = metres >= 1000 ? std::to_string(static_cast<int>(metres / 1000)) + "公里"
                                           : std::to_string(static_cast<int>(metres)) + "米";
  painter.drawText(label, Point{x + 2, y - 16}, Font::system(kPlaceFontSize), kScaleBar);
}

void MapView::touchesEnded(const Touch& touch) {
  Point point = touch.locationInView(this);
  // Two taps within 0.3 s and 20 points make a double tap.
  const TimeTicks now = TimeTicks::now();
  const bool secondTap = lastTapAt_ && now - *lastTapAt_ < milliseconds(300) &&
                         std::hypot(point.x - lastTapPoint_.x, point.y - lastTapPoint_.y) < 20;
  lastTapAt_ = secondTap ? std::nullopt : std::optional<TimeTicks>(now);
  lastTapPoint_ = point;
  if (secondTap && zoomEnabled && zoomEnabledWithTap) {
    finishAnimation();
    if (changeWithTouchPointCenterEnabled) setCenterCoordinate(convertPoint(point));
    setZoomLevel(zoomLevel_ + 1);
    return;
  }
  handleTap(point);
}

void MapView::handleTap(Point point) {
  // Pins drawn last lie on top: look from the last one.
  for (auto it = pins_.rbegin(); it != pins_.rend(); ++it) {
    if (it->view != nullptr && !it->view->isHidden() && it->view->frame().contains(point)) {
      if (MapViewDelegate* d = delegate()) d->didSelectAnnotationView(*this, it->view);
      return;
    }
  }
  for (const NamedPlace& place : namedPlaces()) {
    const Point dot = convertCoordinate(place.coordinate);
    if (!bounds().contains(dot)) continue;
    const std::optional<Rect> name = nameFrame(dot, place.name);
    if (!name) continue;
    const double left = std::min(dot.x, name->x), right = std::max(dot.x, name->maxX());
    const Rect hit(left - 6, name->y - 4, right - left + 12, name->height + 8);
    if (hit.contains(point)) {
      if (MapViewDelegate* d = delegate()) d->onClickedMapPoi(*this, place.name, place.coordinate);
      return;
    }
  }
}

void MapView::handleLongPress(Point point) {
  if (MapViewDelegate* d = delegate()) d->onLongClick(*this, convertPoint(point));
}

bool MapView::scrollWheel(Point location, Point delta) {
  if (!zoomEnabled || delta.y == 0) return false;
  finishAnimation();
  // Wheel up (a negative delta) zooms in.
  const float zoom = std::clamp(static_cast<float>(zoomLevel_ - delta.y / kWheelNotch / 2), kMinZoom, kMaxZoom);
  if (zoom == zoomLevel_) return true;
  if (!changeWithTouchPointCenterEnabled) {
    moveTo(center_, zoom);
    return true;
  }
  // The point under the pointer stays where it is.
  const double world = kTileSize * std::exp2(static_cast<double>(zoom));
  const Point p = viewport().worldForPoint(location);
  placed_ = true;
  moveTo(unprojected({p.x - (location.x - bounds().width / 2) / world, p.y - (location.y - bounds().height / 2) / world}),
         zoom);
  return true;
}

void MapView::handlePan(Point translation) {
  if (!scrollEnabled) return;
  const double world = worldSize();
  const Point start = projected(panStart_);
  placed_ = true;
  center_ = unprojected({start.x - translation.x / world, start.y - translation.y / world});
  setNeedsLayout();
  setNeedsDisplay();
}

}  // namespace kit
