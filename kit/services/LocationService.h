#pragma once

#include <memory>
#include <vector>

#include "kit/services/Location.h"

namespace kit {

class LocationManager;

// The device's source of positions, one per AppContext: the real stand-in
// (kit/linux), a scripted fake in tests, or, when nothing was installed,
// location services switched off. Managers register with it; an
// implementation hands fixes to the running ones. Main thread only.
class LocationService {
 public:
  virtual ~LocationService();
  LocationService(const LocationService&) = delete;
  LocationService& operator=(const LocationService&) = delete;

  // The current context's service; location services off when none was installed.
  static LocationService& current();
  // Makes `service` the current context's service. Install before anything
  // asks for it; an existing service is kept and `service` dropped.
  static LocationService& install(std::unique_ptr<LocationService> service);

  virtual bool locationServicesEnabled() const = 0;
  virtual AuthorizationStatus authorizationStatus() const = 0;

  // Whether fixes may flow: services on and the user has not refused.
  bool isAuthorized() const;

 protected:
  LocationService() = default;

  // A manager asked for "always" authorisation.
  virtual void requestAlwaysAuthorization() {}
  // `manager` started updating. The default refuses it (later, on the main
  // queue) when the service is not authorised; implementations usually then
  // send it the current fix.
  virtual void managerDidStart(LocationManager& manager);
  virtual void managerDidStop(LocationManager& /*manager*/) {}

  // Every running manager gets the fix (each applies its distance filter).
  void deliverLocation(const Location& location);
  void deliverError(LocationError error);
  // The fix reaches `manager` on the main queue's next turn, if it still runs.
  void postLocationTo(LocationManager& manager, const Location& location);
  void postErrorTo(LocationManager& manager, LocationError error);

  const std::vector<LocationManager*>& runningManagers() const { return running_; }

 private:
  friend class LocationManager;
  void attach(LocationManager* manager);
  void detach(LocationManager* manager);
  void start(LocationManager* manager);
  void stop(LocationManager* manager);

  std::vector<LocationManager*> managers_;  // all that exist
  std::vector<LocationManager*> running_;   // in the order they started
};

}  // namespace kit
