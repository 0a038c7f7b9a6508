#pragma once

#include <functional>
#include <mutex>
#include <string_view>

#include "kit/base/Value.h"

// The calls start-up makes into services that live elsewhere. Each is wired by
// the part that owns the service (core wires its own below by default; the
// interface kit and app/ wire theirs); an unwired step is skipped.
struct PXStartUpHooks {
  // Launch, in this order between the built-in steps.
  std::function<void(int style)> setStatusBarStyle;  // 1 light content, 2 black opaque; then shown
  std::function<void()> setTranslucentNavigationBar;
  std::function<void(const kit::Value& launchOptions)> setupXGPush;
  std::function<void()> restoreMoveContext;
  std::function<void()> createCommonRemoteService;
  std::function<void()> createLogFile;
  std::function<void()> swizzleMethods;
  // First activation. Location runs on the main queue, the rest on the worker queue.
  std::function<void()> setupLocationService;
  std::function<void()> setupRequest;
  std::function<void()> setupMainDatabase;
  std::function<void(bool forceOverride)> setupConfigDatabase;
};

// The start-up bootstrap: the essential services at launch, in a fixed order
// (later steps read what earlier ones set up), and the lazy services at the
// first activation, once per process.
class PXFastServiceManager {
 public:
  static PXFastServiceManager& sharedInstance();

  PXFastServiceManager();
  ~PXFastServiceManager();
  PXFastServiceManager(const PXFastServiceManager&) = delete;
  PXFastServiceManager& operator=(const PXFastServiceManager&) = delete;

  // Wire before setUpEssentialService().
  PXStartUpHooks& hooks() { return hooks_; }

  // Main thread: statistics, status bar, navigation-bar look, network monitor,
  // push, settings store, trip context, activation service, log file, crash
  // guards, map.
  void setUpEssentialService(const kit::Value& launchOptions);
  // Every activation: hands the lazy start to the worker queue and returns.
  // The first run starts location (on the main queue), the retry queue and
  // both databases, "config.db" replaced when this version has not set it up yet.
  void setUpLazyService();
  bool lazyServicesStarted();

  // Called with each step's name as it starts ("statistics", "map", "database", ...).
  std::function<void(std::string_view step)> onStepForTesting;

 private:
  void step(std::string_view name);
  void setupLazyServiceLocked();

  PXStartUpHooks hooks_;
  std::mutex lock_;  // Held while the lazy services start.
  bool lazyServicesStarted_ = false;
};
