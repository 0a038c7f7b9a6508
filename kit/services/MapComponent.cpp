#include "kit/services/MapComponent.h"

#include "kit/base/AppContext.h"
#include "kit/services/OfflineMapComponent.h"

namespace kit {

MapManager::~MapManager() = default;
MapComponent::~MapComponent() = default;

MapComponent& MapComponent::current() {
  return AppContext::current().singleton<MapComponent, OfflineMapComponent>();
}

MapComponent& MapComponent::install(std::unique_ptr<MapComponent> component) {
  return AppContext::current().setSingleton<MapComponent>(std::move(component));
}

}  // namespace kit
