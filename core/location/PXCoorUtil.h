#pragma once

#include "kit/services/LocationCoordinate2D.h"

// Datum conversions of coordinates and nearness tests in Baidu Mercator
// units. A conversion that fails (a WGS-84 point outside China) gives
// (0, 0). The nearness tests convert nothing: both coordinates go into the
// Mercator projection as they are.
class PXCoorUtil {
 public:
  static constexpr double kDefaultRadius = 20;

  static kit::LocationCoordinate2D gcj2bd(kit::LocationCoordinate2D coordinate);
  static kit::LocationCoordinate2D bd2gcj(kit::LocationCoordinate2D coordinate);
  static kit::LocationCoordinate2D wgs2bd(kit::LocationCoordinate2D coordinate);
  static kit::LocationCoordinate2D wgs2gcj(kit::LocationCoordinate2D coordinate);

  // Less than `radius` Mercator units apart in x and in y.
  static bool isCoordinateSameTo(kit::LocationCoordinate2D a, kit::LocationCoordinate2D b,
                                 double radius = kDefaultRadius);
  // Less than `radius` Mercator units apart in a straight line.
  static bool isCoordinateNearTo(kit::LocationCoordinate2D a, kit::LocationCoordinate2D b, double radius);
  static double distanceFromCoordinate(kit::LocationCoordinate2D from, kit::LocationCoordinate2D to);

  PXCoorUtil() = delete;
};
