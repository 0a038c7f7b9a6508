#pragma once

#include <functional>

#include "kit/gui/Geometry.h"
#include "kit/services/LocationCoordinate2D.h"

namespace kit {

class MapView;
class Painter;

// What a map view shows of its projected world: Web-Mercator in the tile
// layer's datum (the map's own without tiles), a world of size 1 with 0,0 at
// its north-west corner.
struct MapViewport {
  Point centre;           // the world point at the middle of the view
  double worldSize = 0;   // the world's width in the view's points
  Size size;              // the view's bounds

  Point pointForWorld(Point world) const {
    return {(world.x - centre.x) * worldSize + size.width / 2, (world.y - centre.y) * worldSize + size.height / 2};
  }
  Point worldForPoint(Point point) const {
    return {centre.x + (point.x - size.width / 2) / worldSize, centre.y + (point.y - size.height / 2) / worldSize};
  }
};

// The picture under a map view's overlays when the map component has one:
// tiles of a tile server for what the view shows. A map view makes one
// (MapComponent::createTileLayer) and owns it; the layer asks for the tiles it
// draws and tells the view through onNeedsDisplay when more have arrived.
// Main thread.
class MapTileLayer {
 public:
  virtual ~MapTileLayer() = default;
  MapTileLayer(const MapTileLayer&) = delete;
  MapTileLayer& operator=(const MapTileLayer&) = delete;

  // Draws what `map` shows now into its bounds, and asks for what is missing.
  virtual void draw(const MapView& map, Painter& painter) = 0;
  // The tile source's credit, drawn over everything else on the map.
  virtual void drawAttribution(const MapView& map, Painter& painter) = 0;
  // Where a WGS-84 point lies on the tiles as drawn for `map`, in its bounds.
  virtual Point pointForWgs(const MapView& map, LocationCoordinate2D wgs) const = 0;
  // The tiles' datum: a map coordinate in it, and back. The view projects
  // through these, so that the tiles need no warping and points land on them.
  virtual LocationCoordinate2D tileCoordinate(LocationCoordinate2D map) const { return map; }
  virtual LocationCoordinate2D mapCoordinate(LocationCoordinate2D tile) const { return tile; }

  std::function<void()> onNeedsDisplay;

 protected:
  MapTileLayer() = default;
};

}  // namespace kit
