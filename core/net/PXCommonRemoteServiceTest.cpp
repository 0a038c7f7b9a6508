#include "core/net/PXCommonRemoteService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PXNotification.h"
#include "core/move/PXMoveContext.h"
#include "kit/base/Json.h"
#include "testsupport/PXRequestTest.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PXCommonRemoteServiceTest : public PXRequestTest {
 protected:
  PXCommonRemoteServiceTest() {
    store().setUser_id("L1");
    store().setToken("t-L1");
    for (const char* name :
         {PXNotification::kUpgradeNotification, PXNotification::kNewMessage, PXNotification::kGetLatestMoveId}) {
      observers_.push_back(kit::NotificationCenter::defaultCenter().addObserver(name, [this](const kit::Notification& n) {
        posted_.push_back(n.name + " " + kit::Json::write(n.userInfo));
      }));
    }
  }

  PXCommonRemoteService& service() { return PXCommonRemoteService::sharedInstance(); }
  PXLiteStorage& store() { return PXLiteStorage::sharedInstance(); }

  // Activates with the answer `data` and waits for its notifications, which
  // every successful activation ends with.
  void activate(kit::Value data) {
    server().reply("common/active", PXFakeAppServer::Reply::envelope(0, "", std::move(data)));
    posted_.clear();
    const size_t before = server().requestCount("common/active");
    kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kDidBecomeActive);
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount("common/active") > before; }));
    ASSERT_TRUE(env().runUntil([&] {
      return !posted_.empty() && posted_.back().starts_with(PXNotification::kGetLatestMoveId);
    }));
  }

  std::vector<std::string> posted_;
  std::vector<kit::ObserverToken> observers_;
};

TEST_F(PXCommonRemoteServiceTest, VersionNumbers) {
  struct Case {
    std::optional<std::string> text;
    int expected;
  };
  const Case kCases[] = {{"2.1.4", 20104}, {"2.2.0", 20200}, {"2", 20000},    {"2.1", 20100},
                         {"2.1.4.9", 20104}, {std::nullopt, 0}, {"", 0},        {"x.y", 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text.value_or("nil"));
    EXPECT_EQ(PXCommonRemoteService::longVersion(c.text), c.expected);
  }
}

TEST_F(PXCommonRemoteServiceTest, DeviceRegistrationSendsTheDeviceId) {
  store().setUdid("#IOS#0A2B");
  service().initRequest();
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("v2/common/pinit") == 1; }));
  const PXFakeAppServer::Request request = server().lastRequest("v2/common/pinit");
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.queryParams, (std::vector<std::pair<std::string, std::string>>{{"udid", "#IOS#0A2B"}}));
}

TEST_F(PXCommonRemoteServiceTest, UpgradeNotices) {
  service();  // observes the activations from now on
  const kit::Value normal{{"latest", "2.2.0"}, {"force_upgrade", false}, {"url", "u"}};
  const kit::Value forced{{"latest", "2.2.0"}, {"force_upgrade", true}};
  struct Case {
    const char* name;
    kit::Value version;
    std::optional<std::string> ignored;
    const char* expected;  // nullptr: no notice
  };
  const Case kCases[] = {
      {"newer", normal, std::nullopt,
       R"(UPGRADE_NOTIFICATION {"version":{"latest":"2.2.0","force_upgrade":false,"url":"u"},"force_upgrade":false})"},
      {"newer but ignored", normal, "2.2.0", nullptr},
      {"forced even though ignored", forced, "2.2.0",
       R"(UPGRADE_NOTIFICATION {"version":{"latest":"2.2.0","force_upgrade":true},"force_upgrade":true})"},
      {"the same version", kit::Value{{"latest", "2.1.4"}, {"force_upgrade", true}}, std::nullopt, nullptr},
      {"no version", kit::Value("2.2.0"), std::nullopt, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    store().setIgnore_upgrade_version(c.ignored);
    activate(kit::Value{{"version", c.version}, {"latest_move_id", 0}});
    if (c.expected) {
      EXPECT_THAT(posted_, ElementsAre(c.expected, R"(GET_LATEST_MOVE_ID {"latest_move_id":0})"));
    } else {
      EXPECT_THAT(posted_, ElementsAre(R"(GET_LATEST_MOVE_ID {"latest_move_id":0})"));
    }
  }
}

TEST_F(PXCommonRemoteServiceTest, MessageCountAndStoredSettings) {
  service();
  store().setSignal("old");
  store().setAlarm_sms_number("110");
  store().setAlarm_sms_text("old text");
  store().setAlarm_sms_text2("old text 2");
  activate(kit::Value{{"message_count", 3},
                      {"signal", "SIG"},
                      {"sms_alarm_number", "12110"},
                      {"sms_alarm_text", ""},
                      {"sms_alarm_text2", " \u3000\n"},
                      {"latest_move_id", 9}});
  EXPECT_THAT(posted_, ElementsAre(R"(NEW_MESSAGE {"message_count":3})", R"(GET_LATEST_MOVE_ID {"latest_move_id":9})"));
  EXPECT_EQ(store().signal(), "SIG");
  EXPECT_EQ(store().alarm_sms_number(), "12110");
  EXPECT_EQ(store().alarm_sms_text(), "old text");  // empty and blank answers keep what is stored
  EXPECT_EQ(store().alarm_sms_text2(), "old text 2");

  // No count, no signal: no notice, and the signal is cleared.
  activate(kit::Value{{"message_count", 0}, {"latest_move_id", 9}});
  EXPECT_THAT(posted_, ElementsAre(R"(GET_LATEST_MOVE_ID {"latest_move_id":9})"));
  EXPECT_EQ(store().signal(), std::nullopt);
}

TEST_F(PXCommonRemoteServiceTest, StoredTextsAreTrimmed) {
  service();
  activate(kit::Value{{"signal", " SIG\n"},
                      {"sms_alarm_number", " 12110\t"},
                      {"sms_alarm_text", "\n求助 "},
                      {"sms_alarm_text2", "\u3000第二条\r\n"},
                      {"latest_move_id", 0}});
  EXPECT_EQ(store().signal(), "SIG");
  EXPECT_EQ(store().alarm_sms_number(), "12110");
  EXPECT_EQ(store().alarm_sms_text(), "求助");
  EXPECT_EQ(store().alarm_sms_text2(), "第二条");
}

TEST_F(PXCommonRemoteServiceTest, AnAnswerWithoutTheRunningTripLeavesTheTripAlone) {
  PXMoveContext& trip = PXMoveContext::sharedInstance();
  trip.setMove_id(57);
  service();
  activate(kit::Value{{"signal", "s"}});
  EXPECT_THAT(posted_, ElementsAre(R"(GET_LATEST_MOVE_ID {"move_id_when_asked":57})"));
  EXPECT_EQ(trip.move_id(), 57);

  // The server's 0 does end it.
  activate(kit::Value{{"latest_move_id", 0}});
  EXPECT_EQ(trip.move_id(), 0);
}

// The answer names the trip the phone ran when the activation left, not the
// one it runs when the answer comes: a trip started meanwhile is not the one
// the server's "none" speaks of, and stays.
TEST_F(PXCommonRemoteServiceTest, AnAnswerToAnActivationAskedBeforeATripStartedLeavesThatTripRunning) {
  PXMoveContext& trip = PXMoveContext::sharedInstance();
  service();
  server().reply("common/active", PXFakeAppServer::Reply::envelope(0, "", kit::Value{{"latest_move_id", 0}}));
  server().stall("common/active");
  kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kDidBecomeActive);
  ASSERT_TRUE(env().runUntil([&] { return server().heldRequests() == 1; }));
  trip.setMove_id(9001);
  server().release("common/active");
  ASSERT_TRUE(env().runUntil([&] { return !posted_.empty(); }));
  EXPECT_THAT(posted_, ElementsAre(R"(GET_LATEST_MOVE_ID {"latest_move_id":0})"));
  EXPECT_EQ(trip.move_id(), 9001);
}

TEST_F(PXCommonRemoteServiceTest, AFailedActivationChangesNothing) {
  service();
  store().setSignal("kept");
  server().reply("common/active", PXFakeAppServer::Reply::envelope(500, "busy", kit::Value{{"signal", "new"}}));
  kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kDidBecomeActive);
  ASSERT_TRUE(env().runUntil([&] { return service().activeRequestForTesting()->isFinished(); }));
  env().runUntilIdle();
  EXPECT_THAT(posted_, IsEmpty());
  EXPECT_EQ(store().signal(), "kept");
}

// An activation asked for one person that answers after another signed in
// gives the new person none of the first one's secret code, waiting messages
// or latest trip; what the whole installation is told still applies.
TEST_F(PXCommonRemoteServiceTest, AnActivationAnsweredAfterAChangeOfPersonGivesThemNothingOfTheAsker) {
  server().reply("common/active",
                 PXFakeAppServer::Reply::envelope(0, "", kit::Value{{"signal", "AAA111"},
                                                                    {"message_count", 2},
                                                                    {"latest_move_id", 57},
                                                                    {"sms_alarm_number", "12110"}}));
  server().stall("common/active");
  service().activeRequest();
  ASSERT_TRUE(env().runUntil([&] { return server().heldRequests() == 1; }));
  store().endSignIn();
  store().setToken("t-L2");
  store().setUser_id("L2");
  server().release("common/active");
  ASSERT_TRUE(env().runUntil([&] { return service().activeRequestForTesting()->isFinished(); }));
  env().runUntilIdle();
  EXPECT_THAT(posted_, IsEmpty());
  EXPECT_EQ(store().signal(), std::nullopt);
  EXPECT_EQ(store().alarm_sms_number(), "12110");
}

TEST_F(PXCommonRemoteServiceTest, OnlyTheLastOfTwoQuickActivationsIsHandled) {
  server().reply("common/active", PXFakeAppServer::Reply::envelope(0, "", kit::Value{{"latest_move_id", 0}}));
  server().stall("common/active");
  service().activeRequest();
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("common/active") == 1; }));
  service().activeRequest();
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("common/active") == 2; }));
  server().release("common/active");
  ASSERT_TRUE(env().runUntil([&] { return !posted_.empty(); }));
  // Another round trip on the same server: the cancelled answer had its chance.
  service().initRequest();
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("v2/common/pinit") == 1; }));
  env().runUntilIdle();
  EXPECT_THAT(posted_, ElementsAre(R"(GET_LATEST_MOVE_ID {"latest_move_id":0})"));
}

}  // namespace
