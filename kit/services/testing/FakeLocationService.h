#pragma once

#include <memory>
#include <vector>

#include "kit/services/LocationService.h"

namespace kit::testing {

// A location source a test drives by hand. Starts enabled and authorised
// "always"; fixes go out only when the test delivers them.
//
//   auto& location = kit::testing::FakeLocationService::install();
//   ... location.deliver({39.9, 116.4}); ...
class FakeLocationService final : public LocationService {
 public:
  // Installs a new fake into the current AppContext and returns it.
  static FakeLocationService& install();

  struct Start {
    double desiredAccuracy;
    double distanceFilter;
  };

  // LocationService:
  bool locationServicesEnabled() const override { return enabled_; }
  AuthorizationStatus authorizationStatus() const override { return status_; }

  void setLocationServicesEnabled(bool enabled) { enabled_ = enabled; }
  void setAuthorizationStatus(AuthorizationStatus status) { status_ = status; }
  // What the user answers to a request for "always" while undetermined.
  void setAuthorizationAnswer(AuthorizationStatus answer) { answer_ = answer; }

  // Hands a fix (timestamped now) to every running manager, at once.
  void deliver(LocationCoordinate2D coordinate, double horizontalAccuracy = 5);
  void deliver(const Location& location);
  void fail(LocationError error);

  size_t runningManagerCount() const { return runningManagers().size(); }
  // Every start of a manager, with the settings it had then.
  const std::vector<Start>& starts() const { return starts_; }
  int stopCount() const { return stopCount_; }
  int authorizationRequestCount() const { return authorizationRequests_; }

 protected:
  void requestAlwaysAuthorization() override;
  void managerDidStart(LocationManager& manager) override;
  void managerDidStop(LocationManager& manager) override;

 private:
  bool enabled_ = true;
  AuthorizationStatus status_ = AuthorizationStatus::kAuthorizedAlways;
  AuthorizationStatus answer_ = AuthorizationStatus::kAuthorizedAlways;
  std::vector<Start> starts_;
  int stopCount_ = 0;
  int authorizationRequests_ = 0;
};

}  // namespace kit::testing
