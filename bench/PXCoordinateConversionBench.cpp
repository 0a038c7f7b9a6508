// WGS-84 -> GCJ-02 -> BD-09 of a million points: the exact arithmetic the
// server and the map use (fixed-point degrees, series sine) beside the same
// formulas written plainly with the library's sine and cosine.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "core/location/PXCoorUtil.h"
#include "core/location/PXCoordinateConversion.h"

namespace {

constexpr size_t kPoints = 1'000'000;

const std::vector<kit::LocationCoordinate2D>& points() {
  static const std::vector<kit::LocationCoordinate2D> all = [] {
    std::vector<kit::LocationCoordinate2D> result;
    result.reserve(kPoints);
    uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&state] {
      state = state * 6364136223846793005u + 1442695040888963407u;
      return static_cast<double>(state >> 11) / static_cast<double>(1ull << 53);
    };
    // Inside the China box, where every step of the conversion runs.
    for (size_t i = 0; i < kPoints; ++i) result.push_back({1 + next() * 54, 73 + next() * 64});
    return result;
  }();
  return all;
}

// The plain formulas: doubles, std::sin, 2/3, no fixed point, no random terms.
namespace plain {

constexpr double kPi = std::numbers::pi;

double transformLatitude(double x, double y) {
  double r = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::fabs(x));
  r += (20.0 * std::sin(6.0 * x * kPi) + 20.0 * std::sin(2.0 * x * kPi)) * 2.0 / 3.0;
  r += (20.0 * std::sin(y * kPi) + 40.0 * std::sin(y / 3.0 * kPi)) * 2.0 / 3.0;
  r += (160.0 * std::sin(y / 12.0 * kPi) + 320 * std::sin(y * kPi / 30.0)) * 2.0 / 3.0;
  return r;
}

double transformLongitude(double x, double y) {
  double r = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::fabs(x));
  r += (20.0 * std::sin(6.0 * x * kPi) + 20.0 * std::sin(2.0 * x * kPi)) * 2.0 / 3.0;
  r += (20.0 * std::sin(x * kPi) + 40.0 * std::sin(x / 3.0 * kPi)) * 2.0 / 3.0;
  r += (150.0 * std::sin(x / 12.0 * kPi) + 300.0 * std::sin(x / 30.0 * kPi)) * 2.0 / 3.0;
  return r;
}

kit::LocationCoordinate2D wgs2bd(kit::LocationCoordinate2D c) {
  const double lng = c.longitude;
  const double lat = c.latitude;
  if (lng < 72.004 || lng > 137.8347 || lat < 0.8293 || lat > 55.8271) return {0, 0};
  constexpr double a = 6378245.0;
  constexpr double ee = 0.00669342162296594323;
  double dLat = transformLatitude(lng - 105.0, lat - 35.0);
  double dLng = transformLongitude(lng - 105.0, lat - 35.0);
  const double radLat = lat / 180.0 * kPi;
  double magic = std::sin(radLat);
  magic = 1 - ee * magic * magic;
  const double sqrtMagic = std::sqrt(magic);
  dLat = (dLat * 180.0) / ((a * (1 - ee)) / (magic * sqrtMagic) * kPi);
  dLng = (dLng * 180.0) / (a / sqrtMagic * std::cos(radLat) * kPi);
  const double x = lng + dLng;
  const double y = lat + dLat;
  constexpr double xPi = kPi * 3000.0 / 180.0;
  const double z = std::sqrt(x * x + y * y) + 0.00002 * std::sin(y * xPi);
  const double theta = std::atan2(y, x) + 0.000003 * std::cos(x * xPi);
  return {z * std::sin(theta) + 0.006, z * std::cos(theta) + 0.0065};
}

}  // namespace plain

// Runs `convert` over every point per iteration; items are points.
template <typename Convert>
void overAllPoints(benchmark::State& state, Convert convert) {
  const auto& input = points();
  for (auto _ : state) {
    for (const kit::LocationCoordinate2D& point : input) benchmark::DoNotOptimize(convert(point));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

void BM_WgsToBdExact(benchmark::State& state) { overAllPoints(state, PXCoorUtil::wgs2bd); }
BENCHMARK(BM_WgsToBdExact)->Unit(benchmark::kMillisecond);

void BM_WgsToBdPlainFormulas(benchmark::State& state) { overAllPoints(state, plain::wgs2bd); }
BENCHMARK(BM_WgsToBdPlainFormulas)->Unit(benchmark::kMillisecond);

// The sines on their own, for finding where the time goes.
void BM_SeriesSine(benchmark::State& state) {
  overAllPoints(state, [](kit::LocationCoordinate2D p) { return PXCoordinateConversion::seriesSine(p.longitude); });
}
BENCHMARK(BM_SeriesSine)->Unit(benchmark::kMillisecond);

void BM_LibrarySine(benchmark::State& state) {
  overAllPoints(state, [](kit::LocationCoordinate2D p) { return std::sin(p.longitude); });
}
BENCHMARK(BM_LibrarySine)->Unit(benchmark::kMillisecond);

}  // namespace
