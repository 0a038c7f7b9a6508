#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/db/PXDBManager.h"
#include "core/messages/PXMessageHandler.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/Files.h"
#include "kit/testing/TestEnvironment.h"

namespace {

using ::testing::ElementsAre;

class PXMessageStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PXDBManager::sharedInstance().setupDatabase();
    PXDBManager::configInstance().setupDatabase();
    storage().setUser_id("L1001");
  }

  PXLiteStorage& storage() { return PXLiteStorage::sharedInstance(); }
  PXMessageHandler& handler() { return PXMessageHandler::sharedInstance(); }
  int64_t rows() { return PXDBManager::sharedInstance().count("select count(1) from app_messages"); }

  PXPushMessage message(int64_t msgId, int category = 2, const std::string& user = "L1001") {
    PXPushMessage m;
    m.msg_id = msgId;
    m.category = static_cast<uint32_t>(category);
    m.message_user_id = user;
    m.content = "m" + std::to_string(msgId);
    return m;
  }
  std::vector<int64_t> ids(const std::optional<std::vector<PXPushMessage>>& messages) {
    std::vector<int64_t> result;
    for (const PXPushMessage& m : messages.value()) result.push_back(m.msg_id);
    return result;
  }

  kit::testing::TestEnvironment env_;
};

TEST_F(PXMessageStoreTest, AMessageSavedTwiceIsStoredOnce) {
  PXPushMessage pulled = message(41);
  handler().saveMessage(pulled);
  pulled.is_feedback = 1;
  handler().saveMessage(pulled);  // presented after the pull
  EXPECT_EQ(rows(), 1);
  handler().updateMessageRead(pulled);
  EXPECT_EQ(handler().queryUnreadMessageCount(), 0);

  // Local reminders have no id and may repeat.
  handler().saveMessage(message(0));
  handler().saveMessage(message(0));
  EXPECT_EQ(rows(), 3);
}

// The server may give two people the same message id: each keeps their own
// row, and reading, acknowledging or deleting one leaves the other's alone.
TEST_F(PXMessageStoreTest, AMessageIdIsEachPersonsOwn) {
  const PXPushMessage mine = message(7, 2, "L1001");
  const PXPushMessage theirs = message(7, 2, "L2002");
  EXPECT_GT(handler().saveMessage(mine), 0);
  EXPECT_GT(handler().saveMessage(theirs), 0);
  EXPECT_EQ(handler().saveMessage(theirs), 0);
  EXPECT_EQ(rows(), 2);

  handler().updateMessageRead(mine);
  handler().batchUpdateAck("7", "L1001");
  EXPECT_EQ(handler().queryUnreadMessageCount(), 0);
  EXPECT_TRUE(handler().queryUnacknowledgedMessageIds().empty());
  storage().setUser_id("L2002");
  EXPECT_EQ(handler().queryUnreadMessageCount(), 1);
  EXPECT_THAT(handler().queryUnacknowledgedMessageIds(), ElementsAre(7));

  handler().deleteMessage(&mine);
  EXPECT_EQ(rows(), 1);
  EXPECT_THAT(ids(handler().queryOlderMessagesFromDB(100, 2)), ElementsAre(7));
}

TEST_F(PXMessageStoreTest, CountsAndListsBelongToTheSignedInUser) {
  handler().saveMessage(message(1, 3));
  handler().saveMessage(message(2, 3));
  handler().saveMessage(message(3, 4));
  handler().saveMessage(message(4, 3, "L2002"));
  EXPECT_EQ(handler().queryUnreadMessageCount(), 3);
  EXPECT_EQ(handler().queryUnreadCategoryMessageCount(3), 2);

  handler().updateMessageCategoryReaded(3);
  EXPECT_EQ(handler().queryUnreadMessageCount(), 1);
  handler().clearMessageCategory(3);
  EXPECT_EQ(rows(), 2);  // 3 of this user and 4 of the other account

  storage().setUser_id("L2002");
  EXPECT_EQ(handler().queryUnreadCategoryMessageCount(3), 1);
  // By id alone, whoever owns the message.
  const PXPushMessage other = message(3, 4);
  handler().deleteMessage(&other);
  handler().deleteMessage(nullptr);
  EXPECT_EQ(rows(), 1);
}

TEST_F(PXMessageStoreTest, WithNoUserSignedInNothingIsListedOrCounted) {
  PXPushMessage anonymous = message(1);
  anonymous.message_user_id = "";
  handler().saveMessage(anonymous);
  handler().saveMessage(message(2, 2, "(null)"));
  storage().setUser_id(std::nullopt);
  EXPECT_EQ(handler().queryUnreadMessageCount(), 0);
  EXPECT_TRUE(handler().queryMessageCategoryFromDB()->empty());
  EXPECT_TRUE(handler().queryOlderMessagesFromDB(2147483647, 2)->empty());
  handler().clearMessageCategory(2);
  EXPECT_EQ(rows(), 2);
}

TEST_F(PXMessageStoreTest, OutsideTextNeverBecomesSQL) {
  const std::string hostile = "x' or '1'='1";
  handler().saveMessage(message(1, 2, hostile));
  handler().saveMessage(message(2));
  storage().setUser_id(hostile);
  EXPECT_EQ(handler().queryUnreadMessageCount(), 1);
  handler().clearMessageCategory(2);
  EXPECT_EQ(rows(), 1);

  PXIdentityVerifyItem item;
  item.sid = "s'; drop table app_identity_result; --";
  item.name = "张三";
  item.id_number = "320102199001011234";
  item.status = 1;
  handler().saveIdentityVerifyRecord(item, hostile);
  std::optional<PXIdentityVerifyItem> found = handler().queryVerifyRecordWithSid(item.sid);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "张三");
  EXPECT_EQ(found->status, 1);
  EXPECT_FALSE(handler().queryVerifyRecordWithSid("other"));
  EXPECT_FALSE(handler().queryVerifyRecordWithSid(" "));
}

// A check's record is the applicant's: read back only while they are signed
// in, kept over other people's sign-ins, and a record naming nobody is not kept.
TEST_F(PXMessageStoreTest, AnIdentityCheckRecordIsReadOnlyForThePersonWhoApplied) {
  PXIdentityVerifyItem item;
  item.sid = "S-A";
  item.name = "韩梅";
  item.id_number = "440**************4";
  item.status = 1;
  handler().saveIdentityVerifyRecord(item, "L1001");
  item.name = "无主";
  handler().saveIdentityVerifyRecord(item, "");
  struct Case {
    std::optional<std::string> signedIn;
    bool found;
  };
  const Case cases[] = {{"L1001", true}, {"L2002", false}, {std::nullopt, false}, {"L1001", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signedIn.value_or("nobody"));
    storage().setUser_id(c.signedIn);
    std::optional<PXIdentityVerifyItem> found = handler().queryVerifyRecordWithSid(item.sid);
    ASSERT_EQ(found.has_value(), c.found);
    if (found) EXPECT_EQ(found->name, "韩梅");
  }
  EXPECT_EQ(PXDBManager::sharedInstance().count("select count(1) from app_identity_result"), 1);
}

// A store kept by a version that recorded no applicant upgrades in place:
// nothing else in it is lost, its records are read by nobody, not even by
// whoever was signed in, and they go at the next sign-in.
TEST(PXIdentityRecordUpgradeTest, AnOlderStoresRecordsAreReadByNobodyAndGoAtTheNextSignIn) {
  kit::testing::TestEnvironment env;
  const std::string documents = env.context().sandbox().documentsPath();
  ASSERT_TRUE(kit::makeDirectories(documents));
  const std::string path = documents + "/tollan.db";
  const std::optional<std::string> shipped = kit::readFile(env.context().sandbox().bundlePath() + "/tollan.db");
  ASSERT_TRUE(shipped);
  ASSERT_TRUE(kit::writeFileAtomically(path, *shipped));
  sqlite3* older = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &older), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(older,
                         "insert into app_identity_result(sid, name, id_number, status) "
                         "values('S-A', '韩梅', '440**************4', 1);"
                         "insert into app_messages(msg_id, msg_type, sid, message_user_id) "
                         "values(9, 2015, 'S-A', 'L2002');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(older);

  PXLiteStorage& storage = PXLiteStorage::sharedInstance();
  storage.setUser_id("L2002");
  PXDBManager& db = PXDBManager::sharedInstance();
  db.setupDatabase();
  PXMessageHandler& handler = PXMessageHandler::sharedInstance();
  EXPECT_EQ(db.latestDatabaseVersion(), 5);
  EXPECT_EQ(db.count("select count(1) from app_messages where msg_id=9"), 1);
  // The older store's message ids are unique only per person from now on.
  PXPushMessage same;
  same.msg_id = 9;
  same.message_user_id = "L1001";
  EXPECT_GT(handler.saveMessage(same), 0);
  same.message_user_id = "L2002";
  EXPECT_EQ(handler.saveMessage(same), 0);
  EXPECT_EQ(db.count("select count(1) from app_messages where msg_id=9"), 2);
  EXPECT_FALSE(handler.queryVerifyRecordWithSid("S-A"));
  EXPECT_EQ(db.count("select count(1) from app_identity_result"), 1);

  storage.setUser_id(std::nullopt);
  EXPECT_EQ(db.count("select count(1) from app_identity_result"), 1);
  storage.setUser_id("L1001");
  EXPECT_EQ(db.count("select count(1) from app_identity_result"), 0);

  PXIdentityVerifyItem item;
  item.sid = "S-B";
  item.name = "李雷";
  handler.saveIdentityVerifyRecord(item, "L1001");
  ASSERT_TRUE(handler.queryVerifyRecordWithSid("S-B"));
  EXPECT_EQ(handler.queryVerifyRecordWithSid("S-B")->name, "李雷");

  // The next start finds the store as it was left.
  env.restartContext();
  PXDBManager::sharedInstance().setupDatabase();
  EXPECT_EQ(PXDBManager::sharedInstance().latestDatabaseVersion(), 5);
  EXPECT_EQ(PXMessageHandler::sharedInstance().queryVerifyRecordWithSid("S-B")->name, "李雷");
}

TEST_F(PXMessageStoreTest, AcknowledgementsTakeOnlyWholeNumbers) {
  for (int id = 1; id <= 6; ++id) handler().saveMessage(message(id));
  handler().batchUpdateAck("1,abc,2, 3,4 or 1=1,5x,", "L1001");
  EXPECT_THAT(handler().queryUnacknowledgedMessageIds(), ElementsAre(4, 5, 6));
  handler().updateAck(6, "L1001");
  handler().batchUpdateAck("", "L1001");
  EXPECT_THAT(handler().queryUnacknowledgedMessageIds(), ElementsAre(4, 5));

  // A long list goes out in several statements.
  std::string many;
  for (int id = 1000; id < 2200; ++id) {
    handler().saveMessage(message(id));
    many += std::to_string(id) + ",";
  }
  handler().batchUpdateAck(many, "L1001");
  EXPECT_THAT(handler().queryUnacknowledgedMessageIds(), ElementsAre(4, 5));
}

TEST_F(PXMessageStoreTest, CategoryHeadsAndPages) {
  PXPushMessage a = message(10, 1);
  a.time = 1000;
  PXPushMessage b = message(11, 1);
  b.time = 900;  // the highest id of its category, though not the newest time
  PXPushMessage c = message(12, 5);
  c.time = 950;
  for (const PXPushMessage& m : {a, b, c}) handler().saveMessage(m);
  EXPECT_THAT(ids(handler().queryMessageCategoryFromDB()), ElementsAre(12, 11));

  for (int id = 100; id < 145; ++id) handler().saveMessage(message(id, 6));
  const std::vector<int64_t> first = ids(handler().queryOlderMessagesFromDB(2147483647, 6));
  ASSERT_EQ(first.size(), 20u);
  EXPECT_EQ(first.front(), 144);
  EXPECT_EQ(first.back(), 125);
  const std::vector<int64_t> second = ids(handler().queryOlderMessagesFromDB(first.back(), 6));
  EXPECT_EQ(second.front(), 124);
  EXPECT_EQ(second.back(), 105);
}

// Messages without a msg_id (local reminders) all carry 0: each is told apart
// by its own row, and only the signed-in person's are listed or marked.
TEST_F(PXMessageStoreTest, MessagesWithoutAnIdStayWithTheirPersonAndTheirRow) {
  PXPushMessage mine = message(0, 2);
  mine.content = "甲的提醒";
  mine.time = 500;
  PXPushMessage theirs = message(0, 2, "L2002");
  theirs.content = "乙的提醒";
  PXPushMessage theirsOtherCategory = message(0, 4, "L2002");
  PXPushMessage mineLater = message(0, 2);
  mineLater.content = "甲的第二条";
  mineLater.time = 600;
  for (const PXPushMessage& m : {mine, theirs, theirsOtherCategory, mineLater}) EXPECT_GT(handler().saveMessage(m), 0);
  PXPushMessage serverMessage = message(31, 5);
  serverMessage.time = 100;
  handler().saveMessage(serverMessage);

  // One row per category of this person: the last stored of the id-less ones.
  std::optional<std::vector<PXPushMessage>> heads = handler().queryMessageCategoryFromDB();
  ASSERT_TRUE(heads);
  std::vector<std::string> texts;
  for (const PXPushMessage& m : *heads) texts.push_back(m.content);
  EXPECT_THAT(texts, ElementsAre("甲的第二条", "m31"));

  // Reading one id-less message marks that row alone, for nobody else.
  std::optional<std::vector<PXPushMessage>> page = handler().queryOlderMessagesFromDB(2147483647, 2);
  ASSERT_TRUE(page);
  ASSERT_EQ(page->size(), 2u);
  handler().updateMessageRead(page->front());
  EXPECT_EQ(handler().queryUnreadCategoryMessageCount(2), 1);
  handler().deleteMessage(&page->back());
  EXPECT_EQ(rows(), 4);
  storage().setUser_id("L2002");
  EXPECT_EQ(handler().queryUnreadMessageCount(), 2);
  heads = handler().queryMessageCategoryFromDB();
  ASSERT_TRUE(heads);
  EXPECT_EQ(heads->size(), 2u);

  // An id-less message that was never stored names no row: nothing is marked.
  handler().updateMessageRead(message(0, 2, "L2002"));
  handler().deleteMessage(&theirs);
  EXPECT_EQ(handler().queryUnreadMessageCount(), 2);
  EXPECT_EQ(rows(), 4);
}

TEST_F(PXMessageStoreTest, UnfinishedTrips) {
  const int64_t now = kit::Time::now().wholeSecondsSince1970();
  PXPushMessage start = message(1);
  start.msg_type = 1;
  start.move_id = 812;
  start.target_user_id = 7;
  start.time = now - 3600;
  handler().saveMessage(start);
  EXPECT_TRUE(handler().hasUnfinishedMove());

  storage().setMin_finish_move_id(812);
  EXPECT_FALSE(handler().hasUnfinishedMove());
  storage().setMin_finish_move_id(0);

  PXPushMessage end = start;
  end.msg_id = 2;
  end.msg_type = 100;
  handler().saveMessage(end);
  EXPECT_FALSE(handler().hasUnfinishedMove());

  // An older start of the same guarded user does not count; a start older than 12 hours neither.
  PXPushMessage older = start;
  older.msg_id = 3;
  older.move_id = 700;
  older.time = now - 7200;
  handler().saveMessage(older);
  PXPushMessage stale = start;
  stale.msg_id = 4;
  stale.move_id = 900;
  stale.target_user_id = 8;
  stale.time = now - 43201;
  handler().saveMessage(stale);
  EXPECT_FALSE(handler().hasUnfinishedMove());
}

TEST_F(PXMessageStoreTest, ReferenceData) {
  std::optional<std::vector<PXCityListItem>> cities = handler().queryCityList();
  ASSERT_TRUE(cities);
  ASSERT_GT(cities->size(), 330u);
  EXPECT_TRUE(std::is_sorted(cities->begin(), cities->end(),
                             [](const auto& x, const auto& y) { return x.pinyin < y.pinyin; }));
  auto nanjing = std::find_if(cities->begin(), cities->end(), [](const auto& c) { return c.name == "南京市"; });
  ASSERT_NE(nanjing, cities->end());
  EXPECT_EQ(nanjing->pinyin, "nanjingshi");
  EXPECT_EQ(nanjing->abbr.substr(0, 1), "N");

  struct Case {
    const char* text;
    std::optional<std::string> chepai;
  };
  const Case kCases[] = {
      {"南京市玄武区", "苏A"}, {"北京市", "京A"},   {"吉林市", "吉B"},  {"重庆市渝中区", "渝A"},
      {"江苏省南京市", std::nullopt}, {"吉林省长春市", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt},
      {"%", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(handler().queryCarNumberWithCityName(std::string(c.text)), c.chepai);
  }
  EXPECT_EQ(handler().queryCarNumberWithCityName(std::nullopt), std::nullopt);

  EXPECT_EQ(handler().queryAearCodeNameWithCodeID(std::string("320102")), "江苏省南京市玄武区");
  EXPECT_EQ(handler().queryAearCodeNameWithCodeID(std::string("110101")), "北京市东城区");
  EXPECT_EQ(handler().queryAearCodeNameWithCodeID(std::string("999999")), std::nullopt);
  EXPECT_EQ(handler().queryAearCodeNameWithCodeID(std::string("")), std::nullopt);
}

TEST(PXMessageStoreBeforeSetUpTest, AMessageHandledBeforeSetUpIsNotStored) {
  kit::testing::TestEnvironment env;
  PXLiteStorage::sharedInstance().setUser_id("L1001");
  PXPushMessage early;
  early.msg_id = 5;
  PXMessageHandler::sharedInstance().saveMessage(early);
  PXDBManager::sharedInstance().setupDatabase();
  EXPECT_EQ(PXDBManager::sharedInstance().count("select count(1) from app_messages"), 0);
}

}  // namespace
