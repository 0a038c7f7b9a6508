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
// Web-Mercator on WGS-84, and the view projects through `datum` into that
// same space (tileCoordinate), so each tile is drawn as an upright square
// with its neighbours in straight rows, and a pin at the map coordinate of a
// WGS-84 point lands on that point of the tiles. A missing tile shows its
// nearest ancestor in memory, scaled, until it arrives. While the view flies
// to a place set by the program, only that place's tiles are asked for: the
// ones it passes over on the way are drawn from memory or not at all, which
// spares the tile server. Main thread.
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
  LocationCoordinate2D tileCoordinate(LocationCoordinate2D map) const override { return datum_.toWgs(map); }
  LocationCoordinate2D mapCoordinate(LocationCoordinate2D tile) const override { return datum_.toMap(tile); }

  // The tiles a view shows, the centre's first; their zoom and placement.
  struct Placement {
    int z = 0;
    // World pixels at zoom z (256 per tile) to the view's points: a scale
    // and a shift, the same for every tile.
    AffineTransform toView;
    // Tile columns may run past the world's edge (x wraps); rows do not.
    struct Tile {
      MapTileKey key;
      int column = 0;  // where it is drawn, unwrapped
      Rect frame;      // in the view's points
    };
    std::vector<Tile> tiles;
  };
  // As the view is drawn now.
  Placement placement(const MapView& map) const;
  const std::string& attribution() const { return attribution_; }

 private:
  static Placement placementFor(const MapViewport& viewport);

  WeakPtr<MapTileCache> cache_;
  MapDatum datum_;
  std::string attribution_;
  int clientId_ = 0;
};

}  // namespace kit
