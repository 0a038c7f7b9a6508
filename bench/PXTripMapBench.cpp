// One frame of the trip map (320 x 568 at scale 2): the white veil, a trip line
// of 1,000 points drawn twice and 200 pins, beside plain cairo drawing the same
// veil, lines and pictures, in the same run. Ours should stay within 1.5 times
// the plain frame.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <vector>

#include "kit/gui/Image.h"
#include "kit/gui/Renderer.h"
#include "kit/testing/TestEnvironment.h"
#include "travel/PXRouteAnnotation.h"

namespace {

constexpr double kWidth = 320;
constexpr double kHeight = 568;
constexpr double kScale = 2;
constexpr int kPoints = 1000;
constexpr int kPins = 200;
const kit::LocationCoordinate2D kCentre{31.82, 117.23};

std::vector<kit::LocationCoordinate2D> track() {
  std::vector<kit::LocationCoordinate2D> points;
  for (int i = 0; i < kPoints; ++i) {
    double t = i / static_cast<double>(kPoints);
    points.push_back({kCentre.latitude - 0.02 + 0.04 * t, kCentre.longitude + 0.015 * std::sin(t * 12)});
  }
  return points;
}

struct Pins : kit::MapViewDelegate {
  std::unique_ptr<kit::AnnotationView> viewForAnnotation(kit::MapView& map,
                                                         const std::shared_ptr<kit::PointAnnotation>& a) override {
    return std::static_pointer_cast<PXRouteAnnotation>(a)->getAnnotationView(map);
  }
  std::unique_ptr<kit::OverlayView> viewForOverlay(kit::MapView& /*map*/,
                                                   const std::shared_ptr<kit::Overlay>& o) override {
    auto line = std::dynamic_pointer_cast<kit::Polyline>(o);
    if (!line) return nullptr;
    auto view = std::make_unique<PXPolylineView>(line);
    view->strokeColor = kit::Color::fromRGB(0x1A7A4C);
    view->fillColor = kit::Color::fromRGB(0x21B36B);
    view->lineWidth = 6;
    return view;
  }
  kit::WeakPtrFactory<kit::MapViewDelegate> weak{this};
};

kit::Image veilImage() { return kit::Image::filled(kit::Size{4, 4}, kit::Color::fromWhite(1, 0.6)); }

void BM_TripMapFrame(benchmark::State& state) {
  kit::testing::TestEnvironment env;
  Pins delegate;
  kit::MapView map;
  map.setFrame(kit::Rect(0, 0, kWidth, kHeight));
  map.setDelegate(delegate.weak.weakPtr());
  map.setMapStatus({14, kCentre});
  map.addOverlay(std::make_shared<kit::GroundOverlay>(kit::LocationCoordinate2D{31.0, 116.0},
                                                      kit::LocationCoordinate2D{32.5, 118.5}, veilImage()));
  map.addOverlay(std::make_shared<kit::Polyline>(track()));
  std::vector<kit::LocationCoordinate2D> points = track();
  for (int i = 0; i < kPins; ++i) {
    auto pin = std::make_shared<PXRouteAnnotation>();
    pin->type = 7;
    pin->coordinate = points[static_cast<size_t>(i * kPoints / kPins)];
    map.addAnnotation(pin);
  }
  map.layoutIfNeeded();
  for (auto _ : state) {
    kit::Image frame = kit::Renderer::renderToImage(map, kScale, true);
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_TripMapFrame)->Unit(benchmark::kMillisecond);

cairo_surface_t* surfaceOf(const kit::Image& image) {
  const kit::Bitmap* b = image.bitmap();
  return cairo_image_surface_create_for_data(const_cast<unsigned char*>(b->pixels.data()), CAIRO_FORMAT_ARGB32,
                                             b->width, b->height, b->stride);
}

void BM_PlainCairoFrame(benchmark::State& state) {
  kit::testing::TestEnvironment env;
  // The same screen points the map computes, so both draw the same shapes.
  kit::MapView map;
  map.setFrame(kit::Rect(0, 0, kWidth, kHeight));
  map.setMapStatus({14, kCentre});
  std::vector<kit::Point> line;
  for (const kit::LocationCoordinate2D& c : track()) line.push_back(map.convertCoordinate(c));
  kit::Image pinImage = kit::Image::named("pin_new");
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
    for (int i = 0; i < kPins; ++i) {
      const kit::Point& p = line[static_cast<size_t>(i * kPoints / kPins)];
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
BENCHMARK(BM_PlainCairoFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
