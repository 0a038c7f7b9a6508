#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/NotificationCenter.h"
#include "kit/base/Time.h"
#include "kit/base/Timer.h"
#include "kit/base/Value.h"

namespace kit {

struct LocalNotification {
  std::string alertBody;
  std::string alertAction;
  Value userInfo;
  int applicationIconBadgeNumber = 0;
  std::string soundName;
};

// Shows the notifications kept for the user outside the application (the
// desktop's notification server on Linux). Owned by the centre; main thread only.
class LocalNotificationPresenter {
 public:
  virtual ~LocalNotificationPresenter() = default;
  // Shows kept notification `index` and calls onOpen(index) when the user
  // opens it there. One that cannot be shown just stays kept in the centre.
  virtual void show(size_t index, const LocalNotification& notification) = 0;
  // Takes down what show(index) put up: it was opened or cancelled.
  virtual void withdraw(size_t index) = 0;

  std::function<void(size_t index)> onOpen;  // set by the centre
};

// The application's own notifications, presented at once or after a delay
// on the run loop. A due notification reaches onReceive at once while the
// application is active; otherwise it is kept as shown (its badge goes to
// the push service) and reaches onReceive only when the user opens it. Every notification is kept in
// delivered() so a test (or the desktop shell) can see and open it. One per
// AppContext; main thread only.
class LocalNotificationCenter {
 public:
  static LocalNotificationCenter& current();

  LocalNotificationCenter();
  ~LocalNotificationCenter();
  LocalNotificationCenter(const LocalNotificationCenter&) = delete;
  LocalNotificationCenter& operator=(const LocalNotificationCenter&) = delete;

  void presentLocalNotificationNow(LocalNotification notification);
  void scheduleLocalNotification(LocalNotification notification, TimeDelta delay);
  // Drops the scheduled ones and the ones shown and not yet opened.
  void cancelAllLocalNotifications();

  // Set by the composition root.
  std::function<void(const LocalNotification&)> onReceive;
  // How the application comes forward when the user opens a notification
  // while it is behind: `receive` hands the notification over and must run
  // after entering the foreground and before becoming active. Unset, the
  // centre posts those two life-cycle notifications around it itself.
  std::function<void(const std::function<void()>& receive)> onOpenWhileBehind;

  // Where kept notifications also appear; the presenter's onOpen opens them.
  void setPresenter(std::unique_ptr<LocalNotificationPresenter> presenter);

  struct Delivered {
    LocalNotification notification;
    bool whileActive = false;
    bool shown = false;  // kept for the user to open; false once opened or cancelled
  };
  const std::vector<Delivered>& delivered() const { return delivered_; }
  // The user opens shown notification `index`: the application enters the
  // foreground, the notification reaches onReceive, then the application
  // becomes active. False when it is not shown.
  bool open(size_t index);

 private:
  void deliver(LocalNotification notification);

  bool active_ = true;
  std::vector<Delivered> delivered_;
  std::vector<std::unique_ptr<OneShotTimer>> scheduled_;
  std::unique_ptr<LocalNotificationPresenter> presenter_;
  std::vector<ObserverToken> observers_;
};

}  // namespace kit
