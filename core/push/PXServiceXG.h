#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/base/NotificationCenter.h"
#include "kit/base/Timer.h"
#include "kit/base/Value.h"
#include "kit/base/WeakPtr.h"

// Connects the application to the push service: starts the push client,
// registers for remote notifications, keeps the device id of the whole client
// (the settings store's `udid`: the push client's id for the device token, or
// "#IOS#" and a new UUID while no registration has succeeded), reminds the
// user when notifications are off, and hands every payload to the message
// handler. Each registration answer is followed by the device registration
// with the application server. Main thread only.
//
//   PXServiceXG::sharedInstance().setupXGPush(launchOptions);  // at launch
class PXServiceXG {
 public:
  static constexpr char kFallbackPrefix[] = "#IOS#";
  static constexpr char kDeviceTokenKey[] = "deviceTokenStorage";
  static constexpr char kReminderTitle[] = "温馨提示";
  static constexpr char kReminderMessage[] =
      "您现在无法收到通知消息，将无法正常使用Tollan各项服务。请到系统”设置”-“通知”-“Tollan”开启。";
  static constexpr char kSettingsButton[] = "设置";
  static constexpr char kCloseButton[] = "关闭";

  static PXServiceXG& sharedInstance();

  PXServiceXG();
  ~PXServiceXG();
  PXServiceXG(const PXServiceXG&) = delete;
  PXServiceXG& operator=(const PXServiceXG&) = delete;

  // At launch, with the launch options (a remote payload under
  // "UIApplicationLaunchOptionsRemoteNotificationKey").
  void setupXGPush(const kit::Value& launchOptions);
  static bool isNotificationEnable();
  void registerNotification();
  void registerPush();
  void registerPushForIOS8();

  // The system's answers and payloads.
  void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& token);
  void applicationDidFailToRegisterForRemoteNotificationsWithError(const std::string* error);
  // A null payload hands nothing over but still clears the badge.
  void didReceiveRemoteNotification(const kit::Value* payload);
  void didReceiveLocalNotification(const kit::Value* userInfo);

  void didBecomeActive();
  void willResignActive();
  bool isApplicationActive() const { return active_; }
  void alertIfNotificationDisable();

  // Whether the notifications-off reminder may be shown now (and records the
  // showing): the back-off of Utility unless replaced.
  std::function<bool()> isNeedShowNotificationAlert;

  // "0a1b..." for the token's bytes.
  static std::string tokenText(const std::vector<uint8_t>& token);
  // "#IOS#" and a new random UUID in its 36-character upper-case form.
  static std::string makeFallbackDeviceId();

 private:
  struct PendingPayload {
    uint64_t id;
    kit::Value payload;
    bool fromClick;
  };
  void handOver(const kit::Value& payload, bool fromClick);
  void handOverNow(uint64_t id);
  // The application ends before the delayed hand-overs would run: they run now.
  void willTerminate();
  void clearBadgeAndLocalNotifications();
  void reminderButtonPressed(int index);

  bool active_ = false;
  kit::OneShotTimer reminderTimer_;
  std::vector<PendingPayload> pending_;  // handed over after the short delay, in order
  uint64_t nextPendingId_ = 0;
  std::vector<kit::ObserverToken> observers_;
  kit::WeakPtrFactory<PXServiceXG> weakFactory_{this};  // Last member.
};
