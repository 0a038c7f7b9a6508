#include "kit/services/MapPoiSearch.h"

namespace kit {

MapPoiSearch::~MapPoiSearch() = default;

void MapPoiSearch::didGetPoiResult(const MapPoiResult& result, int errorCode) {
  if (MapPoiSearchDelegate* receiver = delegate_.get()) receiver->onGetPoiResult(*this, result, errorCode);
}

}  // namespace kit
