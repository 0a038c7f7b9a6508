#include "core/location/PXMapPlaces.h"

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

}  // namespace PXMapPlaces
