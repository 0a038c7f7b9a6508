#include "kit/services/LocalNotificationCenter.h"

#include <memory>
#include <utility>

#include "kit/base/AppContext.h"
#include "kit/services/PushService.h"

namespace kit {

LocalNotificationCenter& LocalNotificationCenter::current() {
  return AppContext::current().singleton<LocalNotificationCenter>();
}

LocalNotificationCenter::LocalNotificationCenter() {
  NotificationCenter& center = NotificationCenter::defaultCenter();
  // Safe: the tokens belong to this object.
  observers_.push_back(center.addObserver(ApplicationNotification::kDidBecomeActive,
                                          [this](const Notification&) { active_ = true; }));
  observers_.push_back(center.addObserver(ApplicationNotification::kWillResignActive,
                                          [this](const Notification&) { active_ = false; }));
  observers_.push_back(center.addObserver(ApplicationNotification::kDidEnterBackground,
                                          [this](const Notification&) { active_ = false; }));
}

LocalNotificationCenter::~LocalNotificationCenter() = default;

void LocalNotificationCenter::presentLocalNotificationNow(LocalNotification notification) {
  deliver(std::move(notification));
}

void LocalNotificationCenter::scheduleLocalNotification(LocalNotification notification, TimeDelta delay) {
  auto timer = std::make_unique<OneShotTimer>();
  OneShotTimer* raw = timer.get();
  scheduled_.push_back(std::move(timer));
  // Safe: the timer belongs to this object; it is dropped after it fired.
  raw->start(delay, [this, raw, n = std::move(notification)]() mutable {
    LocalNotification due = std::move(n);
    std::erase_if(scheduled_, [raw](const auto& t) { return t.get() == raw; });
    deliver(std::move(due));
  });
}

void LocalNotificationCenter::setPresenter(std::unique_ptr<LocalNotificationPresenter> presenter) {
  presenter_ = std::move(presenter);
  // Safe: the presenter belongs to this centre.
  if (presenter_) presenter_->onOpen = [this](size_t index) { open(index); };
}

void LocalNotificationCenter::cancelAllLocalNotifications() {
  scheduled_.clear();
  for (size_t i = 0; i < delivered_.size(); ++i) {
    if (!delivered_[i].shown) continue;
    delivered_[i].shown = false;
    if (presenter_) presenter_->withdraw(i);
  }
}

void LocalNotificationCenter::deliver(LocalNotification notification) {
  delivered_.push_back({notification, active_, !active_});
  if (active_) {
    if (onReceive) onReceive(notification);
    return;
  }
  if (notification.applicationIconBadgeNumber > 0) {
    PushService::current().setApplicationIconBadgeNumber(notification.applicationIconBadgeNumber);
  }
  if (presenter_) presenter_->show(delivered_.size() - 1, notification);
}

bool LocalNotificationCenter::open(size_t index) {
  if (index >= delivered_.size() || !delivered_[index].shown) return false;
  delivered_[index].shown = false;
  if (presenter_) presenter_->withdraw(index);
  const LocalNotification notification = delivered_[index].notification;
  const auto receive = [this, notification] {
    if (onReceive) onReceive(notification);
  };
  // Like the phone: the application comes to the foreground, receives the
  // notification while still inactive (so it knows the user opened it),
  // then becomes active.
  if (active_) {
    receive();
  } else if (onOpenWhileBehind) {
    onOpenWhileBehind(receive);
  } else {
    NotificationCenter::defaultCenter().post(ApplicationNotification::kWillEnterForeground);
    receive();
    NotificationCenter::defaultCenter().post(ApplicationNotification::kDidBecomeActive);
  }
  return true;
}

}  // namespace kit
