#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "kit/base/WeakPtr.h"
#include "kit/linux/DBusConnection.h"
#include "kit/services/LocalNotificationCenter.h"

namespace kit {

// The application's notifications on the desktop, through the session bus's
// notification server (org.freedesktop.Notifications): each one kept while
// the application is behind is shown there with its action, and the server's
// ActionInvoked opens it in the application as a tap would. Without a server
// one log line says so and notifications stay kept in the application, as
// before. The server's name is watched: when it leaves, or hands the name
// straight to another server waiting for it, what it showed is gone with it
// (the ids it gave are forgotten, so a server that comes next and numbers its
// own notifications alike opens none of ours), and the next notification goes
// to whichever server is there then. Main thread only.
class DesktopNotificationPresenter final : public LocalNotificationPresenter {
 public:
  struct Config {
    std::string appName;    // the summary line, as the phone titles a notification
    std::string desktopId;  // the desktop entry the server names the application by
    std::string icon;       // an icon name or file
  };
  DesktopNotificationPresenter(std::shared_ptr<DBusConnection> sessionBus, Config config);
  ~DesktopNotificationPresenter() override;

  // LocalNotificationPresenter:
  void show(size_t index, const LocalNotification& notification) override;
  void withdraw(size_t index) override;

 private:
  void didNotify(size_t index, DBusConnection::Reply reply);
  void actionInvoked(const DBusConnection::Signal& signal);
  void closed(const DBusConnection::Signal& signal);
  void close(uint32_t id);
  void serverChanged(const std::string& owner);

  std::shared_ptr<DBusConnection> bus_;
  Config config_;
  DBusConnection::SubscriptionId actions_ = 0;
  DBusConnection::SubscriptionId closings_ = 0;
  DBusConnection::SubscriptionId presence_ = 0;
  std::map<uint32_t, size_t> shown_;  // the server's id → the centre's index
  std::set<size_t> awaiting_;         // shown, the server's answer not yet in
  std::set<size_t> withdrawnEarly_;   // withdrawn before the server answered
  bool reportedMissing_ = false;
  std::optional<std::string> server_;  // the unique name owning the server's name ("": none), once known
  WeakPtrFactory<DesktopNotificationPresenter> weakFactory_{this};  // Last member.
};

}  // namespace kit
