#pragma once

#include <memory>
#include <string>

namespace kit {

// What the map component tells the application about itself: a non-zero code
// is an error (no network for the map engine, or a refused key).
class MapGeneralDelegate {
 public:
  virtual void onGetNetworkState(int /*code*/) {}
  virtual void onGetPermissionState(int /*code*/) {}

 protected:
  ~MapGeneralDelegate() = default;
};

// The map engine's manager: started once with the application's map key.
// The delegate must outlive the manager. Main thread only.
class MapManager {
 public:
  virtual ~MapManager();
  MapManager(const MapManager&) = delete;
  MapManager& operator=(const MapManager&) = delete;

  // True when the engine started; its state reports reach `delegate` later.
  virtual bool start(const std::string& key, MapGeneralDelegate* delegate) = 0;
  virtual bool stop() = 0;

 protected:
  MapManager() = default;
};

// The map component, one per AppContext: makes managers and hears the
// application's trips to the background and back (the map views pause their
// drawing). Without an installed one, the offline map: it starts with any key
// and never reports a problem.
class MapComponent {
 public:
  virtual ~MapComponent();

  static MapComponent& current();
  // Makes `component` the current context's. Install before anything asks for
  // it; an existing one is kept and `component` dropped.
  static MapComponent& install(std::unique_ptr<MapComponent> component);

  virtual std::unique_ptr<MapManager> createManager() = 0;
  virtual void mapViewWillBackground() {}
  virtual void mapViewDidForeground() {}

 protected:
  MapComponent() = default;
};

}  // namespace kit
