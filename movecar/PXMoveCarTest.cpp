#include "movecar/PXMoveCar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "movecar/PXMoveCarRecord.h"

namespace {

TEST(PXMoveCarTest, StateAnswerReadsEveryFieldAndTheLatestRequest) {
  std::optional<PXMoveCar> state = PXJSONModel::fromJSONString<PXMoveCar>(
      R"({"attest_status":1,"times":"2","limit_tips":"绑定车辆","tips":"提示",)"
      R"("last":{"sid":"s9","car_no":"京A12345","status":3,"desc":"车主已回复","estimated_time":125,"estimated_total":300}})");
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->attest_status);
  EXPECT_EQ(state->times, 2);
  EXPECT_EQ(state->limit_tips, "绑定车辆");
  EXPECT_EQ(state->tips, "提示");
  ASSERT_TRUE(state->last);
  EXPECT_EQ(state->last->sid, "s9");
  EXPECT_EQ(state->last->car_no, "京A12345");
  EXPECT_EQ(state->last->status, 3);
  EXPECT_EQ(state->last->desc, "车主已回复");
  EXPECT_EQ(state->last->estimated_time, 125);
  EXPECT_EQ(state->last->estimated_total, 300);
}

TEST(PXMoveCarTest, StateAnswerWithoutAllowanceReadsAsUsedUp) {
  std::optional<PXMoveCar> state = PXJSONModel::fromJSONString<PXMoveCar>(R"({"tips":""})");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->times, 0);
  EXPECT_FALSE(state->attest_status);
  EXPECT_FALSE(state->last);

  // A request without a status keeps it absent, so a reader can tell it from 0.
  state = PXJSONModel::fromJSONString<PXMoveCar>(R"({"last":{"sid":12}})");
  ASSERT_TRUE(state && state->last);
  EXPECT_EQ(state->last->sid, "12");
  EXPECT_FALSE(state->last->status);
  EXPECT_FALSE(state->last->estimated_time);
}

TEST(PXMoveCarTest, ConversationSummaryCountFallsBackToTheOlderKey) {
  struct Case {
    const char* name;
    std::string talk;
    int64_t expected;
  };
  const Case kCases[] = {
      {"neither key", R"({"avatar":"http://a/p.png"})", 0},
      {"count wins even when 0", R"({"comments_new_count":0,"new_comments":5})", 0},
      {"count", R"({"comments_new_count":7})", 7},
      {"older key as text", R"({"new_comments":"3"})", 3},
      {"older key as number", R"({"new_comments":4})", 4},
      {"older key null", R"({"new_comments":null})", 0},
      {"older key empty", R"({"new_comments":""})", 0},
      {"older key not numeric", R"({"new_comments":"many"})", 0},
      {"older key of another kind", R"({"new_comments":[1]})", 0},
      {"count unreadable", R"({"comments_new_count":"x","new_comments":2})", 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::optional<PXMoveCarRecord> record =
        PXJSONModel::fromJSONString<PXMoveCarRecord>(R"({"shift":{"sid":"1"},"talk":)" + c.talk + "}");
    ASSERT_TRUE(record && record->talk);
    EXPECT_EQ(record->talk->comments_new_count, c.expected);
  }
}

TEST(PXMoveCarTest, StatusCodesFallIntoTheirPhases) {
  using Phase = PXMoveCarRecordShift::Phase;
  const std::pair<int64_t, Phase> kCases[] = {
      {0, Phase::kContacting}, {2, Phase::kContacting}, {12, Phase::kContacting}, {1, Phase::kNoContact},
      {22, Phase::kNoContact}, {3, Phase::kAnswered},   {4, Phase::kUrged},       {14, Phase::kUrged},
      {5, Phase::kDone},       {15, Phase::kClosed},    {25, Phase::kTimedOut},   {-1, Phase::kOther},
      {6, Phase::kOther},      {26, Phase::kOther},
  };
  for (const auto& [status, phase] : kCases) {
    EXPECT_EQ(PXMoveCarRecordShift::phaseOf(status), phase) << status;
  }
}

}  // namespace
