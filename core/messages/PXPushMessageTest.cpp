#include "core/messages/PXPushMessage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/storage/PXLiteStorage.h"
#include "kit/base/Json.h"
#include "kit/testing/TestEnvironment.h"

namespace {

using ::testing::ElementsAre;

kit::Value json(std::string_view text) { return kit::Json::parse(text).value(); }

std::vector<std::string> keysOf(const kit::Value& dictionary) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : dictionary.asDictionary()) keys.push_back(key);
  return keys;
}

class PXPushMessageTest : public ::testing::Test {
 protected:
  void SetUp() override { PXLiteStorage::sharedInstance().setUser_id("L1001"); }
  int64_t now() { return kit::Time::now().wholeSecondsSince1970(); }

  kit::testing::TestEnvironment env_;
};

TEST_F(PXPushMessageTest, DecodesAMinimalPayload) {
  const PXPushMessage m = PXPushMessage::initWithAPN(json(R"({"type":2018,"sid":"A1","aps":{"alert":"x"}})"));
  EXPECT_EQ(m.msg_id, 0);
  EXPECT_EQ(m.msg_type, 2018);
  EXPECT_EQ(m.sid, "A1");
  EXPECT_EQ(m.token, "");
  EXPECT_EQ(m.content, "x");
  EXPECT_EQ(m.category, 0u);
  EXPECT_EQ(m.time, now());
  EXPECT_EQ(m.message_user_id, "L1001");

  const kit::Value row = m.toDictionary();
  EXPECT_THAT(keysOf(row), ElementsAre("msg_id", "msg_type", "move_id", "event_id", "lat", "lng", "time", "is_read",
                                       "is_feedback", "observer_user_id", "target_user_id", "content", "category",
                                       "sid", "status", "message_user_id"));
  EXPECT_EQ(row["category"], kit::Value(2));
}

TEST_F(PXPushMessageTest, DecodesEveryKeyOfAFullPayload) {
  const PXPushMessage m = PXPushMessage::initWithAPN(json(
      R"({"id":"77","type":1,"mid":812,"eid":"9","oid":5,"tid":6,"cate":4,"status":2,"token":"abc","uid":"L2",)"
      R"("time":1700000000,"aps":{"alert":"走了"}})"));
  EXPECT_EQ(m.msg_id, 77);
  EXPECT_EQ(m.msg_type, 1);
  EXPECT_EQ(m.move_id, 812);
  EXPECT_EQ(m.event_id, 9);
  EXPECT_EQ(m.observer_user_id, 5);
  EXPECT_EQ(m.target_user_id, 6);
  EXPECT_EQ(m.category, 4u);
  EXPECT_EQ(m.status, 2);
  EXPECT_EQ(m.token, "abc");
  EXPECT_EQ(m.message_user_id, "L2");
  EXPECT_EQ(m.time, 1700000000);
  EXPECT_EQ(m.content, "走了");
}

TEST_F(PXPushMessageTest, BadPayloadsDecodeToEmptyFields) {
  struct Case {
    const char* name;
    const char* payload;
  };
  const Case kCases[] = {
      {"not a dictionary", R"([1,2,3])"},
      {"a text", R"("hello")"},
      {"null", "null"},
      {"values of the wrong kind", R"({"id":{"a":1},"type":[2018],"sid":{"x":1},"aps":"alert","uid":null})"},
      {"alert of the wrong kind", R"({"aps":{"alert":{"body":"x"}}})"},
      {"time zero", R"({"time":0})"},
      {"time negative", R"({"time":-5})"},
      {"time not a number", R"({"time":"soon"})"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const PXPushMessage m = PXPushMessage::initWithAPN(json(c.payload));
    EXPECT_EQ(m.msg_id, 0);
    EXPECT_EQ(m.msg_type, 0);
    EXPECT_EQ(m.sid, "");
    EXPECT_EQ(m.content, "");
    EXPECT_EQ(m.time, now());
    EXPECT_EQ(m.message_user_id, "L1001");
  }
}

TEST_F(PXPushMessageTest, ReadsTheServersAlternativeKeys) {
  std::optional<PXPushMessage> m = PXJSONModel::fromValue<PXPushMessage>(json(R"({"target_id":"77"})"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->target_user_id, 77);
  EXPECT_EQ(m->message_user_id, "L1001");

  m = PXJSONModel::fromValue<PXPushMessage>(
      json(R"({"target_id":77,"target_user_id":5,"observer_id":8,"user_id":"L9","message_user_id":"L3"})"));
  EXPECT_EQ(m->target_user_id, 5);
  EXPECT_EQ(m->observer_user_id, 8);
  EXPECT_EQ(m->message_user_id, "L9");
}

TEST_F(PXPushMessageTest, AgeTextsAtTheirThresholds) {
  // Times near today's date, where single-precision seconds are 128 s apart:
  // the thresholds must still hold to the second.
  struct Case {
    int64_t age;
    const char* format;  // for strftime, or nullptr for a day count
    const char* days;
  };
  const Case kCases[] = {
      {10 * 86400 + 43200, nullptr, "10天前"},
      {604801, nullptr, "7天前"},
      {604800, "%m/%d %H:%M", nullptr},
      {86401, "%m/%d %H:%M", nullptr},
      {86400, "%H:%M", nullptr},
      {3601, "%H:%M", nullptr},
      {3600, "%H:%M:%S", nullptr},
      {-120, "%H:%M:%S", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.age);
    PXPushMessage m;
    m.time = now() - c.age;
    if (c.days) {
      EXPECT_EQ(m.time_hr(), c.days);
    } else {
      const time_t t = static_cast<time_t>(m.time);
      std::tm local{};
      localtime_r(&t, &local);
      char expected[32];
      std::strftime(expected, sizeof expected, c.format, &local);
      EXPECT_EQ(m.time_hr(), expected);
    }
  }
  // A pulled time far outside any calendar: no overflow, still a text.
  PXPushMessage ancient;
  ancient.time = INT64_MIN;
  EXPECT_EQ(ancient.time_hr(), std::to_string(INT64_MAX / 86400) + "天前");
  PXPushMessage future;
  future.time = INT64_MAX;
  EXPECT_EQ(future.time_hr(), "");
}

TEST_F(PXPushMessageTest, EmptyTextsGoIntoTheRowAsEmptyTexts) {
  PXLiteStorage::sharedInstance().setUser_id(std::nullopt);
  PXPushMessage m;
  const kit::Value row = m.toDictionary();
  EXPECT_EQ(row["content"], kit::Value(""));
  EXPECT_EQ(row["sid"], kit::Value(""));
  EXPECT_EQ(row["message_user_id"], kit::Value(""));
}

}  // namespace
