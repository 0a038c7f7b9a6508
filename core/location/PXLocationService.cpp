#include "core/location/PXLocationService.h"

#include "core/PXNotification.h"
#include "core/move/PXMoveContext.h"
#include "core/move/PXMoveContextService.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/base/Time.h"
#include "kit/services/LocationService.h"

namespace {

constexpr double kIdleInterval = 900;  // seconds between single fixes without a trip
constexpr double kTripInterval = 60;
// Seconds between accepted fixes. A trip thins its fixes by this, not by
// distance: a phone that stands still keeps reporting where it is, and each
// report keeps the position recent. The track (20 map units apart) and the
// uploads (one a minute at the same place) stay as sparse as before.
constexpr double kMinimumFixSpacing = 6;
constexpr double kDistanceFilter = 10;  // metres, between the single fixes without a trip

bool locationPermissionRequested() { return PXLiteStorage::sharedInstance().location_permission_requested(); }

bool tripRuns() { return PXMoveContext::sharedInstance().isMoving(); }

}  // namespace

PXLocationService& PXLocationService::sharedInstance() {
  return kit::AppContext::current().singleton<PXLocationService>();
}

PXLocationService::PXLocationService() {
  // Made first, so that they outlive this service's managers and its use of them.
  kit::LocationService::current();
  PXLiteStorage::sharedInstance();
  PXMoveContext::sharedInstance();
  PXMoveContextService::sharedInstance();
}

PXLocationService::~PXLocationService() = default;

void PXLocationService::setupLocationService() {
  if (isSetUp_) return;
  isSetUp_ = true;
  lastUploadTime_ = 0;
  uploadInterval_ = tripRuns() ? kTripInterval : kIdleInterval;

  kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
  // Safe: the tokens are members; they end the observations with this service.
  observers_.push_back(
      center.addObserver(PXNotification::kMoveIdChange, [this](const kit::Notification&) { reSetMoveID(); }));
  observers_.push_back(center.addObserver(kit::ApplicationNotification::kDidBecomeActive,
                                          [this](const kit::Notification&) { applicationDidBecomeActive(); }));
  observers_.push_back(center.addObserver(kit::ApplicationNotification::kDidEnterBackground,
                                          [this](const kit::Notification&) { applicationDidEnterBackground(); }));

  if (tripRuns() || locationPermissionRequested()) resetTimer(true);
}

void PXLocationService::dropLocationManager() {
  if (!locationManager_) return;
  locationManager_->stopUpdatingLocation();
  locationManager_->setDelegate(nullptr);
  locationManager_.reset();
}

void PXLocationService::startLocationOnForeground() {
  dropLocationManager();
  startUpdatingLocation();
}

void PXLocationService::startUpdatingLocation() {
  // Replacing the manager destroys the old one, which ends its delivery.
  locationManager_ = std::make_unique<kit::LocationManager>();
  locationManager_->setDelegate(weakFactory_.weakPtr());
  locationManager_->setDesiredAccuracy(kit::kLocationAccuracyBest);
  // Held or on a trip, every fix counts: one the filter dropped would leave
  // the last one to grow old while the phone stands still.
  locationManager_->setDistanceFilter(holds_ > 0 || tripRuns() ? kit::kDistanceFilterNone : kDistanceFilter);
  locationManager_->requestAlwaysAuthorization();
  PXLiteStorage::sharedInstance().setLocation_permission_requested(true);
  locationManager_->startUpdatingLocation();
}

void PXLocationService::resetTimer(bool start) {
  uploadTimer_.stop();
  if (!start) return;
  // Safe: uploadTimer_ is a member and stops in its destructor.
  uploadTimer_.start(kit::seconds(uploadInterval_), [this] { startLocationOnForeground(); });
  startLocationOnForeground();
}

void PXLocationService::reSetMoveID() {
  dropLocationManager();
  if (!tripRuns()) {
    uploadInterval_ = kIdleInterval;
    resetTimer(true);
  } else {
    uploadInterval_ = kTripInterval;
    resetTimer(false);
    startUpdatingLocation();
  }
}

void PXLocationService::applicationDidBecomeActive() {
  isBackground_ = false;
  const bool permissionRequested = locationPermissionRequested();
  if (permissionRequested) reSetMoveID();
  if (tripRuns() || permissionRequested) startUpdatingLocation();
}

void PXLocationService::applicationDidEnterBackground() {
  isBackground_ = true;
  resetTimer(false);
  if (tripRuns()) startUpdatingLocation();
}

std::shared_ptr<void> PXLocationService::keepLocating() {
  ++holds_;
  startLocationOnForeground();
  return std::shared_ptr<void>(nullptr, [weak = weakFactory_.weakPtr()](void*) {
    if (PXLocationService* self = weak.get()) self->releaseHold();
  });
}

void PXLocationService::releaseHold() {
  if (--holds_ > 0 || !locationManager_) return;
  // A trip goes on taking every fix.
  if (!tripRuns()) locationManager_->stopUpdatingLocation();
}

void PXLocationService::locationManagerDidUpdateLocations(kit::LocationManager& manager,
                                                          const std::vector<kit::Location>& locations) {
  // What follows may replace, and so destroy, the manager that called.
  kit::WeakPtr<kit::LocationManager> caller = manager.weakPtr();
  if (!locations.empty()) {
    const double now = kit::Time::now().secondsSince1970();
    if (now - lastUploadTime_ >= kMinimumFixSpacing) {
      lastUploadTime_ = now;
      PXMoveContext::sharedInstance().setLocation(locations.back());
      PXMoveContextService::sharedInstance().moveContextUpdate(isBackground_);
    }
  }
  // In the foreground without a trip or a hold, one fix per start is enough.
  if (!isBackground_ && !tripRuns() && holds_ == 0) {
    if (kit::LocationManager* stillThere = caller.get()) stillThere->stopUpdatingLocation();
  }
}
