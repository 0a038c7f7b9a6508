#include "core/model/PXDriveLicenseInfo.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kit/base/Json.h"

namespace {

constexpr char kResult[] = R"({
  "info": {"xm": "张三", "dabh": "340100123456", "jszh": "340104198001011234", "zjcx": "C1",
           "syjf": "9", "zero_time": "2016-05-01", "change_time": "  ", "status": "正常", "out_time": 1},
  "list": [
    {"hphm": "皖A12345", "deduct_score": 3, "deduct_time": 1431820800, "violate_time": 0,
     "deduct_reason": "闯红灯"},
    "not a deduction",
    {}
  ]})";

TEST(PXDriveLicenseInfoTest, ReadsTheLicenceAndItsDeductionsInOrder) {
  std::optional<PXDriveLicenseInfo> result = PXJSONModel::fromJSONString<PXDriveLicenseInfo>(kResult);
  ASSERT_TRUE(result);
  ASSERT_TRUE(result->info);
  EXPECT_EQ(result->info->xm, "张三");
  EXPECT_EQ(result->info->syjf, 9);
  EXPECT_EQ(result->info->change_time, "  ");  // shown as sent; the page decides it is blank
  EXPECT_EQ(result->info->out_time, 1);
  ASSERT_EQ(result->list.size(), 2u);  // an element that is no record is left out
  EXPECT_EQ(result->list[0].deduct_time, 1431820800);
  EXPECT_EQ(result->list[0].violate_time, 0);
  EXPECT_EQ(result->list[1].hphm, "");
  EXPECT_EQ(result->list[1].deduct_score, 0);

  // Missing pieces: no header, no deductions, zero points, not overdue.
  std::optional<PXDriveLicenseInfo> bare = PXJSONModel::fromJSONString<PXDriveLicenseInfo>("{}");
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->info);
  EXPECT_TRUE(bare->list.empty());
  std::optional<PXDriveLicenseInfo> empty = PXJSONModel::fromJSONString<PXDriveLicenseInfo>(R"({"info":{}})");
  ASSERT_TRUE(empty && empty->info);
  EXPECT_EQ(empty->info->syjf, 0);
  EXPECT_EQ(empty->info->out_time, 0);
  EXPECT_EQ(empty->info->change_time, "");
}

// The own licence is kept as this dictionary and read back from it.
TEST(PXDriveLicenseInfoTest, DictionaryFormKeepsTheReplyKeysAndReadsBackTheSame) {
  for (const char* text : {kResult, R"({"info":{}})", R"({"list":[{}]})"}) {
    SCOPED_TRACE(text);
    std::optional<PXDriveLicenseInfo> result = PXJSONModel::fromJSONString<PXDriveLicenseInfo>(text);
    ASSERT_TRUE(result);
    const kit::Value stored = result->toDictionary();
    if (result->info) {
      EXPECT_EQ(stored["info"].asDictionary().size(), 9u);
    }
    for (const kit::Value& item : stored["list"].asArray()) EXPECT_EQ(item.asDictionary().size(), 5u);
    std::optional<PXDriveLicenseInfo> back = PXJSONModel::fromValue<PXDriveLicenseInfo>(stored);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toDictionary(), stored);
  }
  EXPECT_FALSE(PXJSONModel::fromJSONString<PXDriveLicenseInfo>("[]"));
}

TEST(PXDriveLicenseInfoTest, SavedQueryIdIsTrimmedText) {
  struct Case {
    const char* json;
    const char* qid;
  };
  for (const Case& c : {Case{R"({"qid":" 42 "})", "42"}, Case{R"({"qid":42})", "42"}, Case{R"({"name":"x"})", ""},
                        Case{R"({"qid":null})", ""}, Case{R"("not a query")", ""}}) {
    EXPECT_EQ(PXDriveLicenseQueryID(*kit::Json::parse(c.json)), c.qid) << c.json;
  }
}

}  // namespace
