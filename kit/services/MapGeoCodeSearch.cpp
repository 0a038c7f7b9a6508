#include "kit/services/MapGeoCodeSearch.h"

namespace kit {

MapGeoCodeSearch::~MapGeoCodeSearch() = default;

void MapGeoCodeSearch::didGetReverseGeoCodeResult(const MapReverseGeoCodeResult& result, int errorCode) {
  if (MapGeoCodeSearchDelegate* receiver = delegate_.get()) receiver->onGetReverseGeoCodeResult(*this, result, errorCode);
}

}  // namespace kit
