#include "core/model/PXUser.h"

#include <gtest/gtest.h>

#include "core/storage/PXLiteStorage.h"
#include "kit/testing/TestEnvironment.h"

namespace {

TEST(PXUserTest, ReadsTheReplyWithItsIdFallbackAndDefaults) {
  struct Case {
    const char* name;
    const char* reply;
    std::string userId;
  };
  const Case kCases[] = {
      {"uid wins", R"({"uid":"L1001","user_id":7})", "L1001"},
      {"empty uid, numeric user_id", R"({"uid":"","user_id":12345})", "12345"},
      {"user_id text that is more than digits", R"({"user_id":"42abc"})", "0"},
      {"negative user_id", R"({"user_id":-5})", "0"},
      {"fractional user_id", R"({"user_id":1.5})", "0"},
      {"user_id past 63 bits", R"({"user_id":99999999999999999999})", "0"},
      {"user_id text past 63 bits", R"({"user_id":"99999999999999999999"})", "0"},
      {"user_id text without a number", R"({"user_id":"abc"})", "0"},
      {"user_id beyond 32 bits is kept whole", R"({"user_id":99999999999})", "99999999999"},
      {"user_id text beyond 32 bits is kept whole", R"({"user_id":"4294967297"})", "4294967297"},
      {"blank uid is kept", R"({"uid":" ","user_id":5})", " "},
      {"neither key", R"({"user_name":"a"})", "0"},
      {"null uid", R"({"uid":null,"user_id":"8"})", "8"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::optional<PXUser> user = PXJSONModel::fromJSONString<PXUser>(c.reply);
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->user_id, c.userId);
  }

  // Whether the reply named anyone, or the "0" stands in for nobody.
  const std::pair<const char*, bool> kNamed[] = {
      {R"({"uid":"L1"})", true},       {R"({"uid":" "})", true},        {R"({"user_id":12345})", true},
      {R"({"user_id":"42abc"})", false}, {R"({"user_id":"abc"})", false}, {R"({"user_name":"a"})", false},
      {R"({"uid":"","user_id":null})", false}, {R"({"user_id":"42"})", true}, {R"({"user_id":-5})", false},
      {R"({"user_id":1.5})", false},         {R"({"user_id":"99999999999999999999"})", false},
  };
  for (const auto& [reply, named] : kNamed) {
    SCOPED_TRACE(reply);
    EXPECT_EQ(PXJSONModel::fromJSONString<PXUser>(reply)->namesUser(), named);
  }

  std::optional<PXUser> bare = PXJSONModel::fromJSONString<PXUser>(R"({"uid":"9"})");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->gender, 1);
  EXPECT_TRUE(bare->is_man());
  EXPECT_EQ(bare->avatar, "");
  EXPECT_EQ(bare->udid_id, "");
  EXPECT_FALSE(bare->token.has_value());

  std::optional<PXUser> full = PXJSONModel::fromJSONString<PXUser>(
      R"({"uid":"L1","user_name":"wangxm","user_phone":"13800138000","udid":"d1","udid_id":"d2",)"
      R"("avatar":"a.png","gender":"2","token":"tk"})");
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->token, "tk");
  EXPECT_EQ(full->gender, 2);
  EXPECT_FALSE(full->is_man());
  // Seven entries, the id under "user_id", never the token.
  EXPECT_EQ(full->toJSONString(),
            R"({"user_id":"L1","user_name":"wangxm","user_phone":"13800138000","udid":"d1","udid_id":"d2",)"
            R"("avatar":"a.png","gender":2})");
  EXPECT_EQ(bare->toJSONString(),
            R"({"user_id":"9","user_name":"","user_phone":"","udid":"","udid_id":"","avatar":"","gender":1})");
}

TEST(PXUserTest, ValidatorsNumbersAndShortNames) {
  kit::testing::TestEnvironment env;
  enum Check { kPhone, kCarNumber, kPersonId, kNumber, kShortName, kStoredShortName };
  struct Case {
    Check check;
    std::string input;
    std::string expected;
  };
  const auto answer = [](Check check, const std::string& input) -> std::string {
    switch (check) {
      case kPhone:
        return PXUser::isValidPhone(input) ? "YES" : "NO";
      case kCarNumber:
        return PXUser::isValidCarNumber(input) ? "YES" : "NO";
      case kPersonId:
        return PXUser::isValidPersonIDNumber(input) ? "YES" : "NO";
      case kNumber:
        return PXUser::formatNumber(static_cast<int32_t>(std::stoll(input)));
      case kShortName: {
        PXUser user;
        user.user_name = input;
        return user.short_user_name();
      }
      case kStoredShortName:
        PXLiteStorage::sharedInstance().setUser_name(input);
        return PXUser::shortUserName();
    }
    return "";
  };
  const Case kCases[] = {
      {kPhone, " 13800138000\n", "YES"},
      {kPhone, "15012345678", "YES"},
      {kPhone, "17012345678", "YES"},
      {kPhone, "18912345678", "YES"},
      {kPhone, "14712345678", "NO"},
      {kPhone, "16612345678", "NO"},
      {kPhone, "19912345678", "NO"},
      {kPhone, "1380013800", "NO"},
      {kPhone, "138001380001", "NO"},
      {kPhone, "1380013800a", "NO"},
      {kPhone, "138 0013 800", "NO"},
      {kPhone, "", "NO"},
      {kCarNumber, "A12345", "YES"},
      {kCarNumber, "B1234", "YES"},
      {kCarNumber, " AB123 ", "YES"},
      {kCarNumber, "a12345", "NO"},
      {kCarNumber, "A123456", "NO"},
      {kCarNumber, "A123", "NO"},
      {kCarNumber, "A1234学", "YES"},
      {kCarNumber, " B123挂 ", "YES"},
      {kCarNumber, "A12345学", "NO"},
      {kCarNumber, "学", "NO"},
      {kCarNumber, "A1学234", "NO"},
      {kCarNumber, "京A12345", "NO"},
      {kPersonId, "11010519491231002x", "YES"},
      {kPersonId, "11010519491231002X", "YES"},
      {kPersonId, " 440304199001010011 ", "YES"},
      {kPersonId, "320102198001011238", "YES"},
      {kPersonId, "320102198001011237", "NO"},
      {kPersonId, "440304199001010012", "NO"},
      {kPersonId, "X40304199001010011", "NO"},
      {kPersonId, "4403041990010X0011", "NO"},
      {kPersonId, "110105491231002", "NO"},
      {kPersonId, "", "NO"},
      {kNumber, "0", "0"},
      {kNumber, "999", "999"},
      {kNumber, "1000", "1,000"},
      {kNumber, "1234567", "1,234,567"},
      {kNumber, "-1234", "-1,234"},
      {kNumber, "-999", "-999"},
      {kNumber, "2147483647", "2,147,483,647"},
      {kNumber, "-2147483648", "-2,147,483,648"},
      {kShortName, "ab", "AB"},
      {kShortName, "wangxm", "WAN"},
      {kShortName, "张三丰李四", "张三丰"},
      {kShortName, "ßab", "SSAB"},  // cut, then upper-cased
      {kShortName, "a😀b", "A😀"},    // a character outside the basic plane is never cut in half
      {kShortName, "", ""},
      {kStoredShortName, "ab", "AB"},
      {kStoredShortName, "ßab", "SSA"},  // upper-cased, then cut
      {kStoredShortName, "张三丰李四", "张三丰"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "check " << c.check << " of \"" << c.input << "\"");
    EXPECT_EQ(answer(c.check, c.input), c.expected);
  }
}

TEST(PXUserTest, LoginStatusAndGenderFollowTheSettings) {
  kit::testing::TestEnvironment env;
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  struct Case {
    const char* name;
    PXLiteStorage::Text userId;
    PXLiteStorage::Text token;
    int status;
  };
  const Case kCases[] = {
      {"signed out", std::nullopt, std::nullopt, 3},
      {"no token", "L1", std::nullopt, 3},
      {"blank token", "L1", " \n", 3},
      {"blank user id", " ", "tok", 3},
      {"user id beginning with L", "L1001", "tok", 1},
      {"lower-case l", "l1001", "tok", 2},
      {"other user id", "1001", "tok", 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    store.setUser_id(c.userId);
    store.setToken(c.token);
    EXPECT_EQ(PXUser::getLoginStatus(), c.status);
  }

  EXPECT_EQ(PXUser::shortUserName(), "");
  store.setGender(2);
  EXPECT_FALSE(PXUser::isMan());
  store.setGender(1);
  EXPECT_TRUE(PXUser::isMan());
}

}  // namespace
