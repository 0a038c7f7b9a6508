#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "kit/base/NotificationCenter.h"
#include "kit/base/Sandbox.h"
#include "kit/base/UserDefaults.h"
#include "kit/base/WorkerQueue.h"

namespace kit {

namespace internal {
// One object per type, whose address names the type among the singletons. A
// type in an anonymous namespace gets one of its own in each file, as it must:
// typeid does not tell two such types of the same name apart under every
// compiler (clang's type names compare equal across files).
template <typename T>
inline char singletonKey = 0;
}  // namespace internal

// Holds the process-wide instances: the sandbox, user defaults, notification
// centre, worker queue, and every service's single instance. `sharedInstance()`
// of a service answers from the current context, so a test gets fresh services
// by installing a fresh context.
//
//   PXLiteStorage& PXLiteStorage::sharedInstance() {
//     return kit::AppContext::current().singleton<PXLiteStorage>();
//   }
class AppContext {
 public:
  explicit AppContext(Sandbox sandbox);
  // Finishes the worker queue's work, then destroys the services in reverse
  // order of creation.
  ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  static AppContext& current();
  static AppContext* currentOrNull();
  // Makes `context` current (nullptr: none). The caller keeps it alive.
  static void install(AppContext* context);

  const Sandbox& sandbox() const { return sandbox_; }
  UserDefaults& userDefaults() { return userDefaults_; }
  NotificationCenter& notificationCenter() { return notificationCenter_; }
  WorkerQueue& workerQueue() { return *workerQueue_; }

  // The single T of this context, made with `new Made()` on first use: a
  // service interface names its stand-in as `Made` for when nothing was
  // installed. Thread-safe; a constructor may ask for other singletons.
  template <typename T, typename Made = T>
  T& singleton() {
    std::lock_guard lock(mutex_);
    auto it = singletons_.find(&internal::singletonKey<T>);
    if (it != singletons_.end()) return *static_cast<T*>(it->second);
    T* instance = new Made();
    adopt(&internal::singletonKey<T>, instance, [](void* p) { delete static_cast<T*>(p); });
    return *instance;
  }

  // Installs a ready-made instance (a fake, or one built with arguments)
  // before anyone asks for T. Replaces nothing that exists.
  template <typename T>
  T& setSingleton(std::unique_ptr<T> instance) {
    std::lock_guard lock(mutex_);
    auto it = singletons_.find(&internal::singletonKey<T>);
    if (it != singletons_.end()) return *static_cast<T*>(it->second);
    T* raw = instance.release();
    adopt(&internal::singletonKey<T>, raw, [](void* p) { delete static_cast<T*>(p); });
    return *raw;
  }

  template <typename T>
  T* existingSingleton() {
    std::lock_guard lock(mutex_);
    auto it = singletons_.find(&internal::singletonKey<T>);
    return it == singletons_.end() ? nullptr : static_cast<T*>(it->second);
  }

 private:
  void adopt(const void* key, void* instance, void (*destroy)(void*));

  Sandbox sandbox_;
  UserDefaults userDefaults_;
  NotificationCenter notificationCenter_;
  std::unique_ptr<WorkerQueue> workerQueue_;
  std::recursive_mutex mutex_;
  std::unordered_map<const void*, void*> singletons_;
  std::vector<std::pair<void*, void (*)(void*)>> creationOrder_;
};

// The names of the application's life-cycle notifications.
namespace ApplicationNotification {
inline constexpr const char kDidFinishLaunching[] = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char kDidBecomeActive[] = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char kWillResignActive[] = "UIApplicationWillResignActiveNotification";
inline constexpr const char kDidEnterBackground[] = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char kWillEnterForeground[] = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char kWillTerminate[] = "UIApplicationWillTerminateNotification";
// Not the phone's: the app has begun to end, and what it keeps goes to disk
// now, before anything that may hold the end up past a session manager's
// kill. Posted more than once while the end lasts; kWillTerminate still
// follows, so an observer that saves at both also keeps what changed
// meanwhile.
inline constexpr const char kShouldSaveBeforeTerminate[] = "KitApplicationShouldSaveBeforeTerminateNotification";
inline constexpr const char kDidReceiveMemoryWarning[] = "UIApplicationDidReceiveMemoryWarningNotification";
}  // namespace ApplicationNotification

}  // namespace kit
