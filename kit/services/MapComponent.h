#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/services/LocationCoordinate2D.h"
#include "kit/services/MapGeoCodeSearch.h"
#include "kit/services/MapPoiSearch.h"
#include "kit/services/MapRouteSearch.h"
#include "kit/services/MapTileLayer.h"

namespace kit {

// The source type of MapComponent::convertCoordinate for a device fix (WGS-84).
inline constexpr int kMapCoordinateTypeDeviceFix = 0;

// A coordinate converted for the map, as convertCoordinate hands it out;
// MapComponent::decodeCoordinate reads it. A failed conversion holds nothing.
class MapEncodedPoint {
 public:
  MapEncodedPoint() = default;

 private:
  friend class MapComponent;
  std::optional<LocationCoordinate2D> point_;
};

// A named place the map component knows, at its centre in the map's datum (BD-09).
struct MapPlace {
  std::string name;
  LocationCoordinate2D point;
};

// What the map component tells the application about itself: a non-zero code
// is an error (no network for the map engine, or a refused key).
class MapGeneralDelegate {
 public:
  virtual void onGetNetworkState(int /*code*/) {}
  virtual void onGetPermissionState(int /*code*/) {}

 protected:
  ~MapGeneralDelegate() = default;
};

// The map engine's manager: started once with the application's map key.
// The delegate must outlive the manager. Main thread only.
class MapManager {
 public:
  virtual ~MapManager();
  MapManager(const MapManager&) = delete;
  MapManager& operator=(const MapManager&) = delete;

  // True when the engine started; its state reports reach `delegate` later.
  virtual bool start(const std::string& key, MapGeneralDelegate* delegate) = 0;
  virtual bool stop() = 0;

 protected:
  MapManager() = default;
};

// The map component, one per AppContext: makes managers and searches,
// converts coordinates into the map's datum (BD-09), and hears the
// application's trips to the background and back (the map views pause their
// drawing). Without an installed one, the offline map (OfflineMapComponent)
// with no places: it starts with any key and never reports a problem.
class MapComponent {
 public:
  virtual ~MapComponent();

  static MapComponent& current();
  // Makes `component` the current context's. Install before anything asks for
  // it; an existing one is kept and `component` dropped.
  static MapComponent& install(std::unique_ptr<MapComponent> component);

  virtual std::unique_ptr<MapManager> createManager() = 0;
  virtual std::unique_ptr<MapGeoCodeSearch> createGeoCodeSearch() = 0;
  virtual std::unique_ptr<MapPoiSearch> createPoiSearch() = 0;
  virtual std::unique_ptr<MapRouteSearch> createRouteSearch() = 0;
  // The tiles a map view draws under its overlays; none (the default) leaves
  // the view to draw its own plain background.
  virtual std::unique_ptr<MapTileLayer> createTileLayer() { return nullptr; }
  // The places a map view draws by name when it is given none of its own.
  virtual std::vector<MapPlace> knownPlaces() { return {}; }
  virtual void mapViewWillBackground() {}
  virtual void mapViewDidForeground() {}

  // `coordinate` of the given source type (kMapCoordinateTypeDeviceFix) into
  // the map's datum; an unknown type or a failed conversion gives an empty point.
  virtual MapEncodedPoint convertCoordinate(LocationCoordinate2D coordinate, int sourceType) = 0;
  // Finite degrees within ±90 latitude and ±180 longitude.
  static bool isValidCoordinate(LocationCoordinate2D point);
  // The distance in metres between two points on the globe (great circle).
  static double metersBetween(LocationCoordinate2D a, LocationCoordinate2D b);

  // The map coordinate of a converted point; nullopt for an empty one.
  static std::optional<LocationCoordinate2D> decodeCoordinate(const MapEncodedPoint& point) { return point.point_; }

 protected:
  MapComponent() = default;
  static MapEncodedPoint encodedPoint(std::optional<LocationCoordinate2D> mapCoordinate) {
    MapEncodedPoint point;
    point.point_ = mapCoordinate;
    return point;
  }
};

}  // namespace kit
