#pragma once

namespace kit {

// A position on the globe in degrees: latitude first, as the location
// services hand it out. Which datum the degrees are in is up to the caller.
struct LocationCoordinate2D {
  double latitude = 0;
  double longitude = 0;

  friend bool operator==(const LocationCoordinate2D&, const LocationCoordinate2D&) = default;
};

}  // namespace kit
