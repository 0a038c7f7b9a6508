#include "kit/services/LocationService.h"

#include <algorithm>

#include "kit/base/AppContext.h"
#include "kit/base/MainQueue.h"
#include "kit/services/LocationManager.h"

namespace kit {
namespace {

// What a machine without any configured source has.
class LocationServicesOff final : public LocationService {
 public:
  bool locationServicesEnabled() const override { return false; }
  AuthorizationStatus authorizationStatus() const override { return AuthorizationStatus::kNotDetermined; }
};

}  // namespace

LocationService::~LocationService() {
  for (LocationManager* manager : managers_) manager->detachFromService();
}

LocationService& LocationService::current() {
  return AppContext::current().singleton<LocationService, LocationServicesOff>();
}

LocationService& LocationService::install(std::unique_ptr<LocationService> service) {
  return AppContext::current().setSingleton<LocationService>(std::move(service));
}

bool LocationService::isAuthorized() const {
  if (!locationServicesEnabled()) return false;
  const AuthorizationStatus status = authorizationStatus();
  return status != AuthorizationStatus::kDenied && status != AuthorizationStatus::kRestricted;
}

void LocationService::managerDidStart(LocationManager& manager) {
  if (!isAuthorized()) postErrorTo(manager, LocationError::kDenied);
}

void LocationService::deliverLocation(const Location& location) {
  // A delegate may start or stop managers while we deliver: walk a copy and
  // skip those that stopped meanwhile.
  const std::vector<LocationManager*> running = running_;
  for (LocationManager* manager : running) {
    if (std::find(running_.begin(), running_.end(), manager) != running_.end()) manager->didReceiveLocation(location);
  }
}

void LocationService::deliverError(LocationError error) {
  const std::vector<LocationManager*> running = running_;
  for (LocationManager* manager : running) {
    if (std::find(running_.begin(), running_.end(), manager) != running_.end()) manager->didFail(error);
  }
}

void LocationService::postLocationTo(LocationManager& manager, const Location& location) {
  MainQueue::post([weak = manager.weakPtr(), run = manager.run(), location] {
    LocationManager* target = weak.get();
    if (target && target->run() == run) target->didReceiveLocation(location);
  });
}

void LocationService::postErrorTo(LocationManager& manager, LocationError error) {
  MainQueue::post([weak = manager.weakPtr(), run = manager.run(), error] {
    LocationManager* target = weak.get();
    if (target && target->run() == run) target->didFail(error);
  });
}

void LocationService::attach(LocationManager* manager) { managers_.push_back(manager); }

void LocationService::detach(LocationManager* manager) {
  stop(manager);
  std::erase(managers_, manager);
}

void LocationService::start(LocationManager* manager) {
  if (std::find(running_.begin(), running_.end(), manager) != running_.end()) return;
  running_.push_back(manager);
  managerDidStart(*manager);
}

void LocationService::stop(LocationManager* manager) {
  if (std::find(running_.begin(), running_.end(), manager) == running_.end()) return;
  std::erase(running_, manager);
  managerDidStop(*manager);
}

}  // namespace kit
