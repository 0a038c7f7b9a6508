#pragma once

#include <string>

#include "kit/services/LocationCoordinate2D.h"

namespace kit {

// The error codes the map searches answer with their results.
inline constexpr int kMapSearchNoError = 0;
// Nothing matched (an empty result comes with it).
inline constexpr int kMapSearchResultNotFound = 1;

// One place a map search found. The point is in the map's datum (BD-09).
struct MapPoiInfo {
  std::string name;
  std::string address;
  LocationCoordinate2D pt;
  std::string city;

  friend bool operator==(const MapPoiInfo&, const MapPoiInfo&) = default;
};

}  // namespace kit
