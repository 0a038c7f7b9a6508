#include "kit/services/testing/FakeLocationService.h"

#include "kit/base/Check.h"
#include "kit/services/LocationManager.h"

namespace kit::testing {

FakeLocationService& FakeLocationService::install() {
  // A service installed earlier would win: a test that installs late has a bug.
  auto* fake = dynamic_cast<FakeLocationService*>(
      &LocationService::install(std::make_unique<FakeLocationService>()));
  KIT_CHECK(fake);
  return *fake;
}

void FakeLocationService::deliver(LocationCoordinate2D coordinate, double horizontalAccuracy) {
  Location location;
  location.coordinate = coordinate;
  location.horizontalAccuracy = horizontalAccuracy;
  location.timestamp = Time::now();
  deliver(location);
}

void FakeLocationService::deliver(const Location& location) { deliverLocation(location); }

void FakeLocationService::fail(LocationError error) { deliverError(error); }

void FakeLocationService::requestAlwaysAuthorization() {
  ++authorizationRequests_;
  if (status_ == AuthorizationStatus::kNotDetermined) status_ = answer_;
}

void FakeLocationService::managerDidStart(LocationManager& manager) {
  starts_.push_back({manager.desiredAccuracy(), manager.distanceFilter()});
  LocationService::managerDidStart(manager);
}

void FakeLocationService::managerDidStop(LocationManager& /*manager*/) { ++stopCount_; }

}  // namespace kit::testing
