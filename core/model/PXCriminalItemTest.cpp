#include "core/model/PXCriminalItem.h"

#include <gtest/gtest.h>

#include "core/model/PXCluesItemList.h"
#include "core/model/PXCriminalItemList.h"
#include "kit/testing/TestEnvironment.h"

namespace {

constexpr char kPerson[] =
    R"({"id":"7","head_img":"http://h/7.png","target_name":"张三","level":"一级",
  "case_desc":"盗窃","gender":"男","birth_date_hr":"1980-01-02","height":"175cm","birth_addr":"苏州",
  "issued_date_hr":"2014-05-06","phsy_character":"瘦","idcard_no":"320500198001020011",
  "special_marker":"左手纹身","case_no":"A-1","sort_id":"99","bounty":1234567,"flag":1,"rank":3})";

TEST(PXCriminalItemTest, ReadsEveryFieldUnderItsServerKey) {
  std::optional<PXCriminalItem> item = PXJSONModel::fromJSONString<PXCriminalItem>(kPerson);
  ASSERT_TRUE(item);
  const std::pair<std::string, std::string> texts[] = {
      {item->item_id, "7"},
      {item->avatar_url, "http://h/7.png"},
      {item->item_name, "张三"},
      {item->level, "一级"},
      {item->criminal_desc, "盗窃"},
      {item->gender, "男"},
      {item->birthday, "1980-01-02"},
      {item->height, "175cm"},
      {item->birth_place, "苏州"},
      {item->criminal_date, "2014-05-06"},
      {item->body_character, "瘦"},
      {item->idcard_no, "320500198001020011"},
      {item->special_symbols, "左手纹身"},
      {item->case_no, "A-1"},
      {item->sort_id, "99"},
  };
  for (const auto& [field, expected] : texts) EXPECT_EQ(field, expected);
  EXPECT_EQ(item->award_number, 1234567);
  EXPECT_EQ(item->flag, 1u);
  EXPECT_EQ(item->rank, 3);

  // Written back under the same keys, so a record survives being handed on as JSON.
  std::optional<PXCriminalItem> again =
      PXJSONModel::fromJSONString<PXCriminalItem>(item->toJSONString());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->toJSONString(), item->toJSONString());
  EXPECT_EQ(again->item_name, "张三");
}

TEST(PXCriminalItemTest, MissingOrMistypedKeysLeaveTheDefaults) {
  struct Case {
    const char* name;
    const char* json;
    int32_t award;
    uint64_t flag;
    std::optional<int64_t> rank;
  };
  const Case kCases[] = {
      {"nothing", "{}", 0, 0, std::nullopt},
      {"numbers as texts", R"({"bounty":"500","flag":"2","rank":"6"})", 500, 2, 6},
      {"wrong kinds", R"({"bounty":[1],"flag":{"a":1},"rank":"A级","target_name":{"x":1}})", 0, 0,
       std::nullopt},
      {"negative bounty", R"({"bounty":-5})", -5, 0, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::optional<PXCriminalItem> item = PXJSONModel::fromJSONString<PXCriminalItem>(c.json);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->award_number, c.award);
    EXPECT_EQ(item->flag, c.flag);
    EXPECT_EQ(item->rank, c.rank);
    EXPECT_EQ(item->item_name, "");
  }
}

TEST(PXCriminalItemTest, APageHoldsItsRowsInOrderOrNoneWithoutWarrants) {
  std::optional<PXCriminalItemList> page = PXJSONModel::fromJSONString<PXCriminalItemList>(
      R"({"has_more":true,"count":2,"warrants":[{"id":"1","sort_id":"10"},"not a person",{"id":"2"}]})");
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->has_more);
  EXPECT_EQ(page->count, 2);
  ASSERT_EQ(page->item_list.size(), 2u);
  EXPECT_EQ(page->item_list[0]->item_id, "1");
  EXPECT_EQ(page->item_list[0]->sort_id, "10");
  EXPECT_EQ(page->item_list[1]->item_id, "2");

  // A copy of the page shares its rows: a flag set through one is seen through the other.
  PXCriminalItemList copy = *page;
  copy.item_list[1]->flag = 1;
  EXPECT_EQ(page->item_list[1]->flag, 1u);

  std::optional<PXCriminalItemList> empty =
      PXJSONModel::fromJSONString<PXCriminalItemList>(R"({"count":3})");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->item_list.empty());
  EXPECT_FALSE(empty->has_more);
}

TEST(PXCluesItemTest, AClueKeepsTheTimeTheServerGaveOrNone) {
  kit::testing::TestEnvironment
      env;  // the clock a position made on the phone would be stamped with
  std::optional<PXCluesItemList> list = PXJSONModel::fromJSONString<PXCluesItemList>(
      R"({"clues":[{"pos":{"lng":120123456,"lat":31234567,"time":1400000000,"loc_name":"观前街"},
                    "text":"见过","imgs":["a1","a2"]},
                   {"pos":{"lng":1},"text":"无图"},
                   {"text":"无位置"}]})");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->clues.size(), 3u);
  const PXCluesItem& first = list->clues[0];
  ASSERT_TRUE(first.pos);
  EXPECT_EQ(first.pos->lng, 120123456);
  EXPECT_EQ(first.pos->lat, 31234567);
  EXPECT_EQ(first.pos->time, 1400000000);
  EXPECT_EQ(first.pos->loc_name, "观前街");
  EXPECT_EQ(first.imgs, (std::vector<std::string>{"a1", "a2"}));
  ASSERT_TRUE(list->clues[1].pos);
  EXPECT_EQ(list->clues[1].pos->time, 0);
  EXPECT_EQ(list->clues[1].pos->ele, 0);
  EXPECT_TRUE(list->clues[1].imgs.empty());
  EXPECT_FALSE(list->clues[2].pos);

  std::optional<PXCluesItemList> again =
      PXJSONModel::fromJSONString<PXCluesItemList>(list->toJSONString());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->toJSONString(), list->toJSONString());
}

}  // namespace
