#include "core/push/PXServiceXG.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PXBuildConstants.h"
#include "core/PXNotification.h"
#include "core/db/PXDBManager.h"
#include "core/system/PXSystemService.h"
#include "kit/base/UserDefaults.h"
#include "kit/services/testing/FakePushService.h"
#include "testsupport/PXRequestTest.h"

namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PXServiceXGTest : public PXRequestTest {
 protected:
  PXServiceXGTest() { server().reply("v2/common/pinit", PXFakeAppServer::Reply::envelope(0)); }

  PXServiceXG& service() { return PXServiceXG::sharedInstance(); }
  PXLiteStorage& store() { return PXLiteStorage::sharedInstance(); }
  std::string udid() { return store().udid().value_or(""); }
  void activate() { kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kDidBecomeActive); }
  void resign() { kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kWillResignActive); }
  // The device ids the server was told, in order, after waiting for `n` of them.
  std::vector<std::string> pinits(size_t n) {
    EXPECT_TRUE(env().runUntil([&] { return server().requestCount("v2/common/pinit") >= n; }));
    std::vector<std::string> ids;
    for (const auto& r : server().requestsTo("v2/common/pinit")) ids.push_back(r.queryParams.at(0).second);
    return ids;
  }

  kit::testing::FakePushService& push_ = kit::testing::FakePushService::install();
};

TEST_F(PXServiceXGTest, FirstLaunchUsesAFallbackIdUntilATokenArrives) {
  service().setupXGPush(kit::Value());
  EXPECT_EQ(push_.accessId(), kPXPushAccessId);
  EXPECT_EQ(push_.accessKey(), kPXPushAccessKey);
  const std::string fallback = udid();
  ASSERT_EQ(fallback.size(), 5u + 36u);
  EXPECT_TRUE(fallback.starts_with("#IOS#"));
  EXPECT_EQ(fallback.find_first_not_of("0123456789ABCDEF-", 5), std::string::npos) << fallback;
  EXPECT_EQ(fallback[13], '-');
  EXPECT_THAT(pinits(1), ElementsAre(fallback));

  // Every activation tries to register, a tenth of a second later.
  activate();
  env().runUntilIdle();
  EXPECT_EQ(push_.registrationRequests(), 0);
  env().fastForwardBy(100ms);
  EXPECT_EQ(push_.registrationRequests(), 1);
  push_.deliverFailure();
  EXPECT_EQ(udid(), fallback);  // a fallback id stays
  EXPECT_THAT(pinits(2), ElementsAre(fallback, fallback));
  activate();
  env().fastForwardBy(100ms);
  EXPECT_EQ(push_.registrationRequests(), 2);

  push_.deliverToken({0xAB, 0x01, 0x7F});
  EXPECT_EQ(udid(), "id-ab017f");
  EXPECT_EQ(kit::UserDefaults::standard().stringForKey(PXServiceXG::kDeviceTokenKey), "ab017f");
  EXPECT_THAT(pinits(3), ElementsAre(fallback, fallback, "id-ab017f"));

  // With the push service's id, activations no longer register.
  activate();
  env().fastForwardBy(1s);
  EXPECT_EQ(push_.registrationRequests(), 2);
}

TEST_F(PXServiceXGTest, TokensOfARegisteredPhone) {
  push_.setRegistered(true);
  service().setupXGPush(kit::Value());
  EXPECT_EQ(store().udid(), std::nullopt);  // nothing yet: registration answers come later
  push_.reregister();
  EXPECT_EQ(push_.registrationRequests(), 1);

  push_.deliverToken({0x01});
  pinits(1);
  // The same token again is not registered again, but the server hears of the id.
  push_.deliverToken({0x01});
  EXPECT_EQ(push_.registeredTokens().size(), 1u);
  pinits(2);
  // A new token is.
  push_.deliverToken({0x02});
  EXPECT_EQ(push_.registeredTokens().size(), 2u);
  pinits(3);
  EXPECT_EQ(udid(), "id-02");
  EXPECT_EQ(kit::UserDefaults::standard().stringForKey(PXServiceXG::kDeviceTokenKey), "02");
  // A failure keeps the push service's id.
  push_.deliverFailure();
  EXPECT_EQ(udid(), "id-02");
  EXPECT_THAT(pinits(4), ElementsAre("id-01", "id-01", "id-02", "id-02"));
}

TEST_F(PXServiceXGTest, RemindsTenSecondsAfterActivationWhenNotificationsAreOff) {
  service().setupXGPush(kit::Value());
  // Leaving before the ten seconds prevents it.
  activate();
  env().fastForwardBy(9s);
  resign();
  env().fastForwardBy(10s);
  EXPECT_THAT(modalAlerts(), IsEmpty());

  activate();
  env().fastForwardBy(10s);
  ASSERT_EQ(modalAlerts().size(), 1u);
  EXPECT_EQ(modalAlerts()[0].title, "温馨提示");
  EXPECT_EQ(modalAlerts()[0].message,
            "您现在无法收到通知消息，将无法正常使用Tollan各项服务。请到系统”设置”-“通知”-“Tollan”开启。");
  EXPECT_THAT(modalAlerts()[0].buttons, ElementsAre("设置", "关闭"));
  pressModalAlertButton(0, 1);
  EXPECT_EQ(push_.settingsOpened(), 0);
  pressModalAlertButton(0, 0);
  EXPECT_EQ(push_.settingsOpened(), 1);

  // The back-off: not again the same day, again after a day.
  resign();
  activate();
  env().fastForwardBy(10s);
  EXPECT_EQ(modalAlerts().size(), 1u);
  resign();
  env().clock().jumpBy(25h);
  activate();
  env().fastForwardBy(10s);
  EXPECT_EQ(modalAlerts().size(), 2u);

  // Switched on: no reminder, and the badge and local notifications are cleared.
  resign();
  env().clock().jumpBy(25h);
  push_.setRegistered(true);
  activate();
  env().fastForwardBy(10s);
  EXPECT_EQ(modalAlerts().size(), 2u);
  EXPECT_EQ(push_.badgeNumber(), 0);
  EXPECT_GE(push_.localNotificationCancels(), 1);
}

TEST(PXServiceXGOldSystemTest, TheReminderOnlyClosesBeforeSystemVersion8) {
  kit::testing::TestEnvironment env;
  PXDeviceInfo device;
  device.systemVersion = "7.1";
  PXSystemService::install(device);
  kit::testing::FakePushService& push = kit::testing::FakePushService::install();
  auto presenter = std::make_unique<PXRecordingModalAlertPresenter>();
  auto alerts = presenter->alerts;
  PXModalAlert::installPresenter(std::move(presenter));
  PXServiceXG::sharedInstance().alertIfNotificationDisable();
  ASSERT_EQ(alerts->size(), 1u);
  EXPECT_THAT(alerts->at(0).buttons, ElementsAre("关闭"));
  alerts->at(0).onButton(0);
  EXPECT_EQ(push.settingsOpened(), 0);
  // Registration asks the same way on every system.
  PXServiceXG::sharedInstance().registerNotification();
  EXPECT_EQ(push.registrationRequests(), 1);
}

class PXServiceXGPayloadTest : public PXServiceXGTest {
 protected:
  PXServiceXGPayloadTest() {
    PXDBManager::sharedInstance().setupDatabase();
    store().setUser_id("L1001");
    server().reply("common/ack", PXFakeAppServer::Reply::envelope(0));
  }
  std::string row(int64_t msgId) {
    return PXDBManager::sharedInstance()
        .queryText("select is_read from app_messages where msg_id=?", {msgId})
        .value_or("absent");
  }
  static kit::Value payload(int64_t id) { return kit::Value{{"id", id}, {"type", 2018}}; }
};

TEST_F(PXServiceXGPayloadTest, PayloadsReachTheMessageHandlerATenthOfASecondLater) {
  service().setupXGPush(kit::Value{{"UIApplicationLaunchOptionsRemoteNotificationKey", payload(1)}});
  env().runUntilIdle();
  EXPECT_EQ(row(1), "absent");
  env().fastForwardBy(100ms);
  EXPECT_EQ(row(1), "1");  // the launch was a tap on the notification

  // Arriving while active: the user has not opened it.
  activate();
  push_.deliverPayload(payload(2));
  EXPECT_EQ(push_.badgeNumber(), 0);
  EXPECT_EQ(push_.receivedPayloads().size(), 1u);
  env().fastForwardBy(100ms);
  EXPECT_EQ(row(2), "0");

  // Arriving in the background: opened from the notification centre.
  resign();
  push_.deliverPayload(payload(3));
  service().didReceiveLocalNotification(nullptr);
  env().fastForwardBy(100ms);
  EXPECT_EQ(row(3), "1");
  EXPECT_EQ(push_.receivedPayloads().size(), 2u);
}

// A payload that names nobody is the person's signed in when it arrived
// (at launch, or later), even when another has signed in by its hand-over.
TEST_F(PXServiceXGPayloadTest, APayloadNamingNobodyStaysWithThePersonItArrivedFor) {
  service().setupXGPush(kit::Value{{"UIApplicationLaunchOptionsRemoteNotificationKey", payload(11)}});
  resign();
  push_.deliverPayload(payload(12));
  store().endSignIn();
  store().setToken("session-B");
  store().setUser_id("L2002");
  env().fastForwardBy(100ms);
  for (int64_t id : {11, 12}) {
    EXPECT_EQ(PXDBManager::sharedInstance().queryText("select message_user_id from app_messages where msg_id=?", {id}),
              "L1001")
        << id;
  }
}

// A payload naming nobody that arrives while nobody is signed in is nobody's:
// stored, but neither acknowledged (it would go with no identity) nor
// prompted (over the sign-in page); the person who signs in next does not
// get it either. One for the person signed in is both.
TEST_F(PXServiceXGPayloadTest, APayloadNamingNobodyWhileNobodyIsSignedInIsNeitherAcknowledgedNorPrompted) {
  service().setupXGPush(kit::Value());
  activate();
  store().endSignIn();
  const kit::Value identityResult{{"id", 31}, {"type", 2015}, {"aps", kit::Value{{"alert", "核验结果"}}}};
  push_.deliverPayload(identityResult);
  env().fastForwardBy(100ms);
  EXPECT_EQ(PXDBManager::sharedInstance().queryText("select message_user_id from app_messages where msg_id=?", {31}),
            "");
  EXPECT_THAT(modalAlerts(), IsEmpty());

  store().setToken("session-B");
  store().setUser_id("L2002");
  kit::Value forB = identityResult;
  forB.set("id", 32);
  push_.deliverPayload(forB);
  env().fastForwardBy(100ms);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("common/ack") >= 1; }));
  ASSERT_TRUE(env().waitForReplies());
  std::vector<std::string> acked;
  for (const auto& r : server().requestsTo("common/ack")) acked.push_back(r.formValue("msg_ids") + " " + r.header("uid"));
  EXPECT_THAT(acked, ElementsAre("32 L2002"));
  EXPECT_EQ(modalAlerts().size(), 1u);
}

TEST_F(PXServiceXGPayloadTest, PayloadsWaitingForTheirHandOverAreHandledWhenTheApplicationEnds) {
  service().setupXGPush(kit::Value());
  activate();
  int announced = 0;
  kit::ObserverToken observer = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kNewMessage, [&](const kit::Notification&) { ++announced; });
  push_.deliverPayload(payload(4));
  push_.deliverPayload(payload(5));
  kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kWillTerminate);
  EXPECT_EQ(announced, 2);
  EXPECT_EQ(row(4), "0");
  EXPECT_EQ(row(5), "0");
  env().fastForwardBy(1s);
  EXPECT_EQ(announced, 2);  // not handled a second time
}

}  // namespace
