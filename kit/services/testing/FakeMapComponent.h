#pragma once

#include <memory>
#include <string>

#include "kit/services/MapComponent.h"

namespace kit::testing {

// A map component a test drives: chooses what a start answers, records the
// starts and lifecycle notices, and sends state reports to the running manager.
//
//   auto& map = kit::testing::FakeMapComponent::install();
//   map.reportPermissionState(-300);
class FakeMapComponent final : public MapComponent {
 public:
  static FakeMapComponent& install();

  FakeMapComponent();
  ~FakeMapComponent() override;

  // MapComponent:
  std::unique_ptr<MapManager> createManager() override;
  void mapViewWillBackground() override { ++backgroundNotices_; }
  void mapViewDidForeground() override { ++foregroundNotices_; }

  void setStartResult(bool result) { startResult_ = result; }
  // To the delegate of the last started manager that still exists.
  void reportNetworkState(int code);
  void reportPermissionState(int code);

  int managersCreated() const { return managersCreated_; }
  int starts() const;
  int stops() const;
  const std::string& lastKey() const;
  bool hasLiveManager() const;
  int backgroundNotices() const { return backgroundNotices_; }
  int foregroundNotices() const { return foregroundNotices_; }

  struct State;  // Shared with the managers.

 private:
  std::shared_ptr<State> state_;
  bool startResult_ = true;
  int managersCreated_ = 0;
  int backgroundNotices_ = 0;
  int foregroundNotices_ = 0;
};

}  // namespace kit::testing
