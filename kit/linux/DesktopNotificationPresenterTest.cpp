#include "kit/linux/DesktopNotificationPresenter.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "kit/base/Log.h"
#include "kit/base/NotificationCenter.h"
#include "kit/linux/testing/PrivateBusTestBase.h"

namespace kit {
namespace {

constexpr char kNotificationServer[] = "org.freedesktop.Notifications";
constexpr char kNotificationsPath[] = "/org/freedesktop/Notifications";

class DesktopNotificationPresenterTest : public testing::PrivateBusTestBase {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrivateBusTestBase::SetUp());
    LocalNotificationCenter& center = LocalNotificationCenter::current();
    center.setPresenter(std::make_unique<DesktopNotificationPresenter>(
        connectTo(DBusConnection::Bus::kSession),
        DesktopNotificationPresenter::Config{"Tollan", "tollan", "tollan"}));
    center.onReceive = [this](const LocalNotification& n) { events_.push_back("receive " + n.alertBody); };
    for (const char* name : {ApplicationNotification::kWillEnterForeground, ApplicationNotification::kDidBecomeActive}) {
      observers_.push_back(NotificationCenter::defaultCenter().addObserver(
          name, [this, name](const Notification&) { events_.push_back(name); }));
    }
  }

  void offerServer() {
    server_ = makeServer();
    waitUntilOwned(*server_);
  }

  // A server on the bus, the name's owner or in its queue, numbering from lastId_.
  std::unique_ptr<testing::MockBusService> makeServer() {
    auto server = std::make_unique<testing::MockBusService>(kNotificationServer);
    server->on(kNotificationServer, "Notify", [this](const DBusConnection::MethodCall& call) {
      call.reply(g_variant_new("(u)", ++lastId_));
    });
    server->on(kNotificationServer, "CloseNotification",
               [](const DBusConnection::MethodCall& call) { call.reply(nullptr); });
    return server;
  }

  void notifyWhileBehind(const std::string& body) {
    NotificationCenter::defaultCenter().post(ApplicationNotification::kDidEnterBackground);
    LocalNotification notification;
    notification.alertBody = body;
    notification.alertAction = "查看";
    LocalNotificationCenter::current().presentLocalNotificationNow(std::move(notification));
  }

  std::unique_ptr<testing::MockBusService> server_;
  uint32_t lastId_ = 40;
  std::vector<std::string> events_;
  std::vector<ObserverToken> observers_;
};

TEST_F(DesktopNotificationPresenterTest, ShownWhileBehindAndItsActionOpensItAsATapWould) {
  offerServer();
  LocalNotification active;
  active.alertBody = "while active";
  LocalNotificationCenter::current().presentLocalNotificationNow(active);  // reaches the app, not the desktop

  notifyWhileBehind("您已接近目的地");
  ASSERT_TRUE(env_.runUntil([&] { return !server_->callsOf(kNotificationServer, "Notify").empty(); }));
  ASSERT_EQ(server_->callsOf(kNotificationServer, "Notify").size(), 1u);
  EXPECT_EQ(server_->callsOf(kNotificationServer, "Notify")[0].parameters,
            "('Tollan', 0, 'tollan', 'Tollan', '您已接近目的地', ['default', '查看'], "
            "{'desktop-entry': <'tollan'>}, -1)");
  EXPECT_EQ(events_, std::vector<std::string>{"receive while active"});

  env_.runUntilIdle();
  server_->emit(kNotificationsPath, kNotificationServer, "ActionInvoked", g_variant_new("(us)", 41u, "default"));
  ASSERT_TRUE(env_.runUntil([&] { return events_.size() == 4; }));
  EXPECT_EQ(events_, (std::vector<std::string>{"receive while active", ApplicationNotification::kWillEnterForeground,
                                               "receive 您已接近目的地", ApplicationNotification::kDidBecomeActive}));
  EXPECT_FALSE(LocalNotificationCenter::current().delivered()[1].shown);
}

TEST_F(DesktopNotificationPresenterTest, CancellingClosesWhatIsShownAndDismissedOnesStayInTheApp) {
  offerServer();
  notifyWhileBehind("one");
  notifyWhileBehind("two");
  notifyWhileBehind("three");
  ASSERT_TRUE(env_.runUntil([&] { return server_->callsOf(kNotificationServer, "Notify").size() == 3; }));
  env_.runUntilIdle();
  // Dismissed on the desktop: a late action for it opens nothing.
  server_->emit(kNotificationsPath, kNotificationServer, "NotificationClosed", g_variant_new("(uu)", 41u, 2u));
  server_->emit(kNotificationsPath, kNotificationServer, "ActionInvoked", g_variant_new("(us)", 41u, "default"));
  server_->emit(kNotificationsPath, kNotificationServer, "ActionInvoked", g_variant_new("(us)", 99u, "default"));
  server_->emit(kNotificationsPath, kNotificationServer, "ActionInvoked", g_variant_new("(us)", 42u, "default"));
  // Signals arrive in order: once "two" opened, the ones before it were handled.
  ASSERT_TRUE(env_.runUntil([&] { return !events_.empty(); }));
  EXPECT_EQ(events_, (std::vector<std::string>{ApplicationNotification::kWillEnterForeground, "receive two",
                                               ApplicationNotification::kDidBecomeActive}));

  LocalNotificationCenter::current().cancelAllLocalNotifications();
  ASSERT_TRUE(env_.runUntil([&] { return !server_->callsOf(kNotificationServer, "CloseNotification").empty(); }));
  EXPECT_EQ(server_->callsOf(kNotificationServer, "CloseNotification")[0].parameters, "(43,)");
  EXPECT_TRUE(LocalNotificationCenter::current().delivered()[0].shown == false);
}

TEST_F(DesktopNotificationPresenterTest, WithoutAServerOrAfterItLeftNotificationsWaitInTheApp) {
  int fallbacks = 0;
  const int sink = Log::addSink([&](LogLevel, const std::string& line) {
    if (line.find("no desktop notification server") != std::string::npos) ++fallbacks;
  });
  notifyWhileBehind("no server");
  ASSERT_TRUE(env_.runUntil([&] { return fallbacks == 1; }));
  offerServer();
  notifyWhileBehind("shown");
  ASSERT_TRUE(env_.runUntil([&] { return server_->callsOf(kNotificationServer, "Notify").size() == 1; }));
  ASSERT_NO_FATAL_FAILURE(leave(*server_));
  notifyWhileBehind("server gone");
  ASSERT_TRUE(env_.runUntil([&] { return fallbacks == 2; }));
  Log::removeSink(sink);

  LocalNotificationCenter& center = LocalNotificationCenter::current();
  ASSERT_EQ(center.delivered().size(), 3u);
  for (const auto& delivered : center.delivered()) EXPECT_TRUE(delivered.shown);
  EXPECT_TRUE(center.open(2));
  EXPECT_EQ(events_, (std::vector<std::string>{ApplicationNotification::kWillEnterForeground, "receive server gone",
                                               ApplicationNotification::kDidBecomeActive}));
}

// The server restarts: what the old one showed is gone with it, and the new
// one, numbering its own notifications from the same start, opens none of
// ours with its ids; the next notification is shown by the new server, whose
// action opens it.
TEST_F(DesktopNotificationPresenterTest, AServerThatLeavesAndComesBackIsUsedAgainWithItsOwnIds) {
  offerServer();
  notifyWhileBehind("before");
  ASSERT_TRUE(env_.runUntil([&] { return server_->callsOf(kNotificationServer, "Notify").size() == 1; }));
  env_.runUntilIdle();
  ASSERT_NO_FATAL_FAILURE(leave(*server_));

  lastId_ = 40;
  offerServer();
  env_.runUntilIdle();
  // Another application's notification 41 on the new server.
  server_->emit(kNotificationsPath, kNotificationServer, "ActionInvoked", g_variant_new("(us)", 41u, "default"));
  notifyWhileBehind("after");
  ASSERT_TRUE(env_.runUntil([&] { return server_->callsOf(kNotificationServer, "Notify").size() == 1; }));
  env_.runUntilIdle();
  EXPECT_TRUE(events_.empty());
  server_->emit(kNotificationsPath, kNotificationServer, "ActionInvoked", g_variant_new("(us)", 41u, "default"));
  ASSERT_TRUE(env_.runUntil([&] { return !events_.empty(); }));
  EXPECT_EQ(events_, (std::vector<std::string>{ApplicationNotification::kWillEnterForeground, "receive after",
                                               ApplicationNotification::kDidBecomeActive}));
}

// A server started while another runs waits in the bus's queue and takes the
// name the moment the running one gives it up: the ids were the old server's,
// and the new one, numbering its own alike, opens none of ours with them.
TEST_F(DesktopNotificationPresenterTest, AServerHandingItsNameStraightToTheNextForgetsItsIds) {
  offerServer();
  notifyWhileBehind("before");
  ASSERT_TRUE(
      env_.runUntil([&] { return server_->callsOf(kNotificationServer, "Notify").size() == 1; }));
  env_.runUntilIdle();
  std::unique_ptr<testing::MockBusService> first = std::move(server_);
  lastId_ = 40;
  server_ = makeServer();
  ASSERT_TRUE(env_.runUntil([&] { return server_->isQueued(); }));

  ASSERT_NO_FATAL_FAILURE(leave(*first));
  waitUntilOwned(*server_);
  env_.runUntilIdle();
  // Another application's notification 41 on the new server.
  server_->emit(kNotificationsPath, kNotificationServer, "ActionInvoked",
                g_variant_new("(us)", 41u, "default"));
  notifyWhileBehind("after");
  ASSERT_TRUE(
      env_.runUntil([&] { return server_->callsOf(kNotificationServer, "Notify").size() == 1; }));
  env_.runUntilIdle();
  server_->emit(kNotificationsPath, kNotificationServer, "ActionInvoked",
                g_variant_new("(us)", 41u, "default"));
  ASSERT_TRUE(env_.runUntil([&] { return !events_.empty(); }));
  EXPECT_EQ(events_,
            (std::vector<std::string>{ApplicationNotification::kWillEnterForeground,
                                      "receive after", ApplicationNotification::kDidBecomeActive}));
  EXPECT_TRUE(LocalNotificationCenter::current().delivered()[0].shown);
}

TEST_F(DesktopNotificationPresenterTest, AServerAnsweringWithAnotherTypeCountsAsNone) {
  int fallbacks = 0;
  const int sink = Log::addSink([&](LogLevel, const std::string& line) {
    if (line.find("no desktop notification server") != std::string::npos) ++fallbacks;
  });
  server_ = std::make_unique<testing::MockBusService>(kNotificationServer);
  server_->on(kNotificationServer, "Notify",
              [](const DBusConnection::MethodCall& call) { call.reply(g_variant_new("(s)", "41")); });
  waitUntilOwned(*server_);
  notifyWhileBehind("odd server");
  ASSERT_TRUE(env_.runUntil([&] { return fallbacks == 1; }));
  Log::removeSink(sink);
  ASSERT_EQ(LocalNotificationCenter::current().delivered().size(), 1u);
  EXPECT_TRUE(LocalNotificationCenter::current().delivered()[0].shown);
}

}  // namespace
}  // namespace kit
