#include "kit/services/LocalNotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/base/AppContext.h"
#include "kit/services/testing/FakePushService.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

using namespace std::chrono_literals;

class LocalNotificationCenterTest : public ::testing::Test {
 protected:
  LocalNotificationCenterTest() {
    center().onReceive = [this](const LocalNotification& n) { received.push_back(n.alertBody); };
  }
  LocalNotificationCenter& center() { return LocalNotificationCenter::current(); }
  static LocalNotification named(std::string body) {
    LocalNotification n;
    n.alertBody = std::move(body);
    n.applicationIconBadgeNumber = 1;
    return n;
  }
  static void post(const char* name) { NotificationCenter::defaultCenter().post(name); }

  testing::TestEnvironment env;
  testing::FakePushService& push = testing::FakePushService::install();
  std::vector<std::string> received;
};

TEST_F(LocalNotificationCenterTest, ActiveAppReceivesAtOnceAndBackgroundOnlyWhenOpened) {
  center().presentLocalNotificationNow(named("a"));
  EXPECT_EQ(received, std::vector<std::string>{"a"});

  post(ApplicationNotification::kWillResignActive);
  post(ApplicationNotification::kDidEnterBackground);
  int becameActive = 0;
  ObserverToken token = NotificationCenter::defaultCenter().addObserver(
      ApplicationNotification::kDidBecomeActive, [&](const Notification&) {
        ++becameActive;
        EXPECT_EQ(received.size(), 2u);  // received before becoming active
      });
  center().presentLocalNotificationNow(named("b"));
  EXPECT_EQ(received.size(), 1u);
  ASSERT_EQ(center().delivered().size(), 2u);
  EXPECT_TRUE(center().delivered()[1].shown);
  EXPECT_EQ(push.badgeNumber(), 1);

  EXPECT_FALSE(center().open(0));  // received while active: nothing to open
  EXPECT_TRUE(center().open(1));
  EXPECT_EQ(becameActive, 1);
  EXPECT_EQ(received, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(center().open(1));  // once
}

TEST_F(LocalNotificationCenterTest, ScheduledOnTheRunLoopAndCancelledAll) {
  center().scheduleLocalNotification(named("later"), 10s);
  center().scheduleLocalNotification(named("dropped"), 20s);
  env.fastForwardBy(10s);
  EXPECT_EQ(received, std::vector<std::string>{"later"});

  center().cancelAllLocalNotifications();
  env.fastForwardBy(60s);
  EXPECT_EQ(received.size(), 1u);

  post(ApplicationNotification::kDidEnterBackground);
  center().presentLocalNotificationNow(named("shown"));
  center().cancelAllLocalNotifications();
  EXPECT_FALSE(center().open(center().delivered().size() - 1));
}

}  // namespace
}  // namespace kit
