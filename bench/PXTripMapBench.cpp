// The trip map (320 x 568 at scale 2) with a track of N points (the
// benchmark's argument: 1,000, 10,000 or 100,000) drawn as the trip screens
// draw it: a white veil, the seen and the new part of the line each stroked
// twice, and 200 pins along it (the screens put a pin only where the track
// has moved on by the pin distance, so a longer log of the same ground gets
// no more pins). Beside plain cairo drawing the same
// veil, lines and pictures in the same run:
// - a whole frame (and one at a zoom not drawn before);
// - one new position fix on a drawn track: its point added to the line, the
//   user's pin moved to it and a track pin left where it was;
// - the same fix by rebuilding every pin and line, as the screens once did.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <vector>

#include "kit/gui/Image.h"
#include "kit/gui/Renderer.h"
#include "kit/services/MapView.h"
#include "kit/testing/TestEnvironment.h"

namespace {

constexpr double kWidth = 320;
constexpr double kHeight = 568;
constexpr double kScale = 2;
constexpr size_t kPins = 200;
const kit::LocationCoordinate2D kCentre{31.82, 117.23};

// A winding walk logged once a second: about 1.4 m from one fix to the
// next, with a metre of jitter as a phone's fixes have, so a longer log
// covers more ground.
constexpr double kDegreesPerFix = 0.0000126;
kit::LocationCoordinate2D trackPoint(int i, int points) {
  const double t = i / static_cast<double>(points);
  const double length = points * kDegreesPerFix;
  return {kCentre.latitude - length / 2 + length * t + 0.00001 * std::sin(i * 1.3),
          kCentre.longitude + length / 3 * std::sin(t * 12) + 0.00001 * std::cos(i * 0.9)};
}

// The whole track in view, as the track screen frames it.
void frameTrack(kit::MapView& map, int points) {
  const double length = points * kDegreesPerFix;
  map.setRegion({kCentre, {length * 1.1, length * 0.8}});
}

std::vector<kit::LocationCoordinate2D> track(int points) {
  std::vector<kit::LocationCoordinate2D> result;
  result.reserve(static_cast<size_t>(points));
  for (int i = 0; i < points; ++i) result.push_back(trackPoint(i, points));
  return result;
}

// The trip screens' look: a line with a border, pins by picture name.
class BorderedLineView : public kit::OverlayPathView {
 public:
  using OverlayPathView::OverlayPathView;

 protected:
  void renderPoints(const std::vector<std::vector<kit::Point>>& runs, kit::Painter& painter) override {
    renderLinesWithPoints(runs, strokeColor, lineWidth, false, painter);
    renderLinesWithPoints(runs, fillColor, lineWidth - 2, false, painter);
  }
};

struct NamedPin : kit::PointAnnotation {
  const char* picture = "pin_old";
};

struct Pins : kit::MapViewDelegate {
  std::unique_ptr<kit::AnnotationView> viewForAnnotation(kit::MapView& map,
                                                         const std::shared_ptr<kit::PointAnnotation>& a) override {
    const char* picture = static_cast<NamedPin&>(*a).picture;
    std::unique_ptr<kit::AnnotationView> view = map.dequeueReusableAnnotationView(picture);
    if (!view) {
      view = std::make_unique<kit::AnnotationView>(a, picture);
      view->setImage(kit::Image::named(picture));
    }
    return view;
  }
  std::unique_ptr<kit::OverlayView> viewForOverlay(kit::MapView& /*map*/,
                                                   const std::shared_ptr<kit::Overlay>& o) override {
    if (!std::dynamic_pointer_cast<kit::Polyline>(o)) return nullptr;
    auto view = std::make_unique<BorderedLineView>(o);
    view->strokeColor = kit::Color::fromRGB(0x1A7A4C);
    view->fillColor = kit::Color::fromRGB(0x21B36B);
    view->lineWidth = 6;
    return view;
  }
  kit::WeakPtrFactory<kit::MapViewDelegate> weak{this};
};

std::shared_ptr<NamedPin> pinAt(kit::LocationCoordinate2D at, const char* picture) {
  auto pin = std::make_shared<NamedPin>();
  pin->coordinate = at;
  pin->picture = picture;
  return pin;
}

kit::Image veilImage() { return kit::Image::filled(kit::Size{4, 4}, kit::Color::fromWhite(1, 0.6)); }

// A map showing a drawn track of `count` points: the first nine tenths seen,
// the rest new.
struct TripMap {
  explicit TripMap(int count) : points(track(count)) {
    map.setFrame(kit::Rect(0, 0, kWidth, kHeight));
    map.setDelegate(delegate.weak.weakPtr());
    frameTrack(map, count);
    map.addOverlay(std::make_shared<kit::GroundOverlay>(kit::LocationCoordinate2D{31.0, 116.0},
                                                        kit::LocationCoordinate2D{32.5, 118.5}, veilImage()));
    drawAll();
  }
  // Every pin and both lines, anew.
  void drawAll() {
    map.removeAllAnnotations();
    if (seen) map.removeOverlay(seen);
    if (fresh) map.removeOverlay(fresh);
    const size_t split = points.size() * 9 / 10;
    for (size_t k = 0; k < kPins; ++k) {
      const size_t i = k * (points.size() - 1) / kPins;
      map.addAnnotation(pinAt(points[i], i > split ? "pin_new" : "pin_old"));
    }
    me = pinAt(points.back(), "pin_boy_me");
    map.addAnnotation(me);
    seen = std::make_shared<kit::Polyline>(
        std::vector<kit::LocationCoordinate2D>(points.begin(), points.begin() + static_cast<long>(split) + 1));
    fresh = std::make_shared<kit::Polyline>(
        std::vector<kit::LocationCoordinate2D>(points.begin() + static_cast<long>(split), points.end()));
    map.addOverlay(seen);
    map.addOverlay(fresh);
    map.layoutIfNeeded();
  }

  kit::testing::TestEnvironment env;
  Pins delegate;
  kit::MapView map;
  std::vector<kit::LocationCoordinate2D> points;
  std::shared_ptr<kit::Polyline> seen, fresh;
  std::shared_ptr<NamedPin> me;
};

void BM_TripMapFrame(benchmark::State& state) {
  TripMap trip(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    kit::Image frame = kit::Renderer::renderToImage(trip.map, kScale, true);
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_TripMapFrame)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(10000)->Arg(100000);

// Each frame at a zoom none of the last three frames had.
void BM_TripMapFrameNewZoom(benchmark::State& state) {
  TripMap trip(static_cast<int>(state.range(0)));
  const float framed = trip.map.zoomLevel();
  int step = 0;
  for (auto _ : state) {
    trip.map.setZoomLevel(framed + 0.25f * static_cast<float>(step++ % 4));
    trip.map.layoutIfNeeded();
    kit::Image frame = kit::Renderer::renderToImage(trip.map, kScale, true);
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_TripMapFrameNewZoom)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(10000)->Arg(100000);

// The next fix of a trip that goes on north-east.
kit::LocationCoordinate2D nextFix(const TripMap& trip) {
  const kit::LocationCoordinate2D last = trip.points.back();
  return {last.latitude + kDegreesPerFix * 0.8, last.longitude + kDegreesPerFix * 0.6};
}

void BM_RedrawOnFix(benchmark::State& state) {
  TripMap trip(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    trip.points.push_back(nextFix(trip));
    trip.drawAll();
  }
}
BENCHMARK(BM_RedrawOnFix)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_NewFix(benchmark::State& state) {
  TripMap trip(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const kit::LocationCoordinate2D fix = nextFix(trip);
    trip.points.push_back(fix);
    trip.map.appendToPolyline(trip.fresh, {fix});
    trip.map.removeAnnotation(trip.me);
    trip.map.addAnnotation(pinAt(trip.me->coordinate, "pin_new"));
    trip.me = pinAt(fix, "pin_boy_me");
    trip.map.addAnnotation(trip.me);
    trip.map.layoutIfNeeded();
  }
}
BENCHMARK(BM_NewFix)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(10000)->Arg(100000);

cairo_surface_t* surfaceOf(const kit::Image& image) {
  const kit::Bitmap* b = image.bitmap();
  return cairo_image_surface_create_for_data(const_cast<unsigned char*>(b->pixels.data()), CAIRO_FORMAT_ARGB32,
                                             b->width, b->height, b->stride);
}

void BM_PlainCairoFrame(benchmark::State& state) {
  kit::testing::TestEnvironment env;
  const int points = static_cast<int>(state.range(0));
  // The same screen points the map computes, so both draw the same shapes.
  kit::MapView map;
  map.setFrame(kit::Rect(0, 0, kWidth, kHeight));
  frameTrack(map, points);
  std::vector<kit::Point> line;
  for (const kit::LocationCoordinate2D& c : track(points)) line.push_back(map.convertCoordinate(c));
  kit::Image pinImage = kit::Image::named("pin_old");
  kit::Image veil = veilImage();
  cairo_surface_t* pin = surfaceOf(pinImage);
  cairo_surface_t* veilSurface = surfaceOf(veil);
  const double pinW = pinImage.size().width;
  const double pinH = pinImage.size().height;
  for (auto _ : state) {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kWidth * kScale),
                                                         static_cast<int>(kHeight * kScale));
    cairo_t* cr = cairo_create(target);
    cairo_scale(cr, kScale, kScale);
    cairo_set_source_rgb(cr, 0.95, 0.94, 0.91);
    cairo_paint(cr);
    cairo_save(cr);
    cairo_scale(cr, kWidth / 4, kHeight / 4);
    cairo_set_source_surface(cr, veilSurface, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    for (int pass = 0; pass < 2; ++pass) {
      cairo_move_to(cr, line[0].x, line[0].y);
      for (size_t i = 1; i < line.size(); ++i) cairo_line_to(cr, line[i].x, line[i].y);
      cairo_set_line_width(cr, pass == 0 ? 6 : 4);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_set_source_rgb(cr, 0.1, pass == 0 ? 0.48 : 0.7, 0.3);
      cairo_stroke(cr);
    }
    for (size_t k = 0; k < kPins; ++k) {
      const kit::Point& p = line[k * (line.size() - 1) / kPins];
      cairo_save(cr);
      cairo_translate(cr, p.x - pinW / 2, p.y - pinH / 2);
      cairo_scale(cr, 1 / pinImage.scale(), 1 / pinImage.scale());
      cairo_set_source_surface(cr, pin, 0, 0);
      cairo_paint(cr);
      cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(target);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
    cairo_surface_destroy(target);
  }
  cairo_surface_destroy(pin);
  cairo_surface_destroy(veilSurface);
}
BENCHMARK(BM_PlainCairoFrame)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
