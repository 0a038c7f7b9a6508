#include "core/location/PXMapPlaces.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/db/PXDBManager.h"
#include "core/location/PXCoorUtil.h"
#include "core/location/PXCoordinateConversion.h"

namespace PXMapPlaces {

std::vector<kit::MapPlace> cityCentres() {
  std::vector<kit::MapPlace> places;
  const std::optional<std::vector<kit::Dictionary>> rows = PXDBManager::configInstance().queryDictObjects(
      "select name, center_lng, center_lat from app_citys order by pinyin asc");
  if (!rows) return places;
  for (const kit::Dictionary& row : *rows) {
    const kit::Value* name = row.find("name");
    const kit::Value* lng = row.find("center_lng");
    const kit::Value* lat = row.find("center_lat");
    if (!name || !name->isString() || !lng || !lng->isNumber() || !lat || !lat->isNumber()) continue;
    // The centres are stored in the datum every stored position uses.
    places.push_back({name->asString(), PXCoorUtil::gcj2bd({lat->doubleValue(), lng->doubleValue()})});
  }
  return places;
}

std::optional<kit::LocationCoordinate2D> deviceFixToMap(kit::LocationCoordinate2D fix) {
  double longitude = 0;
  double latitude = 0;
  if (PXCoordinateConversion::convertCoordinate("wgs84ll", "bd09ll", &longitude, &latitude, fix.longitude,
                                                fix.latitude) != 0) {
    return std::nullopt;
  }
  return kit::LocationCoordinate2D{latitude, longitude};
}

namespace {

// The GCJ-02 point whose BD-09 image is `bd`. The closed-form inverse is off
// by up to about a metre; the forward transform is close to a shift, so a few
// corrections by the remaining difference make it exact.
PXCoordinatePoint bdToGcjExact(PXCoordinatePoint bd) {
  PXCoordinatePoint gcj;
  PXCoordinateConversion::bdToGcj(bd, &gcj);
  for (int i = 0; i < 8; ++i) {
    PXCoordinatePoint image;
    PXCoordinateConversion::gcjToBd(gcj, &image);
    const double dx = bd.x - image.x;
    const double dy = bd.y - image.y;
    gcj = {gcj.x + dx, gcj.y + dy};
    if (std::abs(dx) < 1e-10 && std::abs(dy) < 1e-10) break;
  }
  return gcj;
}

// The box inside which device fixes are shifted to GCJ-02; outside it they
// are taken as they are.
constexpr double kBoxWest = 72.004, kBoxEast = 137.8347, kBoxSouth = 0.8293, kBoxNorth = 55.8271;

bool insideBox(PXCoordinatePoint point) {
  return point.x >= kBoxWest && point.x <= kBoxEast && point.y >= kBoxSouth && point.y <= kBoxNorth;
}

// The WGS-84 point of the box whose GCJ-02 image is `gcj`, found by moving a
// guess by what its image misses by; none when no point of the box lands
// there. The guess stays inside the box, so that points near its edges are
// found too (a search that steps out of the box fails within a degree of it).
std::optional<PXCoordinatePoint> wgsInsideBoxFor(PXCoordinatePoint gcj) {
  constexpr double kInset = 1e-7;      // the box's own edge, safe from rounding
  constexpr double kTolerance = 1e-6;  // about ten centimetres, above the fixed-point step
  PXCoordinatePoint wgs = gcj;
  for (int i = 0; i < 30; ++i) {
    wgs = {std::clamp(wgs.x, kBoxWest + kInset, kBoxEast - kInset),
           std::clamp(wgs.y, kBoxSouth + kInset, kBoxNorth - kInset)};
    PXCoordinatePoint image;
    if (PXCoordinateConversion::wgsToGcjPointDegrees(wgs, &image) != 0) return std::nullopt;
    const double dx = gcj.x - image.x;
    const double dy = gcj.y - image.y;
    if (std::abs(dx) < kTolerance && std::abs(dy) < kTolerance) return wgs;
    wgs = {wgs.x + dx, wgs.y + dy};
  }
  return std::nullopt;
}

}  // namespace

kit::LocationCoordinate2D mapToWgs(kit::LocationCoordinate2D point) {
  const PXCoordinatePoint gcj = bdToGcjExact({point.longitude, point.latitude});
  // Along the box's east and north edges the shift carries points of the box
  // out of it, onto map points that points outside the box (taken as they
  // are) also have: a map point outside the box is read as such a point.
  std::optional<PXCoordinatePoint> wgs = insideBox(gcj) ? wgsInsideBoxFor(gcj) : std::nullopt;
  const PXCoordinatePoint result = wgs.value_or(gcj);
  return {result.y, result.x};
}

kit::LocationCoordinate2D wgsToMap(kit::LocationCoordinate2D wgs) {
  if (std::optional<kit::LocationCoordinate2D> map = deviceFixToMap(wgs)) return *map;
  PXCoordinatePoint bd;
  PXCoordinateConversion::gcjToBd({wgs.longitude, wgs.latitude}, &bd);
  return {bd.y, bd.x};
}

kit::MapDatum mapDatum() { return {&mapToWgs, &wgsToMap}; }

std::unique_ptr<kit::MapComponent> mapComponent(kit::NetworkMapComponent::Config config) {
  auto offline = std::make_unique<kit::OfflineMapComponent>(&cityCentres, &deviceFixToMap);
  if (config.tileUrlTemplate.empty() && config.searchUrl.empty() && config.routeUrl.empty()) return offline;
  return std::make_unique<kit::NetworkMapComponent>(std::move(config), std::move(offline), mapDatum(),
                                                    kit::HttpClient::current());
}

}  // namespace PXMapPlaces
