#include "kit/services/LocationManager.h"

#include "kit/base/Check.h"
#include "kit/services/LocationService.h"

namespace kit {

LocationManager::LocationManager() : service_(&LocationService::current()) { service_->attach(this); }

LocationManager::~LocationManager() {
  if (service_) service_->detach(this);
}

bool LocationManager::locationServicesEnabled() { return LocationService::current().locationServicesEnabled(); }

AuthorizationStatus LocationManager::authorizationStatus() {
  return LocationService::current().authorizationStatus();
}

void LocationManager::requestAlwaysAuthorization() {
  if (service_) service_->requestAlwaysAuthorization();
}

void LocationManager::startUpdatingLocation() {
  if (updating_ || !service_) return;
  updating_ = true;
  ++run_;
  lastDelivered_.reset();
  service_->start(this);
}

void LocationManager::stopUpdatingLocation() {
  if (!updating_) return;
  updating_ = false;
  if (service_) service_->stop(this);
}

void LocationManager::didReceiveLocation(const Location& location) {
  if (!updating_) return;
  if (lastDelivered_ && distanceFilter_ > 0 && location.distanceFrom(*lastDelivered_) < distanceFilter_) return;
  lastDelivered_ = location;
  // The delegate may stop or destroy this manager; nothing here runs after it.
  if (LocationManagerDelegate* delegate = delegate_.get()) {
    delegate->locationManagerDidUpdateLocations(*this, {location});
  }
}

void LocationManager::didFail(LocationError error) {
  if (!updating_) return;
  if (LocationManagerDelegate* delegate = delegate_.get()) delegate->locationManagerDidFailWithError(*this, error);
}

}  // namespace kit
