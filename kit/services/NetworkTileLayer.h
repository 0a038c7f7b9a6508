#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Geometry.h"
#include "kit/services/MapTileCache.h"
#include "kit/services/MapTileLayer.h"

namespace kit {

// How the map's coordinates (its own datum) and WGS-84 (the tiles' and the
// map servers' datum) turn into each other. Either function may be unset:
// the datums are then taken to be one.
struct MapDatum {
  std::function<LocationCoordinate2D(LocationCoordinate2D)> mapToWgs;
  std::function<LocationCoordinate2D(LocationCoordinate2D)> wgsToMap;

  LocationCoordinate2D toWgs(LocationCoordinate2D map) const { return mapToWgs ? mapToWgs(map) : map; }
  LocationCoordinate2D toMap(LocationCoordinate2D wgs) const { return wgsToMap ? wgsToMap(wgs) : wgs; }
};

// The tile layer of one map view over a shared tile cache. The tiles lie in
// Web-Mercator on WGS-84 while the view projects its own datum, so each tile is
// drawn through the affine map that best matches the datum change across
// that tile (within a metre at street level): a pin at the map coordinate
// of a WGS-84 point lands on that point of the tiles anywhere on the view. A
// missing tile shows its nearest ancestor in the cache, scaled, until it
// arrives. Main thread.
class NetworkTileLayer final : public MapTileLayer {
 public:
  // The deepest zoom tile servers commonly have; deeper views scale these up.
  static constexpr int kMaxTileZoom = 19;
  // How many zoom levels up a stand-in for a missing tile is looked for.
  static constexpr int kFallbackLevels = 6;

  NetworkTileLayer(WeakPtr<MapTileCache> cache, MapDatum datum, std::string attribution);
  ~NetworkTileLayer() override;

  // MapTileLayer:
  void draw(const MapView& map, Painter& painter) override;
  void drawAttribution(const MapView& map, Painter& painter) override;
  Point pointForWgs(const MapView& map, LocationCoordinate2D wgs) const override;

  // The tiles the view shows now, the centre's first; their zoom and placement.
  struct Placement {
    int z = 0;
    // World pixels at zoom z (256 per tile) to the view's points, fitted
    // about the view's centre: what decides which tiles are needed.
    AffineTransform toView;
    // Tile columns may run past the world's edge (x wraps); rows do not.
    struct Tile {
      MapTileKey key;
      int column = 0;  // where it is drawn, unwrapped
      // As toView, fitted over this tile alone: how the tile is drawn.
      AffineTransform toView;
    };
    std::vector<Tile> tiles;
  };
  Placement placement(const MapView& map) const;
  const std::string& attribution() const { return attribution_; }

 private:
  // The datum change as an affine map of world pixels (`world` a side) to the
  // view's points, fitted over the square of world pixels `r` either side of `centre`.
  AffineTransform fittedOver(const MapView& map, Point centre, double r, double world) const;

  WeakPtr<MapTileCache> cache_;
  MapDatum datum_;
  std::string attribution_;
  int clientId_ = 0;
};

}  // namespace kit
