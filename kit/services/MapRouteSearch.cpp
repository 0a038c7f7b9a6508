#include "kit/services/MapRouteSearch.h"

namespace kit {

MapTime MapTime::fromSeconds(long long totalSeconds) {
  if (totalSeconds < 0) totalSeconds = 0;
  MapTime time;
  time.seconds = static_cast<int>(totalSeconds % 60);
  time.minutes = static_cast<int>(totalSeconds / 60 % 60);
  time.hours = static_cast<int>(totalSeconds / 3600 % 24);
  time.dates = static_cast<int>(totalSeconds / 86400);
  return time;
}

MapRouteSearch::~MapRouteSearch() = default;

void MapRouteSearch::didGetWalkingRouteResult(const MapRouteResult& result, int errorCode) {
  if (MapRouteSearchDelegate* receiver = delegate_.get())
    receiver->onGetWalkingRouteResult(*this, result, errorCode);
}

void MapRouteSearch::didGetDrivingRouteResult(const MapRouteResult& result, int errorCode) {
  if (MapRouteSearchDelegate* receiver = delegate_.get())
    receiver->onGetDrivingRouteResult(*this, result, errorCode);
}

}  // namespace kit
