#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/base/Time.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Color.h"
#include "kit/gui/Image.h"
#include "kit/gui/View.h"
#include "kit/services/LocationCoordinate2D.h"
#include "kit/services/MapTileLayer.h"

namespace kit {

class MapView;
class Painter;

struct CoordinateSpan {
  double latitudeDelta = 0;
  double longitudeDelta = 0;
};

struct CoordinateRegion {
  LocationCoordinate2D center;
  CoordinateSpan span;
};

// Where the map looks: a zoom level and the point at the centre.
struct MapStatus {
  float zoomLevel = 12;
  LocationCoordinate2D targetGeoPt;
};

// A pin on the map; the app subclasses it to carry its own data.
class PointAnnotation : public std::enable_shared_from_this<PointAnnotation> {
 public:
  virtual ~PointAnnotation() = default;
  LocationCoordinate2D coordinate;
  std::string title;
  std::string subtitle;
};

// The view of one annotation: its image, centred on the projected coordinate
// plus `centerOffset`. There is no callout.
class AnnotationView : public View {
 public:
  AnnotationView(std::shared_ptr<PointAnnotation> annotation, std::string reuseIdentifier);

  const std::shared_ptr<PointAnnotation>& annotation() const { return annotation_; }
  void setAnnotation(std::shared_ptr<PointAnnotation> annotation) { annotation_ = std::move(annotation); }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  const Image& image() const { return image_; }
  // Sizes the view to the image.
  void setImage(Image image);
  Point centerOffset() const { return centerOffset_; }
  void setCenterOffset(Point offset);
  bool canShowCallout() const { return false; }

  void draw(Painter& painter) override;

 private:
  friend class MapView;
  std::shared_ptr<PointAnnotation> annotation_;
  std::string reuseIdentifier_;
  Image image_;
  Point centerOffset_;
  MapView* map_ = nullptr;
};

class Overlay {
 public:
  virtual ~Overlay() = default;
};

// An open line through map coordinates. It only grows: a map showing it
// adds points with MapView::appendToPolyline.
class Polyline : public Overlay {
 public:
  explicit Polyline(std::vector<LocationCoordinate2D> points) : points_(std::move(points)) {}
  const std::vector<LocationCoordinate2D>& points() const { return points_; }

 private:
  friend class MapView;
  std::vector<LocationCoordinate2D> points_;
};

// An image stretched over a box of the map.
class GroundOverlay : public Overlay {
 public:
  GroundOverlay(LocationCoordinate2D southWest, LocationCoordinate2D northEast, Image image)
      : southWest_(southWest), northEast_(northEast), image_(std::move(image)) {}
  LocationCoordinate2D southWest() const { return southWest_; }
  LocationCoordinate2D northEast() const { return northEast_; }
  const Image& image() const { return image_; }

 private:
  LocationCoordinate2D southWest_, northEast_;
  Image image_;
};

// Draws one overlay into the map's canvas, in the map's coordinates.
class OverlayView {
 public:
  explicit OverlayView(std::shared_ptr<Overlay> overlay) : overlay_(std::move(overlay)) {}
  virtual ~OverlayView() = default;
  const std::shared_ptr<Overlay>& overlay() const { return overlay_; }
  virtual void drawOverlay(const MapView& map, Painter& painter) = 0;

 private:
  std::shared_ptr<Overlay> overlay_;
};

// The view of a polyline. Subclasses change how it looks in renderPoints().
// A frame draws only the parts of the line near the map's bounds, each
// simplified to what the zoom can show (no point moves by more than
// kSimplifyTolerance); the projection and the simplification are kept per
// zoom, and points added at the end redo only the last stretch of the line.
class OverlayPathView : public OverlayView {
 public:
  explicit OverlayPathView(std::shared_ptr<Overlay> overlay);
  ~OverlayPathView() override;
  Color strokeColor = Color::black();
  Color fillColor = Color::clear();
  double lineWidth = 1;
  // In map points: half a pixel at scale 2, below what a line of a few
  // points' width shows, and enough to drop a fix's metre of jitter at a
  // street's zoom.
  static constexpr double kSimplifyTolerance = 0.25;

  void drawOverlay(const MapView& map, Painter& painter) override;
  // The parts of the line a frame of `map` draws, in map coordinates.
  std::vector<std::vector<Point>> visibleRuns(const MapView& map);

 protected:
  // The runs of the line in view, in map coordinates, each an open line; by
  // default strokes them once.
  virtual void renderPoints(const std::vector<std::vector<Point>>& runs, Painter& painter);
  // Strokes the runs as open lines in one path, or each closed and filled
  // with fillColor.
  void renderLinesWithPoints(const std::vector<std::vector<Point>>& runs, Color color, double width, bool closed,
                             Painter& painter) const;

 private:
  struct Geometry;
  std::unique_ptr<Geometry> geometry_;
};

// The map's own view of a ground overlay; used when the delegate gives none.
class GroundOverlayView : public OverlayView {
 public:
  using OverlayView::OverlayView;
  void drawOverlay(const MapView& map, Painter& painter) override;
};

class MapViewDelegate {
 public:
  virtual std::unique_ptr<AnnotationView> viewForAnnotation(MapView& /*map*/,
                                                            const std::shared_ptr<PointAnnotation>& /*a*/) {
    return nullptr;
  }
  virtual std::unique_ptr<OverlayView> viewForOverlay(MapView& /*map*/, const std::shared_ptr<Overlay>& /*o*/) {
    return nullptr;
  }
  virtual void onLongClick(MapView& /*map*/, LocationCoordinate2D /*coordinate*/) {}
  virtual void onClickedMapPoi(MapView& /*map*/, const std::string& /*name*/, LocationCoordinate2D /*coordinate*/) {}
  virtual void didSelectAnnotationView(MapView& /*map*/, AnnotationView* /*view*/) {}

 protected:
  ~MapViewDelegate() = default;
};

// A Web-Mercator map: a plain background with a graticule under the map
// component's tiles (where it has them), the named places given to it, then the
// overlays drawn by their views, then the annotation views (subviews at their
// projected coordinates), and the tiles' credit on top. Dragging pans, a double tap
// zooms in, a long press reports its coordinate, a tap on a pin selects it and
// a tap on a place's name reports the place. Main thread.
class MapView : public View {
 public:
  struct NamedPlace {
    std::string name;
    LocationCoordinate2D coordinate;
  };

  MapView();
  ~MapView() override;

  void setDelegate(WeakPtr<MapViewDelegate> delegate) { delegate_ = std::move(delegate); }
  MapViewDelegate* delegate() const { return delegate_.get(); }

  // Where the map is going: an animated change reports its end at once,
  // while the drawing moves there over kAnimationSeconds. A map the program
  // has not placed yet has no place to travel from: its first change jumps.
  LocationCoordinate2D centerCoordinate() const { return move_ ? move_->toCenter : center_; }
  void setCenterCoordinate(LocationCoordinate2D center, bool animated = false);
  float zoomLevel() const { return move_ ? move_->toZoom : zoomLevel_; }
  void setZoomLevel(float zoomLevel);  // kept within 3 to 21
  void zoomOut() { setZoomLevel(zoomLevel() - 1); }
  CoordinateRegion region() const;
  // The largest zoom at which the span fits, centred on the region's centre.
  void setRegion(const CoordinateRegion& region, bool animated = false);
  MapStatus getMapStatus() const { return {zoomLevel(), centerCoordinate()}; }
  void setMapStatus(const MapStatus& status, bool animated = false);
  static constexpr double kAnimationSeconds = 0.3;
  bool isAnimating() const { return move_.has_value(); }

  // Switches.
  bool rotateEnabled = false;
  bool overlookEnabled = false;
  bool zoomEnabled = true;
  bool zoomEnabledWithTap = true;
  bool scrollEnabled = true;
  bool changeWithTouchPointCenterEnabled = true;
  bool showMapScaleBar = false;
  bool showsUserLocation = false;

  // Drawing pauses between these two.
  void viewWillAppear();
  void viewWillDisappear();
  bool isPaused() const { return paused_; }

  // The places drawn as dots with their names; a tap on a name reports it.
  // Until some are set, the map asks the map component for its places.
  void setNamedPlaces(std::vector<NamedPlace> places);

  void addAnnotation(std::shared_ptr<PointAnnotation> annotation);
  void addAnnotations(const std::vector<std::shared_ptr<PointAnnotation>>& annotations);
  void removeAnnotation(const std::shared_ptr<PointAnnotation>& annotation);
  void removeAnnotations(const std::vector<std::shared_ptr<PointAnnotation>>& annotations);
  void removeAllAnnotations();
  std::vector<std::shared_ptr<PointAnnotation>> annotations() const;
  size_t annotationCount() const { return pins_.size(); }
  AnnotationView* viewForAnnotation(const PointAnnotation* annotation) const;
  // A view given back by a removed annotation, for reuse; null when there is none.
  std::unique_ptr<AnnotationView> dequeueReusableAnnotationView(const std::string& identifier);

  void addOverlay(std::shared_ptr<Overlay> overlay);
  // Adds points at the end of a line (shown or not); the map redraws it.
  void appendToPolyline(const std::shared_ptr<Polyline>& line, const std::vector<LocationCoordinate2D>& points);
  void removeOverlay(const std::shared_ptr<Overlay>& overlay);
  std::vector<std::shared_ptr<Overlay>> overlays() const;
  OverlayView* viewForOverlay(const Overlay* overlay) const;

  // Web-Mercator position of a coordinate in a world of size 1 (0,0 at the
  // north-west corner), and back.
  static Point unitPoint(LocationCoordinate2D coordinate);
  static LocationCoordinate2D unitCoordinate(Point point);

  // Map coordinates (this view's bounds) of a coordinate and back, as drawn now.
  // With tiles, coordinates go through the tiles' datum on their way.
  Point convertCoordinate(LocationCoordinate2D coordinate) const;
  LocationCoordinate2D convertPoint(Point point) const;
  // The projected world as drawn now, and where an animated change is going
  // (the same when none runs).
  MapViewport viewport() const;
  MapViewport targetViewport() const;

  // The tile layer of the map component; null when it draws none. Made on first use.
  MapTileLayer* tileLayer() const;

  void draw(Painter& painter) override;
  void layoutSubviews() override;
  // Leaves out of a frame the pins far outside the bounds.
  bool mayShowSubview(const View& subview) const override;
  void touchesEnded(const Touch& touch) override;
  // A wheel zooms (when zooming is on): a notch of 40 points up is half a
  // level in, about the pointer when zooming follows the touch point.
  bool scrollWheel(Point location, Point delta) override;

 private:
  struct Move {
    LocationCoordinate2D fromCenter, toCenter;
    float fromZoom = 0, toZoom = 0;
    TimeTicks start;
  };
  void animateTo(LocationCoordinate2D center, float zoom);
  void stepAnimation();
  // Ends a running animation where it was going.
  void finishAnimation();
  void moveTo(LocationCoordinate2D center, float zoom);
  // Animates there, or ends a running animation and jumps.
  void goTo(LocationCoordinate2D center, float zoom, bool animated);
  const std::vector<NamedPlace>& namedPlaces();
  // Where a place's name is written, beside its dot, in the view's bounds;
  // nullopt when the name fits on neither side (the place is then not drawn).
  std::optional<Rect> nameFrame(Point dot, const std::string& name) const;
  // A coordinate in the projected world and back (through the tiles' datum).
  Point projected(LocationCoordinate2D coordinate) const;
  LocationCoordinate2D unprojected(Point world) const;
  Point projectedCentre() const;
  // The ground under everything: the background and graticule, and the tiles over them.
  void drawGround(Painter& painter);
  void drawGraticule(Painter& painter);
  void drawScaleBar(Painter& painter);
  struct Pin {
    std::shared_ptr<PointAnnotation> annotation;
    AnnotationView* view = nullptr;  // a subview, or null when the delegate gave none
  };
  struct Layer {
    std::shared_ptr<Overlay> overlay;
    std::unique_ptr<OverlayView> view;
  };
  friend class OverlayPathView;
  friend class AnnotationView;
  double worldSize() const;
  // Places the pins' views: all of them when the map moved or a pin changed
  // its picture, else only those added since the last placing.
  void placeAnnotationViews();
  void pinViewChanged();
  // Detaches a pin's view, keeping it for reuse.
  void takeBackView(AnnotationView* view);
  void handleTap(Point point);
  void handleLongPress(Point point);
  void handlePan(Point translation);

  WeakPtr<MapViewDelegate> delegate_;
  LocationCoordinate2D center_{31.82, 117.23};
  float zoomLevel_ = 12;
  bool paused_ = false;
  std::vector<NamedPlace> places_;
  // Made on the first question about the projection, which may be a const one.
  mutable std::unique_ptr<MapTileLayer> tileLayer_;
  mutable bool tileLayerAsked_ = false;
  mutable std::optional<std::pair<LocationCoordinate2D, Point>> projectedCentre_;
  bool placed_ = false;  // the program or the user has put the map somewhere
  bool placesKnown_ = false;  // set by the caller or answered by the map component
  std::optional<TimeTicks> placesAskedAt_;
  std::optional<Move> move_;
  RepeatingTimer frameTimer_;
  std::vector<Pin> pins_;
  // How the first `placedPins_` pins were placed: the centre, zoom and size then.
  struct Placement {
    LocationCoordinate2D center;
    float zoom = 0;
    Size size;
    friend bool operator==(const Placement&, const Placement&) = default;
  };
  std::optional<Placement> placedFor_;
  size_t placedPins_ = 0;
  std::vector<Layer> layers_;
  std::map<std::string, std::vector<std::unique_ptr<AnnotationView>>> reusable_;
  LocationCoordinate2D panStart_;
  std::optional<TimeTicks> lastTapAt_;
  Point lastTapPoint_;
};

}  // namespace kit
