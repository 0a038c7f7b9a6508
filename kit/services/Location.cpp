#include "kit/services/Location.h"

#include <cmath>
#include <numbers>

namespace kit {

double Location::distanceFrom(const Location& other) const {
  constexpr double kEarthRadius = 6371008.8;  // mean radius, metres
  constexpr double kRadian = std::numbers::pi / 180;
  const double lat1 = coordinate.latitude * kRadian;
  const double lat2 = other.coordinate.latitude * kRadian;
  const double dLat = lat2 - lat1;
  const double dLng = (other.coordinate.longitude - coordinate.longitude) * kRadian;
  const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(lat1) * std::cos(lat2) * std::sin(dLng / 2) * std::sin(dLng / 2);
  return 2 * kEarthRadius * std::asin(std::sqrt(std::min(1.0, h)));
}

}  // namespace kit
