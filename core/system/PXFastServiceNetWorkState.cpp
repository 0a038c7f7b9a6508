#include "core/system/PXFastServiceNetWorkState.h"

#include "core/PXBuildConstants.h"
#include "kit/base/AppContext.h"

PXFastServiceNetWorkState& PXFastServiceNetWorkState::sharedInstance() {
  return kit::AppContext::current().singleton<PXFastServiceNetWorkState>();
}

PXFastServiceNetWorkState::PXFastServiceNetWorkState()
    : internetReach_(kit::ReachabilityProvider::current().reachabilityForInternetConnection()) {}

PXFastServiceNetWorkState::~PXFastServiceNetWorkState() = default;

int64_t PXFastServiceNetWorkState::internetStatus() const {
  return static_cast<int64_t>(internetReach_->currentStatus());
}

void PXFastServiceNetWorkState::addNetWorkListener() {
  const int64_t status = internetStatus();
  networkStatus_ = status;
  netWorkOk_ = status != 0;
  if (reachabilityObservation_.isActive()) return;  // Following already.
  // Safe: the token is a member; destroying the monitor ends the observation.
  reachabilityObservation_ = kit::NotificationCenter::defaultCenter().addObserver(
      kit::Reachability::kChangedNotification, [this](const kit::Notification& n) { reachabilityChanged(n); });
  hostReach_ = kit::ReachabilityProvider::current().reachabilityWithHostName(kPXReachabilityProbeHost);
  hostReach_->startNotifier();
}

void PXFastServiceNetWorkState::reachabilityChanged(const kit::Notification& notification) {
  std::optional<kit::NetworkStatus> changed = kit::Reachability::statusFromNotification(notification);
  if (!changed) return;
  int64_t status = static_cast<int64_t>(*changed);
  // A monitor that lost its target does not mean the device has no network.
  if (status == 0) status = internetStatus();
  takeStatus(status);
}

void PXFastServiceNetWorkState::takeStatus(int64_t status) {
  networkStatus_ = status;
  netWorkOk_ = status != 0;
  isWifi_ = status == 2;
}

void PXFastServiceNetWorkState::refreshNetworkState() {
  const int64_t status = internetStatus();
  networkStatus_ = status;
  netWorkOk_ = status != 0;
}

bool PXFastServiceNetWorkState::simpleNetWork() {
  networkStatus_ = internetStatus();
  return networkStatus_ != 0;
}

int64_t PXFastServiceNetWorkState::getNetWorkState() { return sharedInstance().networkStatus(); }

std::string PXFastServiceNetWorkState::getNetWorkType() {
  switch (getNetWorkState()) {
    case 2: return "WIFI";
    case 1: return "3G";
    default: return "";
  }
}
