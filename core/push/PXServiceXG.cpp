#include "core/push/PXServiceXG.h"

#include <algorithm>
#include <random>

#include "core/PXBuildConstants.h"
#include "core/kit/QKDigest.h"
#include "core/kit/Utility.h"
#include "core/messages/PXMessageHandler.h"
#include "core/messages/PXPushMessage.h"
#include "core/net/PXCommonRemoteService.h"
#include "core/storage/PXLiteStorage.h"
#include "core/system/PXModalAlert.h"
#include "core/system/PXSystemService.h"
#include "kit/base/AppContext.h"
#include "kit/base/MainQueue.h"
#include "kit/base/UserDefaults.h"
#include "kit/services/LocalNotificationCenter.h"
#include "kit/services/PushService.h"

using namespace std::chrono_literals;

namespace {

constexpr char kLaunchRemoteNotificationKey[] = "UIApplicationLaunchOptionsRemoteNotificationKey";
constexpr kit::TimeDelta kHandOverDelay = 100ms;
constexpr kit::TimeDelta kReminderDelay = 10s;

bool isFallback(const std::optional<std::string>& udid) {
  return udid && udid->starts_with(PXServiceXG::kFallbackPrefix);
}

}  // namespace

PXServiceXG& PXServiceXG::sharedInstance() { return kit::AppContext::current().singleton<PXServiceXG>(); }

PXServiceXG::PXServiceXG() {
  isNeedShowNotificationAlert = [] { return Utility::isNeedShowNotificationAlert(); };
  kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
  // Safe: the tokens are members; the observations end with this service.
  observers_.push_back(center.addObserver(kit::ApplicationNotification::kDidBecomeActive,
                                          [this](const kit::Notification&) { didBecomeActive(); }));
  observers_.push_back(center.addObserver(kit::ApplicationNotification::kWillResignActive,
                                          [this](const kit::Notification&) { willResignActive(); }));
  observers_.push_back(center.addObserver(kit::ApplicationNotification::kWillTerminate,
                                          [this](const kit::Notification&) { willTerminate(); }));
  kit::PushService& push = kit::PushService::current();
  push.onDeviceToken = weakFactory_.bind(&PXServiceXG::applicationDidRegisterForRemoteNotificationsWithDeviceToken);
  push.onRegisterFailed = [weak = weakFactory_.weakPtr()](const std::string& error) {
    if (PXServiceXG* self = weak.get()) self->applicationDidFailToRegisterForRemoteNotificationsWithError(&error);
  };
  push.onRemoteNotification = [weak = weakFactory_.weakPtr()](const kit::Value& payload) {
    if (PXServiceXG* self = weak.get()) self->didReceiveRemoteNotification(&payload);
  };
  kit::LocalNotificationCenter::current().onReceive = [weak = weakFactory_.weakPtr()](
                                                          const kit::LocalNotification& notification) {
    if (PXServiceXG* self = weak.get()) self->didReceiveLocalNotification(&notification.userInfo);
  };
}

PXServiceXG::~PXServiceXG() = default;

void PXServiceXG::setupXGPush(const kit::Value& launchOptions) {
  PXMessageHandler::sharedInstance();
  kit::PushService& push = kit::PushService::current();
  push.startApp(kPXPushAccessId, kPXPushAccessKey);
  push.initForReregister([weak = weakFactory_.weakPtr()] {
    if (PXServiceXG* self = weak.get()) self->registerNotification();
  });
  // A device id exists from the first launch on, even without notifications.
  if (!isNotificationEnable()) applicationDidFailToRegisterForRemoteNotificationsWithError(nullptr);
  push.handleLaunching(launchOptions);
  if (const kit::Value* payload = launchOptions.find(kLaunchRemoteNotificationKey); payload && !payload->isNull()) {
    kit::MainQueue::postDelayed(kHandOverDelay, [payload = PXPushMessage::claimedOnArrival(*payload)] {
      PXMessageHandler::sharedInstance().dispatchMessage(payload, true);
    });
  }
}

bool PXServiceXG::isNotificationEnable() { return kit::PushService::current().isRegisteredForRemoteNotifications(); }

void PXServiceXG::registerNotification() {
  if (PXSystemService::sharedInstance().isGreaterOrEqualThanIOS8()) {
    registerPushForIOS8();
  } else {
    registerPush();
  }
}

void PXServiceXG::registerPush() { kit::PushService::current().registerForRemoteNotifications(); }

void PXServiceXG::registerPushForIOS8() {
  // The settings (badge, sound, alert and the invitation category with its
  // "Accept" action) have no counterpart here: the action is never answered.
  kit::PushService::current().registerForRemoteNotifications();
}

std::string PXServiceXG::tokenText(const std::vector<uint8_t>& token) {
  return QKHexString(std::string_view(reinterpret_cast<const char*>(token.data()), token.size()));
}

std::string PXServiceXG::makeFallbackDeviceId() {
  std::random_device device;
  std::mt19937_64 random((static_cast<uint64_t>(device()) << 32) ^ device());
  uint8_t bytes[16];
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 1
  std::string id =
      QKHexString(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes), /*upperCase=*/true);
  for (size_t dash : {20u, 16u, 12u, 8u}) id.insert(dash, 1, '-');
  return kFallbackPrefix + id;
}

void PXServiceXG::applicationDidRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& token) {
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  kit::UserDefaults& defaults = kit::UserDefaults::standard();
  const std::string text = tokenText(token);
  const std::optional<std::string> udid = store.udid();
  const bool known = udid && !isFallback(udid) && defaults.stringForKey(kDeviceTokenKey) == text;
  if (!known) {
    std::string deviceId = kit::PushService::current().registerDevice(token);
    // The server needs some id: a client that answers nothing keeps the old one.
    if (!deviceId.empty()) store.setUdid(deviceId);
    defaults.setString(kDeviceTokenKey, text);
    // The settings store keeps its values in these same defaults: one flush writes both.
    store.synchronize();
  }
  PXCommonRemoteService::sharedInstance().initRequest();
}

void PXServiceXG::applicationDidFailToRegisterForRemoteNotificationsWithError(const std::string* /*error*/) {
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  if (!store.udid()) {
    store.setUdid(makeFallbackDeviceId());
    store.synchronize();
  }
  PXCommonRemoteService::sharedInstance().initRequest();
}

void PXServiceXG::didReceiveRemoteNotification(const kit::Value* payload) {
  if (payload) {
    handOver(*payload, !active_);
    kit::PushService::current().handleReceiveNotification(*payload);
  }
  clearBadgeAndLocalNotifications();
}

void PXServiceXG::didReceiveLocalNotification(const kit::Value* userInfo) {
  if (userInfo) handOver(*userInfo, !active_);
  clearBadgeAndLocalNotifications();
}

void PXServiceXG::handOver(const kit::Value& payload, bool fromClick) {
  const uint64_t id = ++nextPendingId_;
  // The payload is the person's signed in now, whoever is when it is handed over.
  pending_.push_back({id, PXPushMessage::claimedOnArrival(payload), fromClick});
  kit::MainQueue::postDelayed(kHandOverDelay, [weak = weakFactory_.weakPtr(), id] {
    if (PXServiceXG* self = weak.get()) self->handOverNow(id);
  });
}

void PXServiceXG::handOverNow(uint64_t id) {
  const auto it = std::find_if(pending_.begin(), pending_.end(), [id](const PendingPayload& p) { return p.id == id; });
  if (it == pending_.end()) return;  // already handed over at termination
  PendingPayload pending = std::move(*it);
  pending_.erase(it);
  PXMessageHandler::sharedInstance().dispatchMessage(pending.payload, pending.fromClick);
}

void PXServiceXG::willTerminate() {
  while (!pending_.empty()) handOverNow(pending_.front().id);
}

void PXServiceXG::clearBadgeAndLocalNotifications() {
  kit::PushService& push = kit::PushService::current();
  push.setApplicationIconBadgeNumber(0);
  push.cancelAllLocalNotifications();
  kit::LocalNotificationCenter::current().cancelAllLocalNotifications();
}

void PXServiceXG::didBecomeActive() {
  active_ = true;
  if (isFallback(PXLiteStorage::sharedInstance().udid())) {
    kit::MainQueue::postDelayed(kHandOverDelay, [weak = weakFactory_.weakPtr()] {
      if (PXServiceXG* self = weak.get()) self->registerNotification();
    });
  }
  if (isNotificationEnable()) {
    clearBadgeAndLocalNotifications();
  } else {
    // Safe: the timer is a member and stops with this service.
    reminderTimer_.start(kReminderDelay, [this] { alertIfNotificationDisable(); });
  }
}

void PXServiceXG::willResignActive() {
  active_ = false;
  reminderTimer_.stop();
}

void PXServiceXG::alertIfNotificationDisable() {
  if (isNotificationEnable()) return;
  if (isNeedShowNotificationAlert && !isNeedShowNotificationAlert()) return;
  const bool iOS8 = PXSystemService::sharedInstance().isGreaterOrEqualThanIOS8();
  PXModalAlertRequest request;
  request.title = kReminderTitle;
  request.message = kReminderMessage;
  request.buttons = iOS8 ? std::vector<std::string>{kSettingsButton, kCloseButton}
                         : std::vector<std::string>{kCloseButton};
  request.onButton = [weak = weakFactory_.weakPtr()](int index) {
    if (PXServiceXG* self = weak.get()) self->reminderButtonPressed(index);
  };
  PXModalAlert::show(std::move(request));
}

void PXServiceXG::reminderButtonPressed(int index) {
  if (index == 0 && PXSystemService::sharedInstance().isGreaterOrEqualThanIOS8()) {
    kit::PushService::current().openSettings();
  }
}
