#include "kit/services/MapView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kit/gui/Application.h"
#include "kit/gui/Painter.h"
#include "kit/gui/Renderer.h"
#include "kit/gui/Window.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "kit/testing/TestEnvironment.h"
#include "kit/services/OfflineMapComponent.h"

namespace kit {
namespace {

// Records what the map asks of its delegate and what it reports.
class RecordingDelegate : public MapViewDelegate {
 public:
  std::unique_ptr<AnnotationView> viewForAnnotation(MapView& map, const std::shared_ptr<PointAnnotation>& a) override {
    std::unique_ptr<AnnotationView> view = map.dequeueReusableAnnotationView("pin");
    if (view) {
      ++reused;
    } else {
      view = std::make_unique<AnnotationView>(a, "pin");
    }
    view->setImage(Image::filled(Size{10, 20}, Color::red()));
    view->setCenterOffset(Point{0, -10});
    return view;
  }
  std::unique_ptr<OverlayView> viewForOverlay(MapView& /*map*/, const std::shared_ptr<Overlay>& o) override {
    if (!std::dynamic_pointer_cast<Polyline>(o)) return nullptr;
    auto view = std::make_unique<OverlayPathView>(o);
    view->strokeColor = Color::fromRGB(0x1E90FF);
    view->lineWidth = 4;
    return view;
  }
  void onLongClick(MapView& /*map*/, LocationCoordinate2D c) override { longPressed.push_back(c); }
  void onClickedMapPoi(MapView& /*map*/, const std::string& name, LocationCoordinate2D /*c*/) override {
    pois.push_back(name);
  }
  void didSelectAnnotationView(MapView& /*map*/, AnnotationView* view) override { selected.push_back(view); }

  int reused = 0;
  std::vector<LocationCoordinate2D> longPressed;
  std::vector<std::string> pois;
  std::vector<AnnotationView*> selected;
  WeakPtrFactory<MapViewDelegate> weak{this};
};

std::shared_ptr<PointAnnotation> pin(double lat, double lng) {
  auto a = std::make_shared<PointAnnotation>();
  a->coordinate = {lat, lng};
  return a;
}

class MapViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.makeKeyAndVisible();
    map_ = window_.addSubview(std::make_unique<MapView>());
    map_->setFrame(Rect(0, 0, 320, 400));
    map_->setDelegate(delegate_.weak.weakPtr());
    map_->setMapStatus({14, {31.82, 117.23}});
  }
  testing::TestEnvironment env_;
  Window window_;
  MapView* map_ = nullptr;
  RecordingDelegate delegate_;
};

TEST_F(MapViewTest, ProjectionRoundTripsAndRegionSetsZoom) {
  for (LocationCoordinate2D c : {LocationCoordinate2D{31.82, 117.23}, LocationCoordinate2D{31.9, 117.1},
                                 LocationCoordinate2D{-33.8, 151.2}, LocationCoordinate2D{60, -170}}) {
    LocationCoordinate2D back = map_->convertPoint(map_->convertCoordinate(c));
    EXPECT_NEAR(back.latitude, c.latitude, 1e-9);
    EXPECT_NEAR(back.longitude, c.longitude, 1e-9);
  }
  Point centre = map_->convertCoordinate({31.82, 117.23});
  EXPECT_NEAR(centre.x, 160, 1e-9);
  EXPECT_NEAR(centre.y, 200, 1e-9);

  map_->setRegion({{31.8, 117.2}, {0.05, 0.1}});
  CoordinateRegion shown = map_->region();
  EXPECT_NEAR(shown.center.latitude, 31.8, 1e-9);
  // The span fits, and one axis is filled.
  EXPECT_GE(shown.span.longitudeDelta, 0.1 - 1e-6);
  EXPECT_GE(shown.span.latitudeDelta, 0.05 - 1e-6);
  EXPECT_TRUE(std::abs(shown.span.longitudeDelta - 0.1) < 1e-6 || std::abs(shown.span.latitudeDelta - 0.05) < 1e-6);

  float zoom = map_->zoomLevel();
  map_->zoomOut();
  EXPECT_FLOAT_EQ(map_->zoomLevel(), zoom - 1);
  EXPECT_NEAR(map_->region().span.longitudeDelta, 2 * shown.span.longitudeDelta, 1e-9);
  map_->setZoomLevel(40);
  EXPECT_FLOAT_EQ(map_->zoomLevel(), 21);
}

TEST_F(MapViewTest, AnnotationViewsSitAtTheirCoordinatesAndAreReused) {
  auto a = pin(31.83, 117.24);
  auto b = pin(31.81, 117.22);
  map_->addAnnotations({a, b});
  ASSERT_EQ(map_->annotations().size(), 2U);
  map_->layoutIfNeeded();
  AnnotationView* view = map_->viewForAnnotation(a.get());
  ASSERT_NE(view, nullptr);
  Point at = map_->convertCoordinate(a->coordinate);
  EXPECT_EQ(view->frame(), Rect(at.x - 5, at.y - 20, 10, 20));  // image centred 10 points up
  EXPECT_EQ(view->annotation(), a);

  map_->removeAnnotation(a);
  EXPECT_EQ(map_->annotations().size(), 1U);
  auto c = pin(31.82, 117.23);
  map_->addAnnotation(c);
  EXPECT_EQ(delegate_.reused, 1);
  EXPECT_EQ(map_->viewForAnnotation(c.get())->annotation(), c);

  map_->removeAllAnnotations();
  EXPECT_TRUE(map_->annotations().empty());
  EXPECT_NE(map_->dequeueReusableAnnotationView("pin"), nullptr);
  EXPECT_EQ(map_->dequeueReusableAnnotationView("other"), nullptr);
}

TEST_F(MapViewTest, OverlaysAreDrawnByTheirViewsAndTheGroundOverlayWithoutOne) {
  auto line = std::make_shared<Polyline>(std::vector<LocationCoordinate2D>{{31.80, 117.21}, {31.84, 117.25}});
  auto veil = std::make_shared<GroundOverlay>(LocationCoordinate2D{31.0, 116.0}, LocationCoordinate2D{32.5, 118.5},
                                              Image::filled(Size{4, 4}, Color::fromWhite(1, 0.5)));
  map_->addOverlay(veil);
  map_->addOverlay(line);
  EXPECT_EQ(map_->overlays().size(), 2U);
  EXPECT_NE(dynamic_cast<GroundOverlayView*>(map_->viewForOverlay(veil.get())), nullptr);
  EXPECT_NE(dynamic_cast<OverlayPathView*>(map_->viewForOverlay(line.get())), nullptr);

  map_->addAnnotation(pin(31.82, 117.23));
  map_->setNamedPlaces({{"大剧院", {31.825, 117.22}}});
  map_->layoutIfNeeded();
  Image image = Renderer::renderToImage(*map_, 1, true);
  testing::GoldenResult r = testing::matchesGolden(image, "gui/map_view");
  EXPECT_TRUE(r) << r.message;

  map_->removeOverlay(line);
  EXPECT_EQ(map_->overlays().size(), 1U);
}

TEST_F(MapViewTest, TouchesSelectPinsReportPlacesAndLongPresses) {
  auto a = pin(31.83, 117.24);
  map_->addAnnotation(a);
  map_->setNamedPlaces({{"天鹅湖", {31.815, 117.225}}});
  map_->layoutIfNeeded();
  env_.runUntilIdle();

  AnnotationView* view = map_->viewForAnnotation(a.get());
  testing::tapAt(testing::screenCenterOf(*view));
  env_.runUntilIdle();
  ASSERT_EQ(delegate_.selected.size(), 1U);
  EXPECT_EQ(delegate_.selected[0], view);

  env_.fastForwardBy(seconds(1));  // not a double tap
  Point place = map_->convertCoordinate({31.815, 117.225});
  testing::tapAt(Point{place.x + 10, place.y});
  env_.runUntilIdle();
  EXPECT_EQ(delegate_.pois, std::vector<std::string>{"天鹅湖"});

  env_.fastForwardBy(seconds(1));
  testing::tapAt(testing::screenCenterOf(*map_));
  testing::tapAt(testing::screenCenterOf(*map_));  // a double tap zooms in
  env_.runUntilIdle();
  EXPECT_FLOAT_EQ(map_->zoomLevel(), 15);
  map_->setZoomLevel(14);

  env_.fastForwardBy(seconds(1));
  ASSERT_TRUE(testing::longPress(map_, env_));
  ASSERT_EQ(delegate_.longPressed.size(), 1U);
  EXPECT_NEAR(delegate_.longPressed[0].latitude, 31.82, 1e-6);
  EXPECT_NEAR(delegate_.longPressed[0].longitude, 117.23, 1e-6);

  LocationCoordinate2D before = map_->centerCoordinate();
  testing::drag(map_, Point{-50, 0});
  env_.runUntilIdle();
  EXPECT_GT(map_->centerCoordinate().longitude, before.longitude);
  map_->scrollEnabled = false;
  before = map_->centerCoordinate();
  testing::drag(map_, Point{-50, 0});
  env_.runUntilIdle();
  EXPECT_EQ(map_->centerCoordinate(), before);
}

TEST_F(MapViewTest, AnimatedChangesReportTheirEndAndDrawTheWayThere) {
  const LocationCoordinate2D start{31.82, 117.23};
  const LocationCoordinate2D target{31.86, 117.30};
  struct Case {
    const char* name;
    std::function<void()> change;
    float zoom;
  };
  const Case kCases[] = {
      {"centre", [&] { map_->setCenterCoordinate(target, true); }, 14},
      {"status", [&] { map_->setMapStatus({16, target}, true); }, 16},
      {"region", [&] { map_->setRegion({target, {0.01, 0.01}}, true); }, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    map_->setMapStatus({14, start});
    c.change();
    EXPECT_TRUE(map_->isAnimating());
    // Callers read where the map is going at once...
    EXPECT_EQ(map_->centerCoordinate(), target);
    if (c.zoom > 0) {
      EXPECT_FLOAT_EQ(map_->zoomLevel(), c.zoom);
    }
    // ...while the drawing starts where it was and moves on its way.
    EXPECT_NEAR(map_->convertCoordinate(start).x, 160, 1e-6);
    env_.fastForwardBy(milliseconds(100));
    const Point halfway = map_->convertCoordinate(target);
    EXPECT_GT(std::hypot(halfway.x - 160, halfway.y - 200), 1);
    env_.fastForwardBy(milliseconds(250));
    EXPECT_FALSE(map_->isAnimating());
    EXPECT_NEAR(map_->convertCoordinate(target).x, 160, 1e-6);
    EXPECT_NEAR(map_->convertCoordinate(target).y, 200, 1e-6);
  }
  // A change without animation ends a running one where it was going.
  map_->setMapStatus({14, start});
  map_->setMapStatus({17, target}, true);
  env_.fastForwardBy(milliseconds(50));
  map_->setZoomLevel(12);
  EXPECT_FALSE(map_->isAnimating());
  EXPECT_EQ(map_->centerCoordinate(), target);
  EXPECT_FLOAT_EQ(map_->zoomLevel(), 12);
}

TEST_F(MapViewTest, TheWheelZoomsAboutThePointer) {
  Application& app = Application::shared();
  const Point pointer{60, 100};
  const LocationCoordinate2D under = map_->convertPoint(pointer);
  EXPECT_TRUE(app.sendScroll(pointer, {0, -40}));  // one notch up
  EXPECT_FLOAT_EQ(map_->zoomLevel(), 14.5);
  const Point still = map_->convertCoordinate(under);
  EXPECT_NEAR(still.x, pointer.x, 1e-6);
  EXPECT_NEAR(still.y, pointer.y, 1e-6);
  EXPECT_TRUE(app.sendScroll(pointer, {0, 80}));
  EXPECT_FLOAT_EQ(map_->zoomLevel(), 13.5);

  // About the centre when zooming does not follow the touch point; not at all when zooming is off.
  map_->changeWithTouchPointCenterEnabled = false;
  const LocationCoordinate2D centre = map_->centerCoordinate();
  EXPECT_TRUE(app.sendScroll(pointer, {0, -40}));
  EXPECT_EQ(map_->centerCoordinate(), centre);
  map_->zoomEnabled = false;
  EXPECT_FALSE(app.sendScroll(pointer, {0, -40}));
  EXPECT_FLOAT_EQ(map_->zoomLevel(), 14);
}

TEST_F(MapViewTest, NamedPlacesComeFromTheOfflineComponentUntilSet) {
  MapComponent::install(std::make_unique<OfflineMapComponent>(
      [] { return std::vector<MapPlace>{{"天鹅湖", {31.815, 117.225}}}; }));
  window_.layoutIfNeeded();
  (void)Renderer::renderToImage(*map_, 1, true);
  Point place = map_->convertCoordinate({31.815, 117.225});
  testing::tapAt(Point{place.x + 10, place.y});
  env_.runUntilIdle();
  EXPECT_EQ(delegate_.pois, std::vector<std::string>{"天鹅湖"});
  // Places set by the caller replace them.
  map_->setNamedPlaces({});
  env_.fastForwardBy(seconds(1));
  testing::tapAt(Point{place.x + 10, place.y});
  env_.runUntilIdle();
  EXPECT_EQ(delegate_.pois.size(), 1U);
}

TEST_F(MapViewTest, ScaleBarDrawsOnlyWhenShown) {
  const auto inkInCorner = [&] {
    ImageContext context(map_->bounds().size(), 1);
    map_->draw(context.painter());
    Image image = context.takeImage();
    int ink = 0;
    for (int y = 370; y < 392; ++y)
      for (int x = 8; x < 100; ++x) ink += (image.bitmap()->pixel(x, y) & 0xFFFFFF) < 0x808080 ? 1 : 0;
    return ink;
  };
  EXPECT_EQ(inkInCorner(), 0);
  map_->showMapScaleBar = true;
  EXPECT_GT(inkInCorner(), 20);
}

// A place near an edge shows its whole name on the side that has room, or
// nothing: never a dot with a sliver of a cut name.
TEST_F(MapViewTest, APlaceNearAnEdgeShowsItsWholeNameOrNothing) {
  const auto inkColumns = [&] {
    ImageContext context(map_->bounds().size(), 1);
    map_->draw(context.painter());
    Image image = context.takeImage();
    std::vector<int> columns;
    for (int x = 0; x < image.bitmap()->width; ++x) {
      for (int y = 0; y < image.bitmap()->height; ++y) {
        if ((image.bitmap()->pixel(x, y) & 0xFFFFFF) < 0x909090) {
          columns.push_back(x);
          break;
        }
      }
    }
    return columns;
  };
  struct Case {
    const char* name;
    Point dot;
    bool shown;
    bool onTheLeft;
  };
  const Case kCases[] = {
      {"mid-map: the name on the right", {160, 200}, true, false},
      {"near the right edge: on the left", {312, 200}, true, true},
      {"against the top edge: left out", {160, 3}, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const LocationCoordinate2D at = map_->convertPoint(c.dot);
    map_->setNamedPlaces({{"大剧院", at}});
    const std::vector<int> ink = inkColumns();
    ASSERT_EQ(!ink.empty(), c.shown);
    if (!c.shown) continue;
    // The name is some 20 points wide, all of it inside the map.
    EXPECT_GT(ink.back() - ink.front(), 18);
    EXPECT_LT(ink.back(), 320);
    if (c.onTheLeft) {
      EXPECT_LT(ink.front(), c.dot.x - 18);
      EXPECT_LE(ink.back(), c.dot.x + 3);
    } else {
      EXPECT_GE(ink.front(), c.dot.x - 3);
    }
    // A tap on the name reports the place.
    env_.fastForwardBy(seconds(1));
    delegate_.pois.clear();
    testing::tapAt(Point{c.onTheLeft ? c.dot.x - 12 : c.dot.x + 12, c.dot.y});
    env_.runUntilIdle();
    EXPECT_EQ(delegate_.pois, std::vector<std::string>{"大剧院"});
  }
}

// A winding walk north-east of the centre that leaves the view and comes back,
// logged densely enough to span many stretches of the line.
std::vector<LocationCoordinate2D> longWalk(int points) {
  std::vector<LocationCoordinate2D> walk;
  for (int i = 0; i < points; ++i) {
    const double t = i / static_cast<double>(points);
    walk.push_back({31.80 + 0.06 * t + 0.000005 * std::sin(i * 0.7), 117.21 + 0.03 * std::sin(t * 9)});
  }
  return walk;
}

bool samePixels(const Image& a, const Image& b) {
  const Bitmap* x = a.bitmap();
  const Bitmap* y = b.bitmap();
  return x && y && x->width == y->width && x->height == y->height && x->pixels == y->pixels;
}

TEST_F(MapViewTest, ALineGrownFixByFixDrawsWhatTheWholeLineDraws) {
  const std::vector<LocationCoordinate2D> walk = longWalk(3000);
  auto grown = std::make_shared<Polyline>(std::vector<LocationCoordinate2D>{walk[0]});
  map_->addOverlay(grown);
  // Drawn after each batch, so that the kept projection and simplification are reused.
  for (size_t at = 1; at < walk.size();) {
    const size_t batch = at < 600 ? 1 : 97;
    std::vector<LocationCoordinate2D> more(walk.begin() + static_cast<long>(at),
                                           walk.begin() + static_cast<long>(std::min(walk.size(), at + batch)));
    map_->appendToPolyline(grown, more);
    at += more.size();
    if (at % 5 == 0 || batch > 1) Renderer::renderToImage(*map_, 1, true);
  }
  ASSERT_EQ(grown->points().size(), walk.size());
  for (float zoom : {14.0f, 15.5f, 12.0f}) {
    map_->setZoomLevel(zoom);
    const Image incremental = Renderer::renderToImage(*map_, 2, true);
    MapView whole;
    whole.setFrame(map_->frame());
    whole.setDelegate(delegate_.weak.weakPtr());
    whole.setMapStatus(map_->getMapStatus());
    whole.addOverlay(std::make_shared<Polyline>(walk));
    EXPECT_TRUE(samePixels(incremental, Renderer::renderToImage(whole, 2, true))) << "zoom " << zoom;
  }
}

TEST_F(MapViewTest, ALongLineDrawsOnlyItsPartsInViewSimplifiedWithinTheTolerance) {
  const std::vector<LocationCoordinate2D> walk = longWalk(20000);
  auto line = std::make_shared<Polyline>(walk);
  map_->addOverlay(line);
  map_->setMapStatus({13, {31.83, 117.21}});
  auto* view = dynamic_cast<OverlayPathView*>(map_->viewForOverlay(line.get()));
  ASSERT_NE(view, nullptr);
  const std::vector<std::vector<Point>> runs = view->visibleRuns(*map_);

  // The walk goes out of the view east and west: more than one run, far
  // fewer points than the walk has, all of them points of the walk.
  EXPECT_GT(runs.size(), 1U);
  size_t drawn = 0;
  for (const auto& run : runs) drawn += run.size();
  EXPECT_LT(drawn, walk.size() / 4);

  // Every point of the walk inside the view lies on what is drawn, within
  // the tolerance (and a hair for the quarter level of zoom).
  auto distance = [](Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
  };
  int inView = 0;
  for (const LocationCoordinate2D& c : walk) {
    const Point p = map_->convertCoordinate(c);
    if (!map_->bounds().contains(p)) continue;
    ++inView;
    double nearest = 1e9;
    for (const auto& run : runs) {
      for (size_t i = 1; i < run.size(); ++i) nearest = std::min(nearest, distance(p, run[i - 1], run[i]));
    }
    ASSERT_LE(nearest, OverlayPathView::kSimplifyTolerance * 1.2) << c.latitude << "," << c.longitude;
  }
  EXPECT_GT(inView, 1000);

  // Out of sight altogether, nothing is drawn.
  map_->setCenterCoordinate({30.0, 115.0});
  EXPECT_TRUE(view->visibleRuns(*map_).empty());
}

TEST_F(MapViewTest, RemovingPinsTakesExactlyThoseAwayAndTheRestStayPlaced) {
  std::vector<std::shared_ptr<PointAnnotation>> pins;
  for (int i = 0; i < 60; ++i) pins.push_back(pin(31.80 + i * 0.0005, 117.21 + i * 0.0003));
  map_->addAnnotations(pins);
  map_->layoutIfNeeded();

  std::vector<std::shared_ptr<PointAnnotation>> gone;
  std::vector<std::shared_ptr<PointAnnotation>> kept;
  for (size_t i = 0; i < pins.size(); ++i) (i % 3 == 1 ? gone : kept).push_back(pins[i]);
  map_->removeAnnotations(gone);
  map_->removeAnnotation(kept.back());
  kept.pop_back();
  map_->removeAnnotation(pin(31.8, 117.2));  // not on the map: nothing happens

  EXPECT_EQ(map_->annotations(), kept);
  EXPECT_EQ(map_->subviews().size(), kept.size());
  for (const auto& a : gone) EXPECT_EQ(map_->viewForAnnotation(a.get()), nullptr);

  // Added while the map stands still, and after it moved: every view where its pin is.
  auto check = [&](const char* when) {
    map_->layoutIfNeeded();
    for (const auto& a : map_->annotations()) {
      const AnnotationView* view = map_->viewForAnnotation(a.get());
      ASSERT_NE(view, nullptr) << when;
      EXPECT_EQ(view->annotation(), a) << when;
      const Point at = map_->convertCoordinate(a->coordinate);
      EXPECT_EQ(view->center(), (Point{at.x, at.y - 10})) << when;
    }
  };
  map_->addAnnotation(pin(31.83, 117.23));
  check("added");
  map_->setCenterCoordinate({31.81, 117.22});
  map_->addAnnotation(pin(31.815, 117.225));
  check("moved");
  map_->viewForAnnotation(kept.front().get())->setImage(Image::filled(Size{30, 30}, Color::red()));
  check("new picture");

  map_->removeAllAnnotations();
  EXPECT_TRUE(map_->annotations().empty());
  EXPECT_TRUE(map_->subviews().empty());
  // Each view went back for reuse.
  int reusable = 0;
  while (map_->dequeueReusableAnnotationView("pin")) ++reusable;
  EXPECT_EQ(reusable, 60);  // the 60 made; the two pins added later took removed ones
}

TEST_F(MapViewTest, AFrameLeavesOutOnlyPinsThatCannotShow) {
  struct Case {
    LocationCoordinate2D at;
    bool shows;
  };
  // The view is 320 x 400 at zoom 14: 11,651 points to a degree of longitude.
  const LocationCoordinate2D centre{31.82, 117.23};
  const Case cases[] = {
      {centre, true},
      {{centre.latitude, centre.longitude + 0.01416}, true},  // 165 points right: past the edge, its circle not
      {{centre.latitude, centre.longitude + 0.0172}, false},  // 200 points right
      {{centre.latitude + 0.5, centre.longitude}, false},
  };
  for (const Case& c : cases) {
    auto a = pin(c.at.latitude, c.at.longitude);
    map_->addAnnotation(a);
    map_->layoutIfNeeded();
    const AnnotationView* view = map_->viewForAnnotation(a.get());
    EXPECT_EQ(map_->mayShowSubview(*view), c.shows) << c.at.longitude << " frame x " << view->frame().x;
    map_->removeAnnotation(a);
  }
}

}  // namespace
}  // namespace kit
