#include "kit/services/testing/FakeMapComponent.h"

#include "kit/base/AppContext.h"

namespace kit::testing {

struct FakeMapComponent::State {
  MapManager* live = nullptr;  // the last started manager, while it exists
  MapGeneralDelegate* delegate = nullptr;
  int starts = 0;
  int stops = 0;
  std::string lastKey;
};

namespace {

class FakeMapManager final : public MapManager {
 public:
  FakeMapManager(std::shared_ptr<FakeMapComponent::State> state, bool startResult)
      : state_(std::move(state)), startResult_(startResult) {}
  ~FakeMapManager() override {
    if (state_->live == this) state_->live = nullptr;
  }

  bool start(const std::string& key, MapGeneralDelegate* delegate) override {
    ++state_->starts;
    state_->lastKey = key;
    state_->live = this;
    state_->delegate = delegate;
    return startResult_;
  }
  bool stop() override {
    ++state_->stops;
    if (state_->live == this) state_->live = nullptr;
    return true;
  }

 private:
  std::shared_ptr<FakeMapComponent::State> state_;
  bool startResult_;
};

}  // namespace

FakeMapComponent& FakeMapComponent::install() {
  return dynamic_cast<FakeMapComponent&>(MapComponent::install(std::make_unique<FakeMapComponent>()));
}

FakeMapComponent::FakeMapComponent() : state_(std::make_shared<State>()) {}
FakeMapComponent::~FakeMapComponent() = default;

std::unique_ptr<MapManager> FakeMapComponent::createManager() {
  ++managersCreated_;
  return std::make_unique<FakeMapManager>(state_, startResult_);
}

void FakeMapComponent::reportNetworkState(int code) {
  if (state_->live && state_->delegate) state_->delegate->onGetNetworkState(code);
}

void FakeMapComponent::reportPermissionState(int code) {
  if (state_->live && state_->delegate) state_->delegate->onGetPermissionState(code);
}

int FakeMapComponent::starts() const { return state_->starts; }
int FakeMapComponent::stops() const { return state_->stops; }
const std::string& FakeMapComponent::lastKey() const { return state_->lastKey; }
bool FakeMapComponent::hasLiveManager() const { return state_->live != nullptr; }

}  // namespace kit::testing
