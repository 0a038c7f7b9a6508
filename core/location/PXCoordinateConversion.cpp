#include "core/location/PXCoordinateConversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

// Every expression below is evaluated in the order written, without fused
// multiply-adds (the build turns contraction off for this file): the results
// must agree to the last bit with the other implementations of these formulas.

namespace PXCoordinateConversion {
namespace {

using Row = std::array<double, 10>;

// Conversions to integers saturate, and NaN gives 0, as the hardware the
// formulas come from does; a plain cast would be undefined out of range.
int32_t truncToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

uint32_t truncToUint32(double v) {
  if (!(v > 0)) return 0;  // negative and NaN
  if (v >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(v);
}

constexpr double kDegreeToRadian = 0.0174532925199433;

// One step of the generator of the transform's pseudo-random terms.
double nextRandom(double r) {
  r = 314159269 * r + 453806245;
  return (r - 2 * truncToInt32(r * 0.5)) * 0.5;
}

bool isInsideChinaBox(double longitude, double latitude) {
  return !(longitude < 72.004 || longitude > 137.8347 || latitude < 0.8293 || latitude > 55.8271);
}

double distance(PXCoordinatePoint a, PXCoordinatePoint b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

double signOf(double v) { return v < 0 ? -1 : 1; }

// Degrees to Mercator, by latitude band 75, 60, 45, 30, 15, 0.
constexpr std::array<double, 6> kLatLngBands = {75, 60, 45, 30, 15, 0};
constexpr std::array<Row, 6> kLatLngToMercator = {{
    {-0.0015702102444, 111320.7020616939, 1704480524535203, -10338987376042340, 26112667856603880,
     -35149669176653700, 26595700718403920, -10725012454188240, 1800819912950474, 82.5},
    {0.0008277824516172526, 111320.7020463578, 647795574.6671607, -4082003173.641316, 10774905663.51142,
     -15171875531.51559, 12053065338.62167, -5124939663.577472, 913311935.9512032, 67.5},
    {0.00337398766765, 111320.7020202162, 4481351.045890365, -23393751.19931662, 79682215.47186455,
     -115964993.2797253, 97236711.15602145, -43661946.33752821, 8477230.501135234, 52.5},
    {0.00220636496208, 111320.7020209128, 51751.86112841131, 3796837.749470245, 992013.7397791013,
     -1221952.21711287, 1340652.697009075, -620943.6990984312, 144416.9293806241, 37.5},
    {-0.0003441963504368392, 111320.7020576856, 278.2353980772752, 2485758.690035394, 6070.750963243378,
     54821.18345352118, 9540.606633304236, -2710.55326746645, 1405.483844121726, 22.5},
    {-0.0003218135878613132, 111320.7020701615, 0.00369383431289, 823725.6402795718, 0.46104986909093,
     2351.343141331292, 1.58060784298199, 8.77738589078284, 0.37238884252424, 7.45},
}};

// Mercator to degrees, by Mercator y band.
constexpr std::array<double, 6> kMercatorBands = {12890594.86, 8362377.87, 5591021, 3481989.83, 1678043.12, 0};
constexpr std::array<Row, 6> kMercatorToLatLng = {{
    {1.410526172116255e-08, 8.98305509648872e-06, -1.9939833816331, 200.9824383106796, -187.2403703815547,
     91.6087516669843, -23.38765649603339, 2.57121317296198, -0.03801003308653, 17337981.2},
    {-7.435856389565537e-09, 8.983055097726239e-06, -0.78625201886289, 96.32687599759846, -1.85204757529826,
     -59.36935905485877, 47.40033549296737, -16.50741931063887, 2.28786674699375, 10260144.86},
    {-3.030883460898826e-08, 8.98305509983578e-06, 0.30071316287616, 59.74293618442277, 7.357984074871,
     -25.38371002664745, 13.45380521110908, -3.29883767235584, 0.32710905363475, 6856817.37},
    {-1.981981304930552e-08, 8.983055099779535e-06, 0.03278182852591, 40.31678527705744, 0.65659298677277,
     -4.44255534477492, 0.85341911805263, 0.12923347998204, -0.04625736007561, 4482777.06},
    {3.09191371068437e-09, 8.983055096812155e-06, 6.995724062e-05, 23.10934304144901, -0.00023663490511,
     -0.6321817810242, -0.00663494467273, 0.03430082397953, -0.00466043876332, 2555164.4},
    {2.890871144776878e-09, 8.983055095805407e-06, -3.068298e-08, 7.47137025468032, -3.53937994e-06,
     -0.02145144861037, -1.234426596e-05, 0.00010322952773, -3.23890364e-06, 826088.5},
}};

// The row of the first band that |value| exceeds; the last row for NaN, so
// a bad number comes out as NaN rather than reading past the table.
const Row& rowFor(double value, const std::array<double, 6>& bands, const std::array<Row, 6>& rows) {
  const double magnitude = std::fabs(value);
  for (size_t i = 0; i < bands.size(); ++i) {
    if (magnitude > bands[i]) return rows[i];
  }
  return rows.back();
}

enum class Base { kWgs84, kGcj02, kBd09 };

Base baseOf(std::string_view type) {
  if (type.starts_with("wgs84")) return Base::kWgs84;
  if (type.starts_with("gcj02")) return Base::kGcj02;
  return Base::kBd09;
}

}  // namespace

bool checkCoordinateTypeName(std::string_view type) {
  const bool base = type.starts_with("wgs84") || type.starts_with("gcj02") || type.starts_with("bd09");
  return base && (type.ends_with("ll") || type.ends_with("mc"));
}

int convertCoordinate(std::string_view fromType, std::string_view toType, double* outX, double* outY, double x,
                      double y) {
  if (!checkCoordinateTypeName(fromType) || !checkCoordinateTypeName(toType)) return -1;
  if (!outX || !outY) return -1;
  if (fromType == toType) {
    *outX = x;
    *outY = y;
    return 0;
  }
  PXCoordinatePoint point{x, y};
  if (fromType.ends_with("mc")) point = fixMercatorToLatLng(point);

  // The bases differ when the names differ before the shorter one's suffix.
  const size_t baseLength = std::min(fromType.size(), toType.size()) - 2;
  if (fromType.substr(0, baseLength) != toType.substr(0, baseLength)) {
    // GCJ-02 is the hub between the other two.
    switch (baseOf(fromType)) {
      case Base::kWgs84:
        if (wgsToGcjPointDegrees(point, &point) != 0) return -1;
        break;
      case Base::kBd09:
        if (bdToGcj(point, &point) != 0) return -1;
        break;
      case Base::kGcj02:
        break;
    }
    switch (baseOf(toType)) {
      case Base::kWgs84:
        if (gcjToWgsIterative(point, &point) != 0) return -1;
        break;
      case Base::kBd09:
        if (gcjToBd(point, &point) != 0) return -1;
        break;
      case Base::kGcj02:
        break;
    }
  }

  if (toType.ends_with("mc")) point = fixLatLngToMercator(point);
  *outX = point.x;
  *outY = point.y;
  return 0;
}

namespace {
constexpr double kBdAngleFactor = 0.0174532925194;
}  // namespace

int gcjToBd(PXCoordinatePoint in, PXCoordinatePoint* out) {
  if (!out) return -1;
  const double x = in.x;
  const double y = in.y;
  const double z = std::sqrt(x * x + y * y) + 2e-5 * std::sin(y * 3000 * kBdAngleFactor);
  const double theta = std::atan2(y, x) + 3e-6 * std::cos(x * 3000 * kBdAngleFactor);
  *out = {z * std::cos(theta) + 0.0065, z * std::sin(theta) + 0.006};
  return 0;
}

int bdToGcj(PXCoordinatePoint in, PXCoordinatePoint* out) {
  if (!out) return -1;
  const double x = in.x - 0.0065;
  const double y = in.y - 0.006;
  const double z = std::sqrt(x * x + y * y) - 2e-5 * std::sin(y * 3000 * kBdAngleFactor);
  const double theta = std::atan2(y, x) - 3e-6 * std::cos(x * 3000 * kBdAngleFactor);
  *out = {z * std::cos(theta), z * std::sin(theta)};
  return 0;
}

double seriesSine(double angle) {
  constexpr double kTwoPi = 6.28318530717959;
  constexpr double kPi = 3.141592653589793;
  bool negative = angle < 0;
  double a = std::fabs(angle);
  a = a - truncToInt32(a / kTwoPi) * kTwoPi;
  if (a > kPi) {
    a = a - kPi;
    negative = !negative;
  }
  const double a2 = a * a;
  double power = a;
  double s = a;
  power = power * a2;
  s = s - power * 0.166666666666667;
  power = power * a2;
  s = s + power * 0.00833333333333333;
  power = power * a2;
  s = s - power * 0.000198412698412698;
  power = power * a2;
  s = s + power * 2.75573192239859e-6;
  power = power * a2;
  s = s - power * 2.50521083854417e-8;
  return negative ? -s : s;
}

double gcjTransformLongitude(double x, double y) {
  double t = 300 + x + 2 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::sqrt(x * x));
  t = t + 0.6667 * (20 * seriesSine(18.849555921538762 * x) + 20 * seriesSine(6.283185307179588 * x));
  t = t + 0.6667 * (20 * seriesSine(3.141592653589794 * x) + 40 * seriesSine(1.047197551196598 * x));
  t = t + 0.6667 * (150 * seriesSine(0.2617993877991495 * x) + 300 * seriesSine(0.1047197551196598 * x));
  return t;
}

double gcjTransformLatitude(double x, double y) {
  double t = -100 + 2 * x + 3 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::sqrt(x * x));
  t = t + 0.6667 * (20 * seriesSine(18.849555921538762 * x) + 20 * seriesSine(6.283185307179588 * x));
  t = t + 0.6667 * (20 * seriesSine(3.141592653589794 * y) + 40 * seriesSine(1.047197551196598 * y));
  t = t + 0.6667 * (160 * seriesSine(0.2617993877991495 * y) + 320 * seriesSine(0.1047197551196598 * y));
  return t;
}

int wgsToGcjFixed(uint32_t longitude, uint32_t latitude, int height, uint32_t time, uint32_t& outLongitude,
                  uint32_t& outLatitude) {
  const double x = longitude / kFixedPointUnitsPerDegree;
  const double y = latitude / kFixedPointUnitsPerDegree;
  if (height >= 5001 || !isInsideChinaBox(x, y)) {
    outLongitude = 0;
    outLatitude = 0;
    return kOutsideChina;
  }
  double dx = gcjTransformLongitude(x - 105, y - 35);
  double dy = gcjTransformLatitude(x - 105, y - 35);

  const double seed = time == 0 ? 0.3 : time - truncToInt32(time / 0.357) * 0.357;
  const double r1 = nextRandom(seed);
  const double r2 = nextRandom(r1);
  const double s = seriesSine(time * kDegreeToRadian);
  dx = dx + height * 0.001 + s + r1;
  dy = dy + height * 0.001 + s + r2;

  const double phi = y * kDegreeToRadian;
  const double sinPhi = seriesSine(phi);
  const double m = 1 - 0.00669342 * sinPhi * sinPhi;
  const double sqrtM = std::sqrt(m);
  outLongitude = truncToUint32(
      (x + dx * 180 / ((6378245 / sqrtM) * std::cos(phi) * 3.1415926)) * kFixedPointUnitsPerDegree);
  outLatitude = truncToUint32(
      (y + dy * 180 / ((6335552.7273521 / (m * sqrtM)) * 3.1415926)) * kFixedPointUnitsPerDegree);
  return 0;
}

int wgsToGcjDegrees(double longitude, double latitude, double& outLongitude, double& outLatitude) {
  uint32_t gcjLongitude = 0;
  uint32_t gcjLatitude = 0;
  if (wgsToGcjFixed(truncToUint32(longitude * kFixedPointUnitsPerDegree),
                    truncToUint32(latitude * kFixedPointUnitsPerDegree), 1, 0, gcjLongitude, gcjLatitude) != 0) {
    return -2;
  }
  outLongitude = gcjLongitude / kFixedPointUnitsPerDegree;
  outLatitude = gcjLatitude / kFixedPointUnitsPerDegree;
  return 0;
}

int wgsToGcjPointDegrees(PXCoordinatePoint in, PXCoordinatePoint* out) {
  if (!out) return -1;
  PXCoordinatePoint result;
  if (wgsToGcjDegrees(in.x, in.y, result.x, result.y) != 0) return -2;
  *out = result;
  return 0;
}

int gcjToWgsIterative(PXCoordinatePoint in, PXCoordinatePoint* out) {
  if (!out) return -1;
  constexpr double kTolerance = 1e-6;
  const PXCoordinatePoint target = in;

  PXCoordinatePoint image;
  if (wgsToGcjPointDegrees(target, &image) != 0) return -1;
  if (distance(image, target) <= kTolerance) {
    *out = target;
    return 0;
  }
  PXCoordinatePoint centre = target;
  for (double step = 1; step >= kTolerance; step *= 0.6) {
    const std::array<PXCoordinatePoint, 4> probes = {{
        {centre.x - step, centre.y + step},
        {centre.x - step, centre.y - step},
        {centre.x + step, centre.y - step},
        {centre.x + step, centre.y + step},
    }};
    std::array<double, 4> distances;
    for (size_t i = 0; i < probes.size(); ++i) {
      // A probe that leaves the box keeps the image (0, 0): far away, so it weighs little.
      PXCoordinatePoint probeImage{0, 0};
      wgsToGcjPointDegrees(probes[i], &probeImage);
      distances[i] = distance(probeImage, target);
    }
    for (size_t i = 0; i < probes.size(); ++i) {
      if (distances[i] < kTolerance) {
        *out = probes[i];
        return 0;
      }
    }
    double sumX = 0;
    double sumY = 0;
    double sumWeights = 0;
    for (size_t i = 0; i < probes.size(); ++i) {
      sumX = sumX + probes[i].x / distances[i];
      sumY = sumY + probes[i].y / distances[i];
      sumWeights = sumWeights + 1 / distances[i];
    }
    centre = {sumX / sumWeights, sumY / sumWeights};
    if (wgsToGcjPointDegrees(centre, &image) != 0) return -1;
    if (distance(image, target) <= kTolerance) {
      *out = centre;
      return 0;
    }
  }
  return -1;
}

PXCoordinatePoint applyMercatorPolynomial(PXCoordinatePoint point, std::span<const double, 10> c) {
  const double x = (c[0] + c[1] * std::fabs(point.x)) * signOf(point.x);
  const double t = std::fabs(point.y) / c[9];
  const double y = (c[2] + c[3] * t + c[4] * t * t + c[5] * t * t * t + c[6] * t * t * t * t +
                    c[7] * t * t * t * t * t + c[8] * t * t * t * t * t * t) *
                   signOf(point.y);
  return {x, y};
}

PXCoordinatePoint fixLatLngToMercator(PXCoordinatePoint point) {
  point.x = std::clamp(point.x, -180.0, 180.0);
  double& y = point.y;
  if (y >= 0 && y < 1e-7) {
    y = 1e-7;
  } else if (y < 0 && y > -1e-7) {
    y = -1e-7;
  } else if (y > 74) {
    y = 74;
  } else if (y < -74) {
    y = -74;
  }
  return applyMercatorPolynomial(point, rowFor(y, kLatLngBands, kLatLngToMercator));
}

PXCoordinatePoint fixMercatorToLatLng(PXCoordinatePoint point) {
  constexpr double kLimit = 20037508.342;
  point.x = std::clamp(point.x, -kLimit, kLimit);
  double& y = point.y;
  if (y >= 0 && y < 1e-6) {
    y = 1e-6;
  } else if (y < 0 && y > -1e-6) {
    y = -1e-6;
  } else if (y > kLimit) {
    y = kLimit;
  } else if (y < -kLimit) {
    y = -kLimit;
  }
  return applyMercatorPolynomial(point, rowFor(y, kMercatorBands, kMercatorToLatLng));
}

int latLngToMercatorPair(double* outX, double* outY, double longitude, double latitude) {
  const PXCoordinatePoint mercator = fixLatLngToMercator({longitude, latitude});
  if (outX) *outX = mercator.x;
  if (outY) *outY = mercator.y;
  return 0;
}

}  // namespace PXCoordinateConversion
