#include "kit/linux/DesktopNotificationPresenter.h"

#include <gio/gio.h>

#include <utility>

#include "kit/base/Log.h"

namespace kit {
namespace {

constexpr char kNotificationServer[] = "org.freedesktop.Notifications";
constexpr char kNotificationsPath[] = "/org/freedesktop/Notifications";
constexpr char kNotificationsInterface[] = "org.freedesktop.Notifications";
// The action a server invokes when the notification itself is clicked.
constexpr char kDefaultAction[] = "default";

}  // namespace

DesktopNotificationPresenter::DesktopNotificationPresenter(std::shared_ptr<DBusConnection> sessionBus, Config config)
    : bus_(std::move(sessionBus)), config_(std::move(config)) {}

DesktopNotificationPresenter::~DesktopNotificationPresenter() {
  bus_->unsubscribe(actions_);
  bus_->unsubscribe(closings_);
  bus_->unsubscribe(presence_);
}

void DesktopNotificationPresenter::show(size_t index, const LocalNotification& notification) {
  if (actions_ == 0) {
    WeakPtr<DesktopNotificationPresenter> weak = weakFactory_.weakPtr();
    actions_ = bus_->subscribe(kNotificationServer, kNotificationsPath, kNotificationsInterface, "ActionInvoked",
                               "(us)", [weak](const DBusConnection::Signal& s) {
                                 if (DesktopNotificationPresenter* self = weak.get()) self->actionInvoked(s);
                               });
    closings_ = bus_->subscribe(kNotificationServer, kNotificationsPath, kNotificationsInterface,
                                "NotificationClosed", "(uu)", [weak](const DBusConnection::Signal& s) {
                                  if (DesktopNotificationPresenter* self = weak.get()) self->closed(s);
                                });
    presence_ = bus_->watchName(kNotificationServer, [weak](const std::string& owner) {
      if (DesktopNotificationPresenter* self = weak.get()) self->serverChanged(owner);
    });
  }
  awaiting_.insert(index);
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", kDefaultAction);
  g_variant_builder_add(&actions, "s", notification.alertAction.c_str());
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(config_.desktopId.c_str()));
  bus_->call(kNotificationServer, kNotificationsPath, kNotificationsInterface, "Notify",
             g_variant_new("(susssasa{sv}i)", config_.appName.c_str(), 0u, config_.icon.c_str(),
                           config_.appName.c_str(), notification.alertBody.c_str(), &actions, &hints, -1),
             "(u)", [weak = weakFactory_.weakPtr(), index](DBusConnection::Reply reply) {
               if (DesktopNotificationPresenter* self = weak.get()) self->didNotify(index, std::move(reply));
             });
}

void DesktopNotificationPresenter::didNotify(size_t index, DBusConnection::Reply reply) {
  awaiting_.erase(index);
  const bool withdrawn = withdrawnEarly_.erase(index) > 0;
  if (!reply.ok()) {
    if (!reportedMissing_) {
      KIT_LOG(kInfo) << "notifications: no desktop notification server (" << reply.errorMessage
                     << "); notifications wait in the app";
    }
    reportedMissing_ = true;
    return;
  }
  reportedMissing_ = false;
  guint32 id = 0;
  g_variant_get(reply.body.get(), "(u)", &id);
  if (withdrawn) {
    close(id);
    return;
  }
  shown_[id] = index;
}

void DesktopNotificationPresenter::withdraw(size_t index) {
  for (auto it = shown_.begin(); it != shown_.end(); ++it) {
    if (it->second != index) continue;
    const uint32_t id = it->first;
    shown_.erase(it);
    close(id);
    return;
  }
  if (awaiting_.contains(index)) withdrawnEarly_.insert(index);
}

void DesktopNotificationPresenter::close(uint32_t id) {
  bus_->call(kNotificationServer, kNotificationsPath, kNotificationsInterface, "CloseNotification",
             g_variant_new("(u)", id), "()", [](DBusConnection::Reply) {});
}

void DesktopNotificationPresenter::actionInvoked(const DBusConnection::Signal& signal) {
  guint32 id = 0;
  g_variant_get(signal.parameters.get(), "(u&s)", &id, nullptr);
  auto it = shown_.find(id);
  if (it == shown_.end()) return;  // another application's, or already opened
  const size_t index = it->second;
  shown_.erase(it);
  if (onOpen) onOpen(index);
}

void DesktopNotificationPresenter::serverChanged(const std::string& owner) {
  const std::optional<std::string> before = std::exchange(server_, owner);
  if (!before || before->empty() || *before == owner || shown_.empty()) return;
  // The ids were the server's before: the one there now, if any, numbers its
  // own notifications and may give another application's the same id.
  KIT_LOG(kInfo) << "notifications: "
                 << (owner.empty() ? "the desktop notification server left"
                                   : "another desktop notification server took over")
                 << " with " << shown_.size() << " of them; they wait in the app";
  shown_.clear();
}

void DesktopNotificationPresenter::closed(const DBusConnection::Signal& signal) {
  guint32 id = 0;
  g_variant_get(signal.parameters.get(), "(uu)", &id, nullptr);
  // Dismissed on the desktop: it stays kept in the application.
  shown_.erase(id);
}

}  // namespace kit
