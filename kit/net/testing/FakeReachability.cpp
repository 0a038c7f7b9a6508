#include "kit/net/testing/FakeReachability.h"

#include <algorithm>

#include "kit/base/AppContext.h"

namespace kit::testing {

class FakeReachability;

struct FakeReachabilityProvider::State {
  NetworkStatus internetStatus = NetworkStatus::kReachableViaWiFi;
  NetworkStatus hostStatus = NetworkStatus::kReachableViaWiFi;
  std::vector<FakeReachability*> monitors;
};

class FakeReachability final : public Reachability {
 public:
  FakeReachability(std::shared_ptr<FakeReachabilityProvider::State> state, std::string hostName)
      : Reachability(std::move(hostName)), state_(std::move(state)) {
    state_->monitors.push_back(this);
  }
  ~FakeReachability() override { std::erase(state_->monitors, this); }

  NetworkStatus currentStatus() const override {
    return hostName().empty() ? state_->internetStatus : state_->hostStatus;
  }
  void changed() { statusDidChange(); }

 private:
  std::shared_ptr<FakeReachabilityProvider::State> state_;
};

namespace {

void postChanges(const std::shared_ptr<FakeReachabilityProvider::State>& state, bool hosts) {
  // An observer may destroy monitors while we post: walk a copy and skip the gone.
  const std::vector<FakeReachability*> monitors = state->monitors;
  for (FakeReachability* monitor : monitors) {
    if (std::find(state->monitors.begin(), state->monitors.end(), monitor) == state->monitors.end()) continue;
    if (monitor->hostName().empty() != hosts) monitor->changed();
  }
}

}  // namespace

FakeReachabilityProvider& FakeReachabilityProvider::install() {
  auto& installed = ReachabilityProvider::install(std::make_unique<FakeReachabilityProvider>());
  return dynamic_cast<FakeReachabilityProvider&>(installed);
}

FakeReachabilityProvider::FakeReachabilityProvider() : state_(std::make_shared<State>()) {}
FakeReachabilityProvider::~FakeReachabilityProvider() = default;

std::unique_ptr<Reachability> FakeReachabilityProvider::reachabilityForInternetConnection() {
  return std::make_unique<FakeReachability>(state_, std::string());
}

std::unique_ptr<Reachability> FakeReachabilityProvider::reachabilityWithHostName(const std::string& hostName) {
  hostNames_.push_back(hostName);
  return std::make_unique<FakeReachability>(state_, hostName);
}

void FakeReachabilityProvider::setStatus(NetworkStatus status) {
  setInternetStatus(status);
  setHostStatus(status);
}

void FakeReachabilityProvider::setInternetStatus(NetworkStatus status) {
  if (state_->internetStatus == status) return;
  state_->internetStatus = status;
  postChanges(state_, /*hosts=*/false);
}

void FakeReachabilityProvider::setHostStatus(NetworkStatus status) {
  if (state_->hostStatus == status) return;
  state_->hostStatus = status;
  postChanges(state_, /*hosts=*/true);
}

size_t FakeReachabilityProvider::notifyingMonitorCount() const {
  return std::count_if(state_->monitors.begin(), state_->monitors.end(),
                       [](const FakeReachability* m) { return m->isNotifying(); });
}

}  // namespace kit::testing
