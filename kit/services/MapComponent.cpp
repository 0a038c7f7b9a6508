#include "kit/services/MapComponent.h"

#include "kit/base/AppContext.h"

namespace kit {
namespace {

class OfflineMapManager final : public MapManager {
 public:
  bool start(const std::string& /*key*/, MapGeneralDelegate* /*delegate*/) override { return true; }
  bool stop() override { return true; }
};

class OfflineMapComponent final : public MapComponent {
 public:
  std::unique_ptr<MapManager> createManager() override { return std::make_unique<OfflineMapManager>(); }
};

}  // namespace

MapManager::~MapManager() = default;
MapComponent::~MapComponent() = default;

MapComponent& MapComponent::current() {
  return AppContext::current().singleton<MapComponent, OfflineMapComponent>();
}

MapComponent& MapComponent::install(std::unique_ptr<MapComponent> component) {
  return AppContext::current().setSingleton<MapComponent>(std::move(component));
}

}  // namespace kit
