#include "core/kit/QKNotificationCenter.h"

namespace {
kit::NotificationCenter& center() { return kit::NotificationCenter::defaultCenter(); }
}  // namespace

kit::ObserverToken QKNotificationCenter::qk_addObserverForName(
    std::string name, kit::NotificationCenter::Handler handler) {
  return center().addObserver(std::move(name), std::move(handler));
}

void QKNotificationCenter::qk_postNotification(const kit::Notification& notification) {
  center().post(notification);
}

void QKNotificationCenter::qk_postNotificationName(const std::string& name, kit::Value object,
                                                   kit::Value userInfo) {
  center().post(name, std::move(userInfo), std::move(object));
}

void QKNotificationCenter::qk_postNotificationOnMainThread(kit::Notification notification) {
  center().postOnMainThread(std::move(notification.name), std::move(notification.userInfo),
                            std::move(notification.object));
}

void QKNotificationCenter::qk_postNotificationNameOnMainThread(std::string name, kit::Value object,
                                                               kit::Value userInfo) {
  center().postOnMainThread(std::move(name), std::move(userInfo), std::move(object));
}
