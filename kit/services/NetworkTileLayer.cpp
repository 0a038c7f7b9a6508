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

AffineTransform NetworkTileLayer::fittedOver(const MapView& map, Point centre, double r, double world) const {
  auto viewPoint = [&](Point worldPixel) {
    return map.convertCoordinate(datum_.toMap(MapView::unitCoordinate(scaled(worldPixel, 1 / world))));
  };
  const Point middle = viewPoint(centre);
  const Point nw = viewPoint({centre.x - r, centre.y - r});
  const Point ne = viewPoint({centre.x + r, centre.y - r});
  const Point sw = viewPoint({centre.x - r, centre.y + r});
  const Point se = viewPoint({centre.x + r, centre.y + r});
  // Slopes from the square's corners: the datum's curvature across the square
  // cancels out of them.
  const Point east = (ne - nw) + (se - sw);
  const Point south = (sw - nw) + (se - ne);
  AffineTransform t;
  t.a = east.x / (4 * r);
  t.b = east.y / (4 * r);
  t.c = south.x / (4 * r);
  t.d = south.y / (4 * r);
  // Placed halfway between the centre and the corners' mean, so that the
  // curvature's error is split between them instead of all piling up at the
  // corners: half of what a tangent at the centre would leave there.
  const Point placed{(middle.x + (nw.x + ne.x + sw.x + se.x) / 4) / 2,
                     (middle.y + (nw.y + ne.y + sw.y + se.y) / 4) / 2};
  t.tx = placed.x - (t.a * centre.x + t.c * centre.y);
  t.ty = placed.y - (t.b * centre.x + t.d * centre.y);
  return t;
}

NetworkTileLayer::Placement NetworkTileLayer::placement(const MapView& map) const {
  Placement placement;
  const Rect box = map.bounds();
  if (box.width <= 0 || box.height <= 0) return placement;
  // The drawn zoom, read off the view's own projection (it may be animating).
  const Point mid{box.width / 2, box.height / 2};
  const double unitsPerPoint =
      MapView::unitPoint(map.convertPoint({mid.x + 1, mid.y})).x - MapView::unitPoint(map.convertPoint(mid)).x;
  if (!(unitsPerPoint > 0)) return placement;
  const double zoom = std::log2(1 / unitsPerPoint / kTilePixels);
  placement.z = std::clamp(static_cast<int>(std::lround(zoom)), 0, kMaxTileZoom);
  const double world = kTilePixels * std::exp2(placement.z);

  // Which tiles are needed comes from the datum change made affine about the
  // view's centre; each tile is then placed by its own fit (below).
  const LocationCoordinate2D centreWgs = datum_.toWgs(map.convertPoint(mid));
  const Point p0 = scaled(MapView::unitPoint(centreWgs), world);
  placement.toView = fittedOver(map, p0, std::max(box.width, box.height) / 4 / unitsPerPoint / world, world);
  const std::optional<AffineTransform> back = placement.toView.inverted();
  if (!back) return placement;

  // The tiles under the view's corners and everything between.
  const Rect covered = back->apply(box);
  const int64_t count = int64_t{1} << placement.z;
  const int64_t firstColumn = static_cast<int64_t>(std::floor(covered.x / kTilePixels));
  const int64_t lastColumn = static_cast<int64_t>(std::floor(covered.maxX() / kTilePixels));
  const int64_t firstRow = std::max<int64_t>(0, static_cast<int64_t>(std::floor(covered.y / kTilePixels)));
  const int64_t lastRow = std::min<int64_t>(count - 1, static_cast<int64_t>(std::floor(covered.maxY() / kTilePixels)));
  if (lastColumn < firstColumn || lastRow < firstRow ||
      static_cast<uint64_t>((lastColumn - firstColumn + 1) * (lastRow - firstRow + 1)) > kMaxTilesInView) {
    return placement;
  }
  for (int64_t row = firstRow; row <= lastRow; ++row) {
    for (int64_t column = firstColumn; column <= lastColumn; ++column) {
      // The datum change bends across a view (its shortest waves are about
      // 11 km long); fitted over each tile alone it stays within a metre out to
      // the tile's corners at street level, wherever the tile lies on the view.
      const Point tileCentre{(static_cast<double>(column) + 0.5) * kTilePixels,
                             (static_cast<double>(row) + 0.5) * kTilePixels};
      placement.tiles.push_back({{placement.z, static_cast<int>(wrapped(column, count)), static_cast<int>(row)},
                                 static_cast<int>(column), fittedOver(map, tileCentre, kTilePixels / 2, world)});
    }
  }
  // The tiles nearest the centre are the most wanted.
  const Point centreTile = scaled(p0, 1 / kTilePixels);
  auto distance = [&](const Placement::Tile& tile) {
    return std::hypot(tile.column + 0.5 - centreTile.x, tile.key.y + 0.5 - centreTile.y);
  };
  std::stable_sort(placement.tiles.begin(), placement.tiles.end(),
                   [&](const auto& a, const auto& b) { return distance(a) < distance(b); });
  return placement;
}

Point NetworkTileLayer::pointForWgs(const MapView& map, LocationCoordinate2D wgs) const {
  const Placement where = placement(map);
  const Point pixel = scaled(MapView::unitPoint(wgs), kTilePixels * std::exp2(where.z));
  const int64_t count = int64_t{1} << where.z;
  const MapTileKey key{where.z, static_cast<int>(wrapped(static_cast<int64_t>(std::floor(pixel.x / kTilePixels)), count)),
                       static_cast<int>(std::floor(pixel.y / kTilePixels))};
  // Placed as the tile that holds it is drawn (the copy nearest the centre
  // when the world shows more than once); off the drawn tiles, by the centre's fit.
  for (const Placement::Tile& tile : where.tiles) {
    if (tile.key == key) return tile.toView.apply({pixel.x + (tile.column - key.x) * kTilePixels, pixel.y});
  }
  return where.toView.apply(pixel);
}

void NetworkTileLayer::draw(const MapView& map, Painter& painter) {
  MapTileCache* cache = cache_.get();
  if (!cache) return;
  const Placement where = placement(map);
  std::vector<MapTileKey> wanted;
  wanted.reserve(where.tiles.size());
  for (const Placement::Tile& tile : where.tiles) wanted.push_back(tile.key);
  cache->setWanted(clientId_, wanted);

  for (const Placement::Tile& tile : where.tiles) {
    painter.save();
    painter.concat(tile.toView);
    // A hair larger than the tile, so that neighbours scaled by a fraction (and
    // placed by fits a fraction of a point apart) leave no seam.
    const Rect rect(tile.column * kTilePixels - 0.25, tile.key.y * kTilePixels - 0.25, kTilePixels + 0.5,
                    kTilePixels + 0.5);
    if (Image image = cache->image(tile.key)) {
      painter.drawImage(image, rect);
      painter.restore();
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
      painter.drawImage(image, Rect(static_cast<double>(column) * side, static_cast<double>(row) * side, side, side));
      painter.restore();
      break;
    }
    painter.restore();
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
