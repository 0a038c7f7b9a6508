#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/net/Reachability.h"

namespace kit::testing {

// A reachability source a test drives by hand: one status for the
// internet-connection monitors, one for every host monitor. Changing a status
// updates the monitors it made and posts the change from those whose notifier
// runs, at once. Starts with Wi-Fi everywhere.
//
//   auto& network = kit::testing::FakeReachabilityProvider::install();
//   network.setStatus(kit::NetworkStatus::kNotReachable);  // airplane mode
class FakeReachabilityProvider final : public ReachabilityProvider {
 public:
  // Installs a new fake into the current AppContext and returns it.
  static FakeReachabilityProvider& install();

  FakeReachabilityProvider();
  ~FakeReachabilityProvider() override;

  // ReachabilityProvider:
  std::unique_ptr<Reachability> reachabilityForInternetConnection() override;
  std::unique_ptr<Reachability> reachabilityWithHostName(const std::string& hostName) override;

  // Both kinds, the internet monitors first.
  void setStatus(NetworkStatus status);
  void setInternetStatus(NetworkStatus status);
  void setHostStatus(NetworkStatus status);

  // Host names asked for, in order.
  const std::vector<std::string>& hostNamesRequested() const { return hostNames_; }
  // Monitors alive whose notifier runs.
  size_t notifyingMonitorCount() const;

  struct State;  // Shared with the monitors, which may outlive the provider.

 private:
  std::shared_ptr<State> state_;
  std::vector<std::string> hostNames_;
};

}  // namespace kit::testing
