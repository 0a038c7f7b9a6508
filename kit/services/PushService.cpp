#include "kit/services/PushService.h"

#include "kit/base/AppContext.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"

namespace kit {
namespace {

// What a machine without any push client has: registration always fails.
class NoPushService final : public PushService {
 public:
  bool isRegisteredForRemoteNotifications() const override { return false; }
  void registerForRemoteNotifications() override {
    // Like the system: the answer comes later, on the main loop.
    MainQueue::post([] {
      PushService& self = PushService::current();
      if (self.onRegisterFailed) self.onRegisterFailed("no push service on this machine");
    });
  }
  void setApplicationIconBadgeNumber(int) override {}
  void cancelAllLocalNotifications() override {}
  void openSettings() override { KIT_LOG(kInfo) << "push: no system settings to open"; }
  void startApp(uint32_t, const std::string&) override {}
  void initForReregister(std::function<void()>) override {}
  void handleLaunching(const kit::Value&) override {}
  std::string registerDevice(const std::vector<uint8_t>&) override { return {}; }
  void handleReceiveNotification(const kit::Value&) override {}
};

}  // namespace

PushService& PushService::current() {
  return AppContext::current().singleton<PushService, NoPushService>();
}

PushService& PushService::install(std::unique_ptr<PushService> service) {
  return AppContext::current().setSingleton<PushService>(std::move(service));
}

}  // namespace kit
