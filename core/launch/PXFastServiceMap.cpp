#include "core/launch/PXFastServiceMap.h"

#include "core/PXBuildConstants.h"
#include "kit/base/AppContext.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"

PXFastServiceMap& PXFastServiceMap::sharedInstance() { return kit::AppContext::current().singleton<PXFastServiceMap>(); }

PXFastServiceMap::PXFastServiceMap() = default;

PXFastServiceMap::~PXFastServiceMap() = default;

const std::string& PXFastServiceMap::mapKey() {
  static const std::string key = kPXMapKey;
  return key;
}

bool PXFastServiceMap::setupMap() {
  if (manager_) return true;
  manager_ = kit::MapComponent::current().createManager();
  return manager_->start(mapKey(), this);
}

bool PXFastServiceMap::stop() {
  if (!manager_) return true;
  const bool stopped = manager_->stop();
  manager_.reset();
  return stopped;
}

void PXFastServiceMap::onGetNetworkState(int code) {
  if (code != 0) dropManager();
}

void PXFastServiceMap::onGetPermissionState(int code) {
  if (code != 0) dropManager();
}

void PXFastServiceMap::dropManager() {
  if (!manager_) return;
  KIT_LOG(kWarning) << "map component reported a problem; the map stays off until the next launch";
  // The report may come from inside the manager: let it return first.
  kit::MainQueue::deleteSoon(std::move(manager_));
}
