#include "core/location/PXCoorUtil.h"

#include <cmath>
#include <string_view>

#include "core/location/PXCoordinateConversion.h"

namespace {

kit::LocationCoordinate2D convert(std::string_view from, std::string_view to, kit::LocationCoordinate2D coordinate) {
  // Starts from (0, 0) and ignores the status: a failed conversion gives (0, 0).
  double longitude = 0;
  double latitude = 0;
  PXCoordinateConversion::convertCoordinate(from, to, &longitude, &latitude, coordinate.longitude,
                                            coordinate.latitude);
  return {latitude, longitude};
}

PXCoordinatePoint mercatorOf(kit::LocationCoordinate2D coordinate) {
  return PXCoordinateConversion::fixLatLngToMercator({coordinate.longitude, coordinate.latitude});
}

}  // namespace

kit::LocationCoordinate2D PXCoorUtil::gcj2bd(kit::LocationCoordinate2D coordinate) {
  return convert("gcj02ll", "bd09ll", coordinate);
}

kit::LocationCoordinate2D PXCoorUtil::bd2gcj(kit::LocationCoordinate2D coordinate) {
  return convert("bd09ll", "gcj02ll", coordinate);
}

kit::LocationCoordinate2D PXCoorUtil::wgs2bd(kit::LocationCoordinate2D coordinate) {
  return convert("wgs84ll", "bd09ll", coordinate);
}

kit::LocationCoordinate2D PXCoorUtil::wgs2gcj(kit::LocationCoordinate2D coordinate) {
  return convert("wgs84ll", "gcj02ll", coordinate);
}

bool PXCoorUtil::isCoordinateSameTo(kit::LocationCoordinate2D a, kit::LocationCoordinate2D b, double radius) {
  const PXCoordinatePoint p = mercatorOf(a);
  const PXCoordinatePoint q = mercatorOf(b);
  return std::fabs(p.x - q.x) < radius && std::fabs(p.y - q.y) < radius;
}

bool PXCoorUtil::isCoordinateNearTo(kit::LocationCoordinate2D a, kit::LocationCoordinate2D b, double radius) {
  return distanceFromCoordinate(a, b) < radius;
}

double PXCoorUtil::distanceFromCoordinate(kit::LocationCoordinate2D from, kit::LocationCoordinate2D to) {
  const PXCoordinatePoint p = mercatorOf(from);
  const PXCoordinatePoint q = mercatorOf(to);
  const double dx = p.x - q.x;
  const double dy = p.y - q.y;
  return std::sqrt(dx * dx + dy * dy);
}
