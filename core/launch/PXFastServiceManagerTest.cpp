#include "core/launch/PXFastServiceManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/PXBuildConstants.h"
#include "core/PXNotification.h"
#include "core/launch/AppDelegate.h"
#include "core/launch/PXFastLaunchService.h"
#include "core/launch/PXFastServiceMap.h"
#include "core/db/PXDBManager.h"
#include "core/kit/QKDate.h"
#include "core/kit/Utility.h"
#include "core/location/PXLocationService.h"
#include "core/messages/PXMessageHandler.h"
#include "core/net/PXCommonRemoteService.h"
#include "core/net/PXFastServiceRequest.h"
#include "core/storage/PXLiteStorage.h"
#include "core/system/PXFastServiceNetWorkState.h"
#include "core/system/PXSystemService.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/base/UserDefaults.h"
#include "kit/base/WorkerQueue.h"
#include "kit/net/testing/FakeReachability.h"
#include "kit/services/StatisticsClient.h"
#include "kit/services/testing/FakeMapComponent.h"
#include "kit/services/testing/FakePushService.h"
#include "kit/testing/TestEnvironment.h"

namespace {

class PXFastServiceManagerTest : public ::testing::Test {
 protected:
  PXFastServiceManagerTest() { wire(); }

  // Every hook records its step; the built-in steps record through the step observer.
  void wire() {
    PXFastServiceManager& manager = PXFastServiceManager::sharedInstance();
    PXStartUpHooks& hooks = manager.hooks();
    hooks.setStatusBarStyle = [this](int style) { record("statusBarStyle " + std::to_string(style)); };
    hooks.setTranslucentNavigationBar = [this] { record("setTranslucentNavigationBar"); };
    hooks.setupXGPush = [this](const kit::Value& options) { record("setupXGPush " + options["k"].stringValue()); };
    hooks.restoreMoveContext = [this] { record("restoreMoveContext"); };
    hooks.createCommonRemoteService = [this] { record("createCommonRemoteService"); };
    hooks.createLogFile = [this] { record("createLogFile"); };
    hooks.swizzleMethods = [this] { record("swizzleMethods"); };
    hooks.setupLocationService = [this] { ++locationStarts_; };
    hooks.setupRequest = [this] { ++requestStarts_; };
    hooks.setupMainDatabase = [this] { ++databaseStarts_; };
    hooks.setupConfigDatabase = [this](bool force) {
      ++configStarts_;
      configForced_ = force;
    };
    manager.onStepForTesting = [this](std::string_view step) {
      if (kit::MainQueue::isMainThread()) {
        record(std::string(step));
      } else {
        std::lock_guard lock(lazyStepsMutex_);
        lazySteps_.emplace_back(step);
      }
    };
  }
  void record(std::string step) { steps_.push_back(std::move(step)); }
  // Runs the worker queue's work and what it handed back to the main queue.
  void finishLazyStart() {
    kit::WorkerQueue::shared().waitUntilIdle();
    env_.runUntilIdle();
  }

  kit::testing::TestEnvironment env_;
  kit::testing::FakeReachabilityProvider& network_ = kit::testing::FakeReachabilityProvider::install();
  kit::testing::FakeMapComponent& map_ = kit::testing::FakeMapComponent::install();
  std::vector<std::string> steps_;
  std::mutex lazyStepsMutex_;
  std::vector<std::string> lazySteps_;  // steps run off the main thread
  int locationStarts_ = 0;
  std::atomic<int> requestStarts_ = 0;
  std::atomic<int> databaseStarts_ = 0;
  std::atomic<int> configStarts_ = 0;
  std::atomic<bool> configForced_ = false;
};

TEST_F(PXFastServiceManagerTest, EssentialServicesStartInOrder) {
  network_.setStatus(kit::NetworkStatus::kReachableViaWWAN);
  PXFastServiceManager::sharedInstance().setUpEssentialService(kit::Value{{"k", "v"}});
  const std::vector<std::string> expected = {
      "statistics",     "statusBar",          "statusBarStyle 1",          "navigationBar",
      "setTranslucentNavigationBar",          "networkMonitor",            "push",
      "setupXGPush v",  "settingsStore",      "moveContext",               "restoreMoveContext",
      "activationService", "createCommonRemoteService", "logFile",         "createLogFile",
      "crashGuards",    "swizzleMethods",     "map",
  };
  EXPECT_EQ(steps_, expected);

  // What the built-in steps did.
  const kit::StatisticsClient& statistics = kit::StatisticsClient::sharedInstance();
  EXPECT_EQ(statistics.appId(), kPXStatisticsAppKey);
  EXPECT_EQ(statistics.appVersion(), "2.1.4");
  EXPECT_TRUE(statistics.exceptionLogEnabled());
  EXPECT_EQ(PXFastServiceNetWorkState::getNetWorkState(), 1);
  EXPECT_EQ(map_.starts(), 1);
  EXPECT_EQ(map_.lastKey(), PXFastServiceMap::mapKey());
  // The settings store flushes at termination.
  PXLiteStorage::sharedInstance().setUser_id("L1");
  kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kWillTerminate);
  EXPECT_EQ(kit::UserDefaults::standard().filePath().empty(), false);
  env_.restartContext();
  EXPECT_EQ(PXLiteStorage::sharedInstance().user_id(), "L1");
}

// Start-up's own wiring of push and the activation service.
TEST(PXFastServiceManagerWiringTest, LaunchStartsPushAndTheActivationService) {
  kit::testing::TestEnvironment env;
  kit::testing::FakeReachabilityProvider::install();
  kit::testing::FakeMapComponent::install();
  kit::testing::FakePushService& push = kit::testing::FakePushService::install();
  const kit::Value launchOptions{{"UIApplicationLaunchOptionsRemoteNotificationKey", kit::Value{{"type", 9999}}}};
  PXFastServiceManager::sharedInstance().setUpEssentialService(launchOptions);
  EXPECT_EQ(push.accessId(), kPXPushAccessId);
  EXPECT_EQ(push.launchOptions(), launchOptions);
  // Notifications are off on a fresh phone: a device id exists at once.
  EXPECT_TRUE(PXLiteStorage::sharedInstance().udid().value_or("").starts_with("#IOS#"));
  EXPECT_NE(kit::AppContext::current().existingSingleton<PXCommonRemoteService>(), nullptr);
  EXPECT_NE(kit::AppContext::current().existingSingleton<PXMessageHandler>(), nullptr);
}

TEST_F(PXFastServiceManagerTest, StartUpCreatesTheLogFileBeforeLaterStepsRun) {
  // The built-in log-file hook, in place of the recording one.
  PXFastServiceManager& manager = PXFastServiceManager::sharedInstance();
  const std::function<void()> createLogFile = PXFastServiceManager().hooks().createLogFile;
  ASSERT_TRUE(createLogFile);
  std::string pathAtSwizzle;
  manager.hooks().createLogFile = createLogFile;
  manager.hooks().swizzleMethods = [&] {
    pathAtSwizzle = kit::UserDefaults::standard().stringForKey(Utility::kLogStorageFileNameKey).value_or("");
  };
  manager.setUpEssentialService(kit::Value());
  EXPECT_EQ(pathAtSwizzle, env_.homePath() + "/Documents/logFile/" +
                               qk_stringWithFormat(kit::Time::now(), "yyyy_MM_dd@HH_mm_ss") + "_logFile.txt");
  EXPECT_TRUE(kit::fileExists(pathAtSwizzle));
}

TEST_F(PXFastServiceManagerTest, OldSystemsGetTheOpaqueStatusBar) {
  env_.restartContext();
  PXSystemService::install({kPXDefaultDeviceModel, "iPhone OS", "6.1", 320});
  wire();
  PXFastServiceManager::sharedInstance().setUpEssentialService(kit::Value());
  EXPECT_EQ(steps_[2], "statusBarStyle 2");
}

TEST_F(PXFastServiceManagerTest, TwoActivationsStartTheLazyServicesOnce) {
  PXFastServiceManager& manager = PXFastServiceManager::sharedInstance();
  manager.setUpLazyService();
  manager.setUpLazyService();
  finishLazyStart();
  EXPECT_TRUE(manager.lazyServicesStarted());
  EXPECT_EQ(locationStarts_, 1);
  EXPECT_EQ(requestStarts_, 1);
  EXPECT_EQ(databaseStarts_, 1);
  EXPECT_EQ(configStarts_, 1);
  // The lazy steps ran on the worker queue, once and in order; location was
  // handed back to the main queue.
  EXPECT_TRUE(steps_.empty());
  std::lock_guard lock(lazyStepsMutex_);
  EXPECT_EQ(lazySteps_, (std::vector<std::string>{"location", "request", "database", "configDatabase"}));
}

TEST(PXFastServiceManagerWiringTest, DefaultHooksStartCoreServices) {
  kit::testing::TestEnvironment env;
  PXFastServiceManager& manager = PXFastServiceManager::sharedInstance();
  manager.setUpLazyService();
  kit::WorkerQueue::shared().waitUntilIdle();
  env.runUntilIdle();
  EXPECT_TRUE(PXDBManager::sharedInstance().isReady());
  EXPECT_TRUE(PXDBManager::configInstance().isReady());
  EXPECT_NE(kit::AppContext::current().existingSingleton<PXFastServiceRequest>(), nullptr);
  EXPECT_NE(kit::AppContext::current().existingSingleton<PXLocationService>(), nullptr);
}

TEST_F(PXFastServiceManagerTest, ANewVersionReplacesTheConfigurationDatabaseOnce) {
  // A mark of the previous version does not count.
  kit::UserDefaults::standard().setString("version_inited_2.1.3", "1");
  PXFastServiceManager::sharedInstance().setUpLazyService();
  finishLazyStart();
  EXPECT_TRUE(configForced_);
  EXPECT_TRUE(PXLiteStorage::sharedInstance().is_version_inited());
  PXLiteStorage::sharedInstance().synchronize();

  env_.restartContext();
  wire();
  PXFastServiceManager::sharedInstance().setUpLazyService();
  finishLazyStart();
  EXPECT_EQ(configStarts_, 2);
  EXPECT_FALSE(configForced_);
}

TEST_F(PXFastServiceManagerTest, ActivationPostsNewsLoadAndStartsTheLazyServices) {
  int newsLoads = 0;
  kit::ObserverToken token = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kHomeNewsLoad, [&](const kit::Notification&) { ++newsLoads; });
  AppDelegate delegate;
  EXPECT_TRUE(delegate.didFinishLaunchingWithOptions(kit::Value()));
  ASSERT_NE(delegate.window(), nullptr);
  EXPECT_TRUE(delegate.window()->isKeyAndVisible());
  EXPECT_EQ(delegate.window()->rootViewController()->describe(), "PXLaunchGuideRootController");

  delegate.applicationDidBecomeActive();
  delegate.applicationWillResignActive();
  delegate.applicationDidBecomeActive();
  finishLazyStart();
  EXPECT_EQ(newsLoads, 2);
  EXPECT_EQ(map_.foregroundNotices(), 2);
  EXPECT_EQ(map_.backgroundNotices(), 1);
  EXPECT_EQ(locationStarts_, 1);
  EXPECT_EQ(databaseStarts_, 1);
}

TEST_F(PXFastServiceManagerTest, MapStartsOnceAndStaysOffAfterAProblem) {
  PXFastServiceMap& service = PXFastServiceMap::sharedInstance();
  map_.setStartResult(false);
  EXPECT_FALSE(service.setupMap());
  EXPECT_TRUE(service.setupMap());  // a manager is held: nothing more
  EXPECT_EQ(map_.managersCreated(), 1);

  map_.reportNetworkState(0);  // no error
  EXPECT_TRUE(service.hasManager());
  map_.reportPermissionState(-300);
  env_.runUntilIdle();
  EXPECT_FALSE(service.hasManager());
  EXPECT_EQ(map_.managersCreated(), 1);  // not started again by itself

  EXPECT_TRUE(service.stop());  // none held
  EXPECT_EQ(map_.stops(), 0);
}

TEST_F(PXFastServiceManagerTest, StatisticsGoToTheLog) {
  std::vector<std::string> lines;
  const int sink = kit::Log::addSink([&](kit::LogLevel, const std::string& line) { lines.push_back(line); });
  kit::StatisticsClient& client = kit::StatisticsClient::sharedInstance();
  client.pageviewStartWithName("PXHomeViewController");  // not started: nothing
  PXFastServiceManager::sharedInstance().setUpEssentialService(kit::Value());
  client.pageviewStartWithName("PXHomeViewController");
  client.logEvent("home_click", "move car");
  kit::Log::removeSink(sink);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(lines[lines.size() - 3].find(kPXStatisticsAppKey), std::string::npos);
  EXPECT_NE(lines[lines.size() - 2].find("page start PXHomeViewController"), std::string::npos);
  EXPECT_NE(lines.back().find("event home_click move car"), std::string::npos);
}

}  // namespace
