#pragma once

#include <functional>

#include "kit/gui/Geometry.h"
#include "kit/services/LocationCoordinate2D.h"

namespace kit {

class MapView;
class Painter;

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

  std::function<void()> onNeedsDisplay;

 protected:
  MapTileLayer() = default;
};

}  // namespace kit
