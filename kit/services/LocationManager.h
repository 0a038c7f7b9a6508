#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kit/base/WeakPtr.h"
#include "kit/services/Location.h"

namespace kit {

class LocationManager;
class LocationService;

// Callbacks of a location manager, on the main thread. All optional.
class LocationManagerDelegate {
 public:
  // The newest fix is the last.
  virtual void locationManagerDidUpdateLocations(LocationManager& /*manager*/,
                                                 const std::vector<Location>& /*locations*/) {}
  virtual void locationManagerDidFailWithError(LocationManager& /*manager*/, LocationError /*error*/) {}

 protected:
  ~LocationManagerDelegate() = default;
};

// One client's subscription to the device position. While updating, it hands
// each fix of the current LocationService to its delegate, skipping fixes
// closer than the distance filter to the last one delivered. Stopping it or
// destroying it ends delivery at once, also of fixes already on their way.
// Main thread only.
class LocationManager {
 public:
  LocationManager();  // on LocationService::current()
  ~LocationManager();
  LocationManager(const LocationManager&) = delete;
  LocationManager& operator=(const LocationManager&) = delete;

  static bool locationServicesEnabled();
  static AuthorizationStatus authorizationStatus();

  void setDelegate(WeakPtr<LocationManagerDelegate> delegate) { delegate_ = std::move(delegate); }
  LocationManagerDelegate* delegate() const { return delegate_.get(); }

  double desiredAccuracy() const { return desiredAccuracy_; }
  void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }
  double distanceFilter() const { return distanceFilter_; }
  void setDistanceFilter(double metres) { distanceFilter_ = metres; }

  // Asks the user, once, to allow locating also in the background.
  void requestAlwaysAuthorization();
  void startUpdatingLocation();
  void stopUpdatingLocation();
  bool isUpdating() const { return updating_; }

  // The last fix handed to the delegate since the last start.
  const std::optional<Location>& location() const { return lastDelivered_; }

  WeakPtr<LocationManager> weakPtr() { return weakFactory_.weakPtr(); }

 private:
  friend class LocationService;
  void didReceiveLocation(const Location& location);
  void didFail(LocationError error);
  // Counts the starts, so that what was posted for one run never reaches the next.
  uint64_t run() const { return run_; }
  void detachFromService() { service_ = nullptr; }

  LocationService* service_;
  WeakPtr<LocationManagerDelegate> delegate_;
  double desiredAccuracy_ = kLocationAccuracyBest;
  double distanceFilter_ = kDistanceFilterNone;
  bool updating_ = false;
  uint64_t run_ = 0;
  std::optional<Location> lastDelivered_;
  WeakPtrFactory<LocationManager> weakFactory_{this};  // Last member.
};

}  // namespace kit
