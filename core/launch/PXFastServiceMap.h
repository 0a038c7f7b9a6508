#pragma once

#include <memory>
#include <string>

#include "kit/services/MapComponent.h"

// Starts the map component once per process and keeps its manager until the
// component reports a problem (or stop()); nothing starts it again before the
// next launch. Main thread only.
class PXFastServiceMap final : public kit::MapGeneralDelegate {
 public:
  static PXFastServiceMap& sharedInstance();

  PXFastServiceMap();
  ~PXFastServiceMap();

  // True when a manager is held already; else the start result of a new one.
  bool setupMap();
  // Stops and drops the manager; true when there was none.
  bool stop();
  bool hasManager() const { return manager_ != nullptr; }

  static const std::string& mapKey();

  // kit::MapGeneralDelegate: a non-zero code drops the manager.
  void onGetNetworkState(int code) override;
  void onGetPermissionState(int code) override;

 private:
  void dropManager();

  std::unique_ptr<kit::MapManager> manager_;
};
