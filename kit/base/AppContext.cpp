#include "kit/base/AppContext.h"

#include <atomic>

#include "kit/base/Check.h"
#include "kit/base/Clock.h"

namespace kit {
namespace {
std::atomic<AppContext*> g_current{nullptr};
}

AppContext::AppContext(Sandbox sandbox)
    : sandbox_(std::move(sandbox)),
      userDefaults_(sandbox_.preferencesPath() + "/defaults.json"),
      workerQueue_(std::make_unique<WorkerQueue>()) {}

AppContext::~AppContext() {
  // Work still running may reach services; let it finish first. A worker
  // blocked on the clock is released so the join cannot hang.
  Clock::current().wakeUp();
  workerQueue_.reset();
  Clock::current().resume();
  // A destructor that asks for a service already gone gets a new one, which is
  // destroyed in the next round.
  for (;;) {
    std::pair<void*, void (*)(void*)> last;
    {
      std::lock_guard lock(mutex_);
      if (creationOrder_.empty()) break;
      last = creationOrder_.back();
      creationOrder_.pop_back();
      std::erase_if(singletons_, [&](const auto& entry) { return entry.second == last.first; });
    }
    last.second(last.first);
  }
  if (g_current.load() == this) g_current.store(nullptr);
}

AppContext& AppContext::current() {
  AppContext* context = g_current.load(std::memory_order_acquire);
  KIT_CHECK(context != nullptr);
  return *context;
}

AppContext* AppContext::currentOrNull() { return g_current.load(std::memory_order_acquire); }

void AppContext::install(AppContext* context) { g_current.store(context, std::memory_order_release); }

void AppContext::adopt(const void* key, void* instance, void (*destroy)(void*)) {
  singletons_.emplace(key, instance);
  creationOrder_.emplace_back(instance, destroy);
}

}  // namespace kit
