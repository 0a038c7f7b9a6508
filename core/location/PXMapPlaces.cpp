#include "core/location/PXMapPlaces.h"

#include <cmath>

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

}  // namespace

kit::LocationCoordinate2D mapToWgs(kit::LocationCoordinate2D point) {
  const PXCoordinatePoint gcj = bdToGcjExact({point.longitude, point.latitude});
  PXCoordinatePoint wgs;
  if (PXCoordinateConversion::gcjToWgsIterative(gcj, &wgs) != 0) wgs = gcj;
  return {wgs.y, wgs.x};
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
