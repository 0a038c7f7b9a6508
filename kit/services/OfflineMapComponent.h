#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/services/MapComponent.h"

namespace kit {

// The map component without a map service: it knows only the places it is
// handed (the cities of the application, at their centres) and finds them by
// nearness and by name. Reverse geocoding answers the nearest places, the
// nearest first, and an address detail that names only the nearest place's
// city (no street, district or number, and no figures in their place); a
// keyword search answers the places whose name contains the keyword, a page
// at a time, in the order they were handed over; each found place is its own
// city, its address the city and its centre's coordinates. Nothing found: an
// empty result with kMapSearchResultNotFound. A route is one straight line,
// walked at 1.2 m/s or driven at 30 km/h. Streets, shops, addresses and roads
// it cannot find; it says so once in the log. Answers come on the main loop's
// next turn. Main thread only.
class OfflineMapComponent final : public MapComponent {
 public:
  // How many places a reverse geocoding answers at most.
  static constexpr size_t kNearbyPlaceCount = 10;
  // Speeds of the straight-line routes, metres per second.
  static constexpr double kWalkingSpeed = 1.2;
  static constexpr double kDrivingSpeed = 30 / 3.6;

  // Asked on each search until it answers places (the application's data may
  // not be readable yet at start-up); then kept.
  using PlacesProvider = std::function<std::vector<MapPlace>()>;
  // A device fix (WGS-84) into the map's datum; nullopt when it cannot be converted.
  using DeviceFixConverter = std::function<std::optional<LocationCoordinate2D>(LocationCoordinate2D)>;

  explicit OfflineMapComponent(PlacesProvider places = {}, DeviceFixConverter deviceFixToMap = {});
  ~OfflineMapComponent() override;

  // MapComponent:
  std::unique_ptr<MapManager> createManager() override;
  std::unique_ptr<MapGeoCodeSearch> createGeoCodeSearch() override;
  std::unique_ptr<MapPoiSearch> createPoiSearch() override;
  std::unique_ptr<MapRouteSearch> createRouteSearch() override;
  MapEncodedPoint convertCoordinate(LocationCoordinate2D coordinate, int sourceType) override;

  // Whether its first search says in the log what it cannot find (default
  // yes; a component that falls back on it says so itself).
  void setLogsLimits(bool logs) { limitsLogged_ = !logs; }

  // The places it was handed (asked again until there are some), for the map to draw.
  std::vector<MapPlace> knownPlaces() override { return places(); }

  // The answers of the searches, worked out at once (the searches post them).
  MapReverseGeoCodeResult reverseGeoCodeResult(LocationCoordinate2D point);
  std::vector<MapPoiInfo> placesNamed(const MapCitySearchOption& option);
  MapRouteResult straightRoute(const MapRoutePlanOption& option, double metresPerSecond);

 private:
  const std::vector<MapPlace>& places();
  void logLimitsOnce();

  PlacesProvider placesProvider_;
  DeviceFixConverter deviceFixToMap_;
  std::vector<MapPlace> places_;
  bool limitsLogged_ = false;
  WeakPtrFactory<OfflineMapComponent> weakFactory_{this};  // Last member.
};

}  // namespace kit
