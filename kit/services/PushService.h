#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/Value.h"

namespace kit {

// Remote notifications, one per AppContext: the system's registration (a
// device token, or a failure), the push client that turns a token into the
// device id the application server knows, and the payloads that arrive while
// the application runs. app/ installs the real one (kit/linux), tests a fake;
// when nothing was installed the machine cannot register: every registration
// fails and no payload ever arrives. Main thread only.
class PushService {
 public:
  virtual ~PushService() = default;

  static PushService& current();
  // Makes `service` the current context's service. Install before anything
  // asks for it; an existing service is kept and `service` dropped.
  static PushService& install(std::unique_ptr<PushService> service);

  // What the system reports, on the main loop, after
  // registerForRemoteNotifications() and whenever a payload arrives.
  std::function<void(const std::vector<uint8_t>& token)> onDeviceToken;
  std::function<void(const std::string& error)> onRegisterFailed;
  std::function<void(const kit::Value& payload)> onRemoteNotification;

  // System side.
  virtual bool isRegisteredForRemoteNotifications() const = 0;
  // Asks for a device token; the answer comes through onDeviceToken or onRegisterFailed.
  virtual void registerForRemoteNotifications() = 0;
  virtual void setApplicationIconBadgeNumber(int number) = 0;
  virtual void cancelAllLocalNotifications() = 0;
  // Opens the application's page of the system settings.
  virtual void openSettings() = 0;

  // Push client side.
  virtual void startApp(uint32_t accessId, const std::string& accessKey) = 0;
  // `reregister` is called when the device must register again.
  virtual void initForReregister(std::function<void()> reregister) = 0;
  virtual void handleLaunching(const kit::Value& launchOptions) = 0;
  // The device id for `token`: a non-empty text.
  virtual std::string registerDevice(const std::vector<uint8_t>& token) = 0;
  virtual void handleReceiveNotification(const kit::Value& payload) = 0;
};

}  // namespace kit
