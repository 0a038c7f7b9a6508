#include "account/PXSignInCompletion.h"

#include <gtest/gtest.h>

#include <memory>

#include "account/testing/PXSignInScreenTest.h"
#include "core/PXNotification.h"

namespace {

class PXSignInCompletionTest : public PXSignInScreenTest {
 protected:
  PXSignInCompletionTest() {
    observation_ = kit::NotificationCenter::defaultCenter().addObserver(
        PXNotification::kUserIdChange, [this](const kit::Notification&) { ++posts_; });
  }
  static PXResult userResult(const std::string& json) {
    std::optional<PXUser> user = PXJSONModel::fromJSONString<PXUser>(json);
    return PXResult::ofRecord(std::make_shared<PXUser>(*user));
  }
  static void storeEarlierUser() {
    PXLiteStorage& store = PXLiteStorage::sharedInstance();
    store.setUser_id("L1");
    store.setToken("earlier-token");
    store.setUser_name("earlier");
    store.setUser_avatar("http://a/earlier.png");
    store.setGender(1);
    store.setIs_user_kicked(true);
  }

  int posts_ = 0;
  kit::ObserverToken observation_;
};

TEST_F(PXSignInCompletionTest, AnAnswerThatWouldNotSignTheUserInChangesNothing) {
  struct Case {
    const char* name;
    PXResult result;
  };
  const Case kCases[] = {
      {"data not a user", PXResult(kit::Value(kit::Value::Array{1, 2}))},
      {"no data", PXResult()},
      {"no token", userResult(R"({"uid":"L2","user_name":"b"})")},
      {"blank token", userResult(R"({"uid":"L2","token":" \n"})")},
      {"blank id", userResult(R"({"uid":"  ","token":"tk"})")},
      {"a token but no id", userResult(R"({"token":"tk","user_name":"b"})")},
      {"an empty uid and no user_id", userResult(R"({"uid":"","token":"tk"})")},
      {"a user_id that is no number", userResult(R"({"user_id":"abc","token":"tk"})")},
  };
  storeEarlierUser();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(PXSignInCompletion::complete(c.result));
    EXPECT_EQ(toast(), "  登陆失败  ");
    const PXLiteStorage& store = PXLiteStorage::sharedInstance();
    EXPECT_EQ(store.user_id(), "L1");
    EXPECT_EQ(store.token(), "earlier-token");
    EXPECT_EQ(store.user_name(), "earlier");
    EXPECT_TRUE(store.is_user_kicked());
    EXPECT_EQ(posts_, 0);
    EXPECT_EQ(PXFastLaunchService::sharedInstance().homeNavi(), nullptr);
  }
}

TEST_F(PXSignInCompletionTest, WritesWhatTheAnswerCarriesAndOpensHome) {
  storeEarlierUser();
  PXLiteStorage::sharedInstance().setGender(2);
  // No name, gender 0: the name is stored empty; the earlier person's gender
  // is not this person's.
  ASSERT_TRUE(PXSignInCompletion::complete(userResult(R"({"uid":"20001","token":"tk-2","gender":0})")));
  const PXLiteStorage& store = PXLiteStorage::sharedInstance();
  EXPECT_EQ(store.user_id(), "20001");
  EXPECT_EQ(store.token(), "tk-2");
  EXPECT_EQ(store.user_name(), "");
  EXPECT_EQ(store.phone(), "");
  EXPECT_EQ(store.gender(), 0);
  EXPECT_EQ(store.user_avatar(), "");
  EXPECT_FALSE(store.is_user_kicked());
  EXPECT_EQ(PXUser::getLoginStatus(), 2);
  EXPECT_EQ(posts_, 1);
  EXPECT_TRUE(homeIsRoot());

  // The registration road keeps the stored avatar.
  PXLiteStorage::sharedInstance().setUser_avatar("http://a/kept.png");
  ASSERT_TRUE(PXSignInCompletion::complete(
      userResult(R"({"uid":"20001","token":"tk-3","avatar":"http://a/new.png","gender":1})"),
      PXSignInCompletion::Avatar::kKeep));
  EXPECT_EQ(store.user_avatar(), "http://a/kept.png");
  EXPECT_EQ(store.gender(), 1);  // a gender the answer gives is written
  EXPECT_EQ(store.token(), "tk-3");
  EXPECT_EQ(posts_, 1);  // the same user

  // The same person again, the answer without a gender: the stored one stays.
  ASSERT_TRUE(PXSignInCompletion::complete(userResult(R"({"uid":"20001","token":"tk-4","gender":0})")));
  EXPECT_EQ(store.gender(), 1);
}

// An id the server gives only as "user_id" signs in, in full past 32 bits.
TEST_F(PXSignInCompletionTest, AnIdGivenAsUserIdSignsInWhole) {
  ASSERT_TRUE(PXSignInCompletion::complete(userResult(R"({"uid":"","user_id":99999999999,"token":"tk"})")));
  EXPECT_EQ(PXLiteStorage::sharedInstance().user_id(), "99999999999");
  EXPECT_EQ(PXUser::getLoginStatus(), 2);
}

TEST_F(PXSignInCompletionTest, AFirstSignInIsAChangeOfUser) {
  ASSERT_TRUE(PXSignInCompletion::complete(userResult(R"({"uid":"L5","token":"tk"})")));
  EXPECT_EQ(posts_, 1);
  EXPECT_EQ(PXUser::getLoginStatus(), 1);
}

}  // namespace
