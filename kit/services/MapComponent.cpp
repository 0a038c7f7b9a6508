#include "kit/services/MapComponent.h"

#include <algorithm>
#include <cmath>

#include "kit/base/AppContext.h"
#include "kit/services/OfflineMapComponent.h"

namespace kit {

MapManager::~MapManager() = default;
MapComponent::~MapComponent() = default;

MapComponent& MapComponent::current() {
  return AppContext::current().singleton<MapComponent, OfflineMapComponent>();
}

MapComponent& MapComponent::install(std::unique_ptr<MapComponent> component) {
  return AppContext::current().setSingleton<MapComponent>(std::move(component));
}

bool MapComponent::isValidCoordinate(LocationCoordinate2D point) {
  return std::isfinite(point.latitude) && std::isfinite(point.longitude) && std::fabs(point.latitude) <= 90 &&
         std::fabs(point.longitude) <= 180;
}

double MapComponent::metersBetween(LocationCoordinate2D a, LocationCoordinate2D b) {
  constexpr double kEarthRadius = 6371000;
  constexpr double kRadiansPerDegree = M_PI / 180;
  const double dLat = (b.latitude - a.latitude) * kRadiansPerDegree;
  const double dLng = (b.longitude - a.longitude) * kRadiansPerDegree;
  const double h =
      std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(a.latitude * kRadiansPerDegree) *
                                                    std::cos(b.latitude * kRadiansPerDegree) *
                                                    std::sin(dLng / 2) * std::sin(dLng / 2);
  return 2 * kEarthRadius * std::asin(std::sqrt(std::min(1.0, h)));
}

}  // namespace kit
