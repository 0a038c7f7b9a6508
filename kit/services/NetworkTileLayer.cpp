#include "kit/services/NetworkTileLayer.h"

#include <algorithm>
#include <cmath>

#include "kit/gui/Font.h"
#include "kit/gui/Painter.h"
#include "kit/gui/Text.h"
#include "kit/services/MapView.h"

namespace kit {
namespace {

constexpr double kTilePixels = 256;
// More tiles than this in one view means a broken placement, not a picture.
constexpr size_t kMaxTilesInView = 64;
constexpr double kAttributionFontSize = 9;
const Color kAttributionText = Color::fromRGB(0x333333);
const Color kAttributionBox = Color::fromWhite(1, 0.7f);

int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t wrapped(int64_t column, int64_t count) { return ((column % count) + count) % count; }
Point scaled(Point p, double factor) { return {p.x * factor, p.y * factor}; }

}  // namespace

NetworkTileLayer::NetworkTileLayer(WeakPtr<MapTileCache> cache, MapDatum datum, std::string attribution)
    : cache_(std::move(cache)), datum_(std::move(datum)), attribution_(std::move(attribution)) {
  if (MapTileCache* tiles = cache_.get()) {
    // Safe: the layer removes itself from the cache in its destructor.
    clientId_ = tiles->addClient([this] {
      if (onNeedsDisplay) onNeedsDisplay();
    });
  }
}

NetworkTileLayer::~NetworkTileLayer() {
  if (MapTileCache* tiles = cache_.get()) tiles->removeClient(clientId_);
}

NetworkTileLayer::Placement NetworkTileLayer::placement(const MapView& map) const {
  return placementFor(map.viewport());
}

NetworkTileLayer::Placement NetworkTileLayer::placementFor(const MapViewport& viewport) {
  Placement placement;
  const Rect box(0, 0, viewport.size.width, viewport.size.height);
  if (box.width <= 0 || box.height <= 0 || !(viewport.worldSize > 0)) return placement;
  const double zoom = std::log2(viewport.worldSize / kTilePixels);
  placement.z = std::clamp(static_cast<int>(std::lround(zoom)), 0, kMaxTileZoom);
  const double world = kTilePixels * std::exp2(placement.z);
  // World pixels at zoom z to the view's points.
  const double scale = viewport.worldSize / world;
  const Point origin = viewport.pointForWorld({0, 0});
  placement.toView = {scale, 0, 0, scale, origin.x, origin.y};

  // The tiles under the view's corners and everything between.
  const Point topLeft = scaled(viewport.worldForPoint({0, 0}), world);
  const Point bottomRight = scaled(viewport.worldForPoint({box.width, box.height}), world);
  const int64_t count = int64_t{1} << placement.z;
  const double firstX = std::floor(topLeft.x / kTilePixels);
  const double lastX = std::floor(bottomRight.x / kTilePixels);
  const double firstY = std::max(0.0, std::floor(topLeft.y / kTilePixels));
  const double lastY = std::min(static_cast<double>(count - 1), std::floor(bottomRight.y / kTilePixels));
  if (!(lastX >= firstX && lastY >= firstY) || (lastX - firstX + 1) * (lastY - firstY + 1) > kMaxTilesInView) {
    return placement;
  }
  const auto firstColumn = static_cast<int64_t>(firstX);
  const auto lastColumn = static_cast<int64_t>(lastX);
  const auto firstRow = static_cast<int64_t>(firstY);
  const auto lastRow = static_cast<int64_t>(lastY);
  for (int64_t row = firstRow; row <= lastRow; ++row) {
    for (int64_t column = firstColumn; column <= lastColumn; ++column) {
      // Each edge from the same transform: neighbours share their borders exactly.
      const Point from = placement.toView.apply(
          Point{static_cast<double>(column) * kTilePixels, static_cast<double>(row) * kTilePixels});
      const Point to = placement.toView.apply(
          Point{static_cast<double>(column + 1) * kTilePixels, static_cast<double>(row + 1) * kTilePixels});
      placement.tiles.push_back({{placement.z, static_cast<int>(wrapped(column, count)), static_cast<int>(row)},
                                 static_cast<int>(column), Rect(from.x, from.y, to.x - from.x, to.y - from.y)});
    }
  }
  // The tiles nearest the centre are the most wanted.
  const Point centreTile = scaled(viewport.centre, world / kTilePixels);
  auto distance = [&](const Placement::Tile& tile) {
    return std::hypot(tile.column + 0.5 - centreTile.x, tile.key.y + 0.5 - centreTile.y);
  };
  std::stable_sort(placement.tiles.begin(), placement.tiles.end(),
                   [&](const auto& a, const auto& b) { return distance(a) < distance(b); });
  return placement;
}

Point NetworkTileLayer::pointForWgs(const MapView& map, LocationCoordinate2D wgs) const {
  return map.viewport().pointForWorld(MapView::unitPoint(wgs));
}

void NetworkTileLayer::draw(const MapView& map, Painter& painter) {
  MapTileCache* cache = cache_.get();
  if (!cache) return;
  const Placement where = placement(map);
  // In a flight the program started, what is wanted is where it ends.
  const Placement& wantedPlacement = map.isAnimating() ? placementFor(map.targetViewport()) : where;
  std::vector<MapTileKey> wanted;
  wanted.reserve(wantedPlacement.tiles.size());
  for (const Placement::Tile& tile : wantedPlacement.tiles) wanted.push_back(tile.key);
  cache->setWanted(clientId_, wanted);

  for (const Placement::Tile& tile : where.tiles) {
    // A hair larger than the tile, so that neighbours at a fraction of a
    // pixel leave no seam of the ground between them.
    const Rect rect = tile.frame.insetBy(-0.25, -0.25);
    if (Image image = cache->image(tile.key)) {
      painter.drawImage(image, rect);
      continue;
    }
    // Until it arrives: the part of an ancestor that covers it, scaled up.
    for (int up = 1; up <= kFallbackLevels && up <= tile.key.z; ++up) {
      const int64_t factor = int64_t{1} << up;
      const int64_t column = floorDiv(tile.column, factor);
      const int64_t row = tile.key.y / factor;
      const MapTileKey parent{tile.key.z - up, static_cast<int>(wrapped(column, int64_t{1} << (tile.key.z - up))),
                              static_cast<int>(row)};
      Image image = cache->image(parent);
      if (image.isNull()) continue;
      const double side = kTilePixels * static_cast<double>(factor);
      painter.save();
      painter.clipRect(rect);
      painter.drawImage(image, where.toView.apply(Rect(static_cast<double>(column) * side,
                                                       static_cast<double>(row) * side, side, side)));
      painter.restore();
      break;
    }
  }
}

void NetworkTileLayer::drawAttribution(const MapView& map, Painter& painter) {
  if (attribution_.empty()) return;
  const Font font = Font::system(kAttributionFontSize);
  const Rect box = map.bounds();
  const double width = std::min(TextMeasure::singleLineWidth(attribution_, font) + 6, box.width);
  const double height = kAttributionFontSize + 5;
  const Rect label(box.maxX() - width, box.maxY() - height, width, height);
  painter.fillRect(label, kAttributionBox);
  painter.drawText(attribution_, label.insetBy(3, 0), font, kAttributionText, TextAlign::kRight, 1);
}

}  // namespace kit
