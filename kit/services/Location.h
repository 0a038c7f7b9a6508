#pragma once

#include "kit/base/Time.h"
#include "kit/services/LocationCoordinate2D.h"

namespace kit {

// One position fix of the device, WGS-84 degrees as the receiver reports them.
struct Location {
  LocationCoordinate2D coordinate;
  double altitude = 0;             // metres above sea level
  double horizontalAccuracy = -1;  // radius in metres; negative: the coordinate is invalid
  double verticalAccuracy = -1;    // metres; negative: the altitude is invalid
  double speed = -1;               // metres per second; negative: unknown
  Time timestamp;

  // Great-circle distance in metres.
  double distanceFrom(const Location& other) const;
};

// Whether the app may locate the device, as the user answered.
enum class AuthorizationStatus {
  kNotDetermined,
  kRestricted,
  kDenied,
  kAuthorizedAlways,
  kAuthorizedWhenInUse,
};

enum class LocationError {
  kLocationUnknown,  // no fix for now; updates go on
  kDenied,           // location services are off or the user refused
};

// Desired accuracy values, in metres.
inline constexpr double kLocationAccuracyBest = -1;
inline constexpr double kLocationAccuracyNearestTenMeters = 10;
inline constexpr double kLocationAccuracyHundredMeters = 100;
// Distance filter value: every fix is delivered.
inline constexpr double kDistanceFilterNone = -1;

}  // namespace kit
