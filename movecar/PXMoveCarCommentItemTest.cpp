#include "movecar/PXMoveCarCommentItem.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/storage/PXLiteStorage.h"
#include "kit/base/Json.h"
#include "kit/testing/TestEnvironment.h"
#include "movecar/PXMoveCarComment.h"

namespace {

TEST(PXMoveCarCommentItemTest, EntriesReadFromAReplyCountAsSent) {
  std::optional<PXMoveCarComment> answer = PXJSONModel::fromJSONString<PXMoveCarComment>(
      R"({"session_flag":1,"comments":[)"
      R"({"time":1700000000,"time_hr":"08:53","content":"马上到","me":0,"send_status":2},)"
      R"("not an entry",{"content":"好的","me":1}]})");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->session_flag, 1);
  ASSERT_EQ(answer->comments.size(), 2u);
  const PXMoveCarCommentItem& first = answer->comments[0];
  EXPECT_EQ(first.time, 1700000000);
  EXPECT_EQ(first.time_hr, "08:53");
  EXPECT_EQ(first.content, "马上到");
  EXPECT_EQ(first.me, 0);
  EXPECT_EQ(first.send_status, PXMoveCarCommentItem::kSent);
  EXPECT_EQ(answer->comments[1].me, 1);
  EXPECT_EQ(answer->comments[1].send_status, PXMoveCarCommentItem::kSent);
  EXPECT_FALSE(answer->comments[1].time_hr);
  // The JSON form carries no sending state.
  EXPECT_EQ(first.toJSONString(), R"({"time":1700000000,"time_hr":"08:53","content":"马上到","me":0})");
}

TEST(PXMoveCarCommentItemTest, ArchiveKeepsTheFiveKeysInOrder) {
  PXMoveCarCommentItem item;
  item.time = 1700000000;
  item.time_hr = "08:53";
  item.content = "我到了";
  item.me = 1;
  item.send_status = PXMoveCarCommentItem::kFailed;
  const kit::Value archived = item.encodeWithCoder();
  EXPECT_EQ(kit::Json::write(archived),
            R"({"time_hr":"08:53","content":"我到了","time":1700000000,"me":1,"send_status":2})");
  EXPECT_EQ(PXMoveCarCommentItem::initWithCoder(archived), item);
}

TEST(PXMoveCarCommentItemTest, MissingOrMistypedArchiveKeysGiveNilOrZero) {
  const PXMoveCarCommentItem partial =
      PXMoveCarCommentItem::initWithCoder(*kit::Json::parse(R"({"time_hr":"09:00","time":5,"me":1})"));
  EXPECT_EQ(partial.send_status, 0u);  // the plain initialiser's, not the reading rule's 3
  EXPECT_FALSE(partial.content);
  EXPECT_EQ(partial.time_hr, "09:00");
  EXPECT_EQ(partial.time, 5);

  const PXMoveCarCommentItem mistyped = PXMoveCarCommentItem::initWithCoder(
      *kit::Json::parse(R"({"time_hr":7,"content":["x"],"time":"5","me":null,"send_status":{}})"));
  EXPECT_EQ(mistyped, PXMoveCarCommentItem());

  // Elements that are no entry are left out; a stored value that is no list holds none.
  const std::vector<PXMoveCarCommentItem> items =
      PXMoveCarCommentItem::itemsWithArchivedArray(*kit::Json::parse(R"([{"content":"a"},3,{"content":"b"}])"));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].content, "b");
  EXPECT_TRUE(PXMoveCarCommentItem::itemsWithArchivedArray(kit::Value("x")).empty());
}

TEST(PXMoveCarCommentItemTest, ArchivedEntriesComeBackFromTheSettingsStore) {
  kit::testing::TestEnvironment env;
  PXMoveCarCommentItem sending;
  sending.content = "在路上吗";
  sending.me = 1;
  sending.send_status = PXMoveCarCommentItem::kSending;
  sending.writer = "L1001";
  PXMoveCarCommentItem failed = sending;
  failed.content = std::nullopt;
  failed.send_status = PXMoveCarCommentItem::kFailed;
  PXLiteStorage::sharedInstance().setMoveCarCommentFailedData(
      kit::Value::Array{sending.encodeWithCoder(), failed.encodeWithCoder()}, "s1");

  env.restartContext();
  std::optional<kit::Value> stored = PXLiteStorage::sharedInstance().getMoveCarCommentFailedData("s1");
  ASSERT_TRUE(stored);
  EXPECT_EQ(PXMoveCarCommentItem::itemsWithArchivedArray(*stored),
            (std::vector<PXMoveCarCommentItem>{sending, failed}));
}

}  // namespace
