#include "core/model/PXViolationListItem.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/model/PXViolationDetailItem.h"
#include "core/model/PXViolationQueryReault.h"
#include "core/model/PXViolationStatusList.h"
#include "kit/base/Json.h"

namespace {

constexpr char kSummary[] = R"({
  "vio_id": 88, "sid": "s1", "hphm": "皖A12345", "sfzh4": "123X", "fdjh4": "0931",
  "update_time": 1431820800, "punish_point": 9, "punish_money": "350.50", "punish_count": 2,
  "status": "ok", "vio_source": 3, "fail_cities": ["合肥", 7, null],
  "records": [
    {"rid": "r1", "time": 1431734400, "dept": "d", "address": "长江西路", "rule": "1625",
     "rule_str": "闯红灯", "money": "200", "point": 6, "deal_status": 1, "pay_status": 1},
    {"time": "1431648000", "money": "150.50", "point": "3", "deal_status": 1}
  ]})";

TEST(PXViolationListItemTest, ReadsTheSummaryWithItsViolations) {
  std::optional<PXViolationListItem> item = PXJSONModel::fromJSONString<PXViolationListItem>(kSummary);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->vio_id, "88");  // a number sent for a text keeps its digits
  EXPECT_EQ(item->hphm, "皖A12345");
  EXPECT_EQ(item->update_time, 1431820800);
  EXPECT_EQ(item->punish_money, "350.50");
  EXPECT_EQ(item->punish_count, 2);
  EXPECT_EQ(item->fail_cities.size(), 3u);
  ASSERT_EQ(item->records.size(), 2u);
  EXPECT_EQ(item->records[0].rule_str, "闯红灯");
  EXPECT_TRUE(item->records[0].isHandled());
  // Missing texts read empty, numbers 0; numeric texts are numbers; fines stay as sent.
  const PXViolationDetailItem& second = item->records[1];
  EXPECT_EQ(second.address, "");
  EXPECT_EQ(second.rule_str, "");
  EXPECT_EQ(second.time, 1431648000);
  EXPECT_EQ(second.point, 3);
  EXPECT_EQ(second.money, "150.50");
  EXPECT_FALSE(second.isHandled());
}

TEST(PXViolationListItemTest, DictionaryFormHoldsEveryKeyAndReadsBackTheSame) {
  for (const char* text : {kSummary, "{}", R"({"hphm":"京N0","records":[{}]})"}) {
    SCOPED_TRACE(text);
    std::optional<PXViolationListItem> item = PXJSONModel::fromJSONString<PXViolationListItem>(text);
    ASSERT_TRUE(item);
    const kit::Value stored = item->toDictionary();
    EXPECT_EQ(stored.asDictionary().size(), 13u);
    for (const kit::Value& record : stored["records"].asArray()) EXPECT_EQ(record.asDictionary().size(), 10u);
    std::optional<PXViolationListItem> back = PXJSONModel::fromValue<PXViolationListItem>(stored);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toDictionary(), stored);
  }
  EXPECT_FALSE(PXJSONModel::fromValue<PXViolationListItem>(kit::Value()));
  EXPECT_FALSE(PXJSONModel::fromJSONString<PXViolationListItem>("[]"));
}

TEST(PXViolationDetailItemTest, HandledOnlyWhenDealtWithAndPaid) {
  struct Case {
    int deal;
    int pay;
    bool handled;
  };
  for (const Case& c : {Case{1, 1, true}, Case{1, 0, false}, Case{0, 1, false}, Case{0, 0, false}, Case{2, -1, true}}) {
    PXViolationDetailItem item;
    item.deal_status = c.deal;
    item.pay_status = c.pay;
    EXPECT_EQ(item.isHandled(), c.handled) << c.deal << " " << c.pay;
  }
}

TEST(PXViolationStatusListTest, ReadsTheCarsAndTheNote) {
  std::optional<PXViolationStatusList> list = PXJSONModel::fromJSONString<PXViolationStatusList>(
      R"({"desc":"每天可查三次","vios":[{"vio_id":"1","hphm":"皖A1"},"not a car",{"vio_id":"2"}]})");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->desc, "每天可查三次");
  ASSERT_EQ(list->vios.size(), 2u);  // an element that is no record is left out
  EXPECT_EQ(list->vios[1].vio_id, "2");

  std::optional<PXViolationQueryReault> result =
      PXJSONModel::fromJSONString<PXViolationQueryReault>(R"({"sid":"t-9","vio_id":null})");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->sid, "t-9");
  EXPECT_EQ(result->vio_id, "");
}

}  // namespace
