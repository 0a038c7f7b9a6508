#include "core/launch/PXFastServiceManager.h"

#include "core/db/PXDBManager.h"
#include "core/kit/Utility.h"
#include "core/launch/PXFastLaunchService.h"
#include "core/launch/PXFastServiceMap.h"
#include "core/launch/PXFastServiceMtj.h"
#include "core/location/PXLocationService.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXCommonRemoteService.h"
#include "core/net/PXFastServiceRequest.h"
#include "core/push/PXServiceXG.h"
#include "core/storage/PXLiteStorage.h"
#include "core/system/PXFastServiceNetWorkState.h"
#include "core/system/PXSystemService.h"
#include "kit/base/AppContext.h"
#include "kit/base/Check.h"
#include "kit/base/MainQueue.h"
#include "kit/base/WorkerQueue.h"

PXFastServiceManager& PXFastServiceManager::sharedInstance() {
  return kit::AppContext::current().singleton<PXFastServiceManager>();
}

PXFastServiceManager::PXFastServiceManager() {
  // The services of core itself; other parts wire theirs.
  hooks_.setupXGPush = [](const kit::Value& launchOptions) { PXServiceXG::sharedInstance().setupXGPush(launchOptions); };
  hooks_.restoreMoveContext = [] { PXMoveContext::sharedInstance().restoreContext(); };
  hooks_.createCommonRemoteService = [] { PXCommonRemoteService::sharedInstance(); };
  hooks_.createLogFile = [] { Utility::createLogFile(); };
  hooks_.swizzleMethods = [] { PXFastLaunchService::sharedInstance().swizzleMethods(); };
  hooks_.setupLocationService = [] { PXLocationService::sharedInstance().setupLocationService(); };
  // The retry queue registers observers when it is made; the notification
  // centre belongs to the main thread, so it is made there.
  hooks_.setupRequest = [] {
    kit::MainQueue::postFromAnyThread([] { PXFastServiceRequest::sharedInstance().setupRequest(); });
  };
  hooks_.setupMainDatabase = [] { PXDBManager::sharedInstance().setupDatabase(); };
  hooks_.setupConfigDatabase = [](bool forceOverride) {
    PXDBManager& config = PXDBManager::configInstance();
    config.setForce_override(forceOverride);
    config.setupDatabase();
  };
}

PXFastServiceManager::~PXFastServiceManager() = default;

void PXFastServiceManager::step(std::string_view name) {
  if (onStepForTesting) onStepForTesting(name);
}

void PXFastServiceManager::setUpEssentialService(const kit::Value& launchOptions) {
  KIT_DCHECK_ON_MAIN_THREAD();
  step("statistics");
  PXFastServiceMtj::sharedInstance().setupMTJService();

  step("statusBar");
  if (hooks_.setStatusBarStyle) hooks_.setStatusBarStyle(PXSystemService::sharedInstance().isGreaterOrEqualThanIOS7() ? 1 : 2);

  step("navigationBar");
  if (hooks_.setTranslucentNavigationBar) hooks_.setTranslucentNavigationBar();

  step("networkMonitor");
  PXFastServiceNetWorkState::sharedInstance().addNetWorkListener();

  step("push");
  if (hooks_.setupXGPush) hooks_.setupXGPush(launchOptions);

  step("settingsStore");
  PXLiteStorage::sharedInstance().setupLiteStorage();

  step("moveContext");
  if (hooks_.restoreMoveContext) hooks_.restoreMoveContext();

  step("activationService");
  if (hooks_.createCommonRemoteService) hooks_.createCommonRemoteService();

  step("logFile");
  if (hooks_.createLogFile) hooks_.createLogFile();

  step("crashGuards");
  if (hooks_.swizzleMethods) hooks_.swizzleMethods();

  step("map");
  PXFastServiceMap::sharedInstance().setupMap();  // Its answer is not needed: the map reports problems itself.
}

void PXFastServiceManager::setUpLazyService() {
  // Safe: the manager belongs to the AppContext, which finishes the worker
  // queue's work before it destroys its services.
  kit::WorkerQueue::post([this] {
    std::lock_guard lock(lock_);
    if (lazyServicesStarted_) return;
    lazyServicesStarted_ = true;
    setupLazyServiceLocked();
  });
}

bool PXFastServiceManager::lazyServicesStarted() {
  std::lock_guard lock(lock_);
  return lazyServicesStarted_;
}

void PXFastServiceManager::setupLazyServiceLocked() {
  step("location");
  if (hooks_.setupLocationService) kit::MainQueue::postFromAnyThread(hooks_.setupLocationService);

  step("request");
  if (hooks_.setupRequest) hooks_.setupRequest();

  step("database");
  if (hooks_.setupMainDatabase) hooks_.setupMainDatabase();

  // A new short version replaces the configuration database at its first activation.
  step("configDatabase");
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  if (hooks_.setupConfigDatabase) hooks_.setupConfigDatabase(!store.is_version_inited());
  store.setIs_version_inited(true);
}
