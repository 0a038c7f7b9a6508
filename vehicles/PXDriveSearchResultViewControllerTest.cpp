#include "vehicles/PXDriveSearchResultViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/Json.h"
#include "kit/gui/AlertView.h"
#include "kit/gui/Screen.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXBaseViewController.h"
#include "vehicles/PXDriveLicenseExpandCell.h"
#include "vehicles/PXDriveLicenseSearchCell.h"

namespace {

PXDriveLicenseInfo result(const std::string& json) {
  return PXJSONModel::fromJSONString<PXDriveLicenseInfo>(json).value();
}

constexpr char kThree[] = R"({"info":{"xm":"张三","jszh":"320102198001011238","syjf":9,"change_time":"2020-01-01"},
  "list":[{"hphm":"皖A1","deduct_score":3,"deduct_reason":"闯红灯"},
          {"hphm":"皖A2","deduct_score":6,"deduct_reason":"超速"},
          {"hphm":"皖A3","deduct_score":1,"deduct_reason":"未系安全带"}]})";

class PXDriveSearchResultViewControllerTest : public PXScreenTest {
 protected:
  PXDriveSearchResultViewControllerTest() { push(kit::ViewController::create<PXBaseViewController>()); }
  PXDriveSearchResultViewController* open(const std::string& json) {
    return push(kit::ViewController::create<PXDriveSearchResultViewController>(result(json)));
  }
  static std::vector<std::string> labelTexts(kit::View* view) {
    std::vector<std::string> texts;
    for (const auto& child : view->subviews()) {
      if (auto* label = dynamic_cast<kit::Label*>(child.get())) texts.push_back(label->text());
    }
    return texts;
  }
};

TEST_F(PXDriveSearchResultViewControllerTest, HeaderFollowsTheLicence) {
  struct Case {
    const char* info;
    double height;
    const char* renewal;  // the caption; empty: no renewal row
    const char* points;
    bool expired;
  };
  const Case kCases[] = {
      {R"({"xm":"张三","syjf":9,"change_time":"2020-01-01","status":"正常"})", 214, "换证时间(正常)", "9分", false},
      {R"({"xm":"张三","syjf":12,"change_time":"2020-01-01"})", 214, "换证时间", "12分", false},
      {R"({"xm":"张三","syjf":12,"change_time":"2020-01-01","status":" \n "})", 214, "换证时间", "12分", false},
      {R"({"xm":"张三","change_time":"  ","status":"正常","out_time":1})", 183, "", "0分", true},
      {R"({"xm":"张三","syjf":0,"change_time":"2020-01-01","out_time":1})", 214, "换证时间", "0分", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.info);
    PXDriveSearchResultViewController* page = open(std::string(R"({"info":)") + c.info + "}");
    kit::View* card = page->tableBackgroundView();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->frame().height, c.height);
    const std::vector<std::string> texts = labelTexts(card);
    EXPECT_EQ(texts[0], "张三");
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.points), texts.end());
    if (*c.renewal) {
      EXPECT_NE(std::find(texts.begin(), texts.end(), c.renewal), texts.end());
      // The caption fits its text and the date starts 5 points after it.
      kit::View* caption = kit::testing::findViewWithName(card, "renewalCaptionLabel");
      kit::View* date = kit::testing::findViewWithName(card, "renewalLabel");
      ASSERT_TRUE(caption && date);
      EXPECT_LT(caption->frame().width, 120);
      EXPECT_GT(caption->frame().width, 60);
      EXPECT_EQ(date->frame().x, caption->frame().maxX() + 5);
      EXPECT_EQ(date->frame().maxX(), kit::Screen::main().bounds().width - 15);
    }
    EXPECT_EQ(texts.size(), *c.renewal ? 11u : 9u) << "no renewal row without a renewal date";
    ASSERT_EQ(page->expiredView() != nullptr, c.expired);
    if (c.expired) {
      EXPECT_EQ(page->expiredView()->frame().height, c.height - 2 / kit::Screen::main().scale());
    }
    EXPECT_EQ(page->tableView()->numberOfRows(0), 0) << "no deductions, no rows";
    navigation().popViewController(false);
    env().runUntilIdle();
  }
  EXPECT_EQ(open("{}")->tableBackgroundView(), nullptr);
}

TEST_F(PXDriveSearchResultViewControllerTest, DeductionsFoldAndUnfold) {
  PXDriveSearchResultViewController* page = open(kThree);
  kit::TableView* table = page->tableView();
  ASSERT_EQ(table->numberOfRows(0), 1);
  EXPECT_EQ(page->heightForRow(*table, {0, 0}), 84);
  page->didSelectRow(*table, {0, 0});
  ASSERT_EQ(table->numberOfRows(0), 4);
  EXPECT_EQ(page->heightForRow(*table, {0, 0}), 50);
  const PXDriveLicenseListItem& first = page->licenseDataModel().list[0];
  const double height = page->heightForRow(*table, {0, 1}).value();
  EXPECT_EQ(height, PXDriveLicenseSearchCell::getCellHeight(&first));
  EXPECT_GT(height, 102);
  std::unique_ptr<kit::TableViewCell> cell = page->cellForRow(*table, {0, 1});
  auto* row = dynamic_cast<PXDriveLicenseSearchCell*>(cell.get());
  ASSERT_TRUE(row);
  EXPECT_EQ(row->carNumberLabel()->text(), "皖A1");
  EXPECT_EQ(row->minusPointLabel()->text(), "-3分");
  EXPECT_FALSE(row->topLineView()->isHidden());
  std::unique_ptr<kit::TableViewCell> secondCell = page->cellForRow(*table, {0, 2});
  auto* second = dynamic_cast<PXDriveLicenseSearchCell*>(secondCell.get());
  EXPECT_TRUE(second && second->topLineView()->isHidden());

  // A long reason grows its row.
  PXDriveLicenseListItem longer = first;
  longer.deduct_reason = std::string(60, 'x') + " " + std::string(60, 'y');
  EXPECT_GT(PXDriveLicenseSearchCell::getCellHeight(&longer), height);
  EXPECT_EQ(PXDriveLicenseSearchCell::getCellHeight(nullptr), 0);

  page->didSelectRow(*table, {0, 0});
  EXPECT_EQ(table->numberOfRows(0), 1);
}

TEST_F(PXDriveSearchResultViewControllerTest, FoldedAndUnfoldedLookLikeTheGoldens) {
  PXDriveSearchResultViewController* page = open(R"({"info":{"xm":"张三","jszh":"320102198001011238","zjcx":"C1",
    "syjf":9,"zero_time":"2016-05-01","change_time":"2020-01-01","status":"正常"},
    "list":[{"hphm":"皖A12345","deduct_score":3,"deduct_time":1431820800,"violate_time":1431734400,
             "deduct_reason":"驾驶机动车违反道路交通信号灯通行的，一次记3分"},
            {"hphm":"皖A12345","deduct_score":6,"deduct_time":1431820800,"violate_time":1431734400,
             "deduct_reason":"超速"}]})");
  env().fastForwardBy(std::chrono::seconds(1));
  kit::testing::GoldenResult folded = kit::testing::matchesGolden(screenshot(), "vehicles/licence_result_folded");
  EXPECT_TRUE(folded) << folded.message;
  ASSERT_FALSE(page->tableView()->visibleCells().empty());
  ASSERT_TRUE(tap(page->tableView()->visibleCells()[0]));
  env().fastForwardBy(std::chrono::seconds(1));
  ASSERT_TRUE(page->isExpanded());
  kit::testing::GoldenResult unfolded = kit::testing::matchesGolden(screenshot(), "vehicles/licence_result_unfolded");
  EXPECT_TRUE(unfolded) << unfolded.message;
}

TEST_F(PXDriveSearchResultViewControllerTest, ChevronsTakeTurnsUntilUnfolded) {
  PXDriveLicenseExpandCell cell("licenseHeaderCellIdentifier", 2);
  auto running = [&](kit::View* arrow) { return !arrow->layer()->animationKeys().empty(); };
  cell.setDataWithStatus(false);
  EXPECT_TRUE(running(cell.downImage2View())) << "the lower chevron goes first";
  EXPECT_FALSE(running(cell.downImage1View()));
  env().fastForwardBy(std::chrono::milliseconds(310));
  EXPECT_TRUE(running(cell.downImage1View()));
  EXPECT_FALSE(running(cell.downImage2View()));
  env().fastForwardBy(std::chrono::milliseconds(300));
  EXPECT_TRUE(running(cell.downImage2View())) << "and again";
  cell.setDataWithStatus(true);
  env().fastForwardBy(std::chrono::seconds(2));
  EXPECT_FALSE(running(cell.downImage1View()));
  EXPECT_FALSE(running(cell.downImage2View()));
  EXPECT_TRUE(cell.expandView()->isHidden());
  EXPECT_FALSE(cell.packupView()->isHidden());
}

TEST_F(PXDriveSearchResultViewControllerTest, DeleteRemovesTheSharedEntryAndLeaves) {
  struct Case {
    const char* reply;
    bool deleted;
  };
  for (const Case& c : {Case{R"({"error":0,"message":""})", true}, Case{R"({"error":50001,"message":"失败"})", false}}) {
    SCOPED_TRACE(c.reply);
    server().reply("user/driver/license/delete", c.reply);
    auto list = std::make_shared<std::vector<kit::Value>>(std::vector<kit::Value>{
        *kit::Json::parse(R"({"qid":"1"})"), *kit::Json::parse(R"({"qid":" 7 "})"), *kit::Json::parse(R"({})")});
    auto screen = kit::ViewController::create<PXDriveSearchResultViewController>(result(kThree));
    screen->setShowRightButton(true);
    screen->setQid("7");
    screen->setHistoryList(list);
    PXDriveSearchResultViewController* page = push(std::move(screen));
    ASSERT_TRUE(page->rightButton());
    ASSERT_TRUE(tap(page->navigationItem().rightBarButtonItem()->customView()));
    ASSERT_EQ(kit::SystemSheet::visibleSheets().size(), 1u);
    ASSERT_TRUE(tap(kit::SystemSheet::visibleSheets()[0]->buttonAtIndex(0)));  // "确定"
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount("user/driver/license/delete") == 1; }));
    EXPECT_EQ(server().lastRequest("user/driver/license/delete").queryValue("qid"), "7");
    // Whatever the answer, it has been handled before the outcome is looked at.
    ASSERT_TRUE(env().runUntil([&] { return page->deleteLicenseHistoryRequest()->isFinished(); }));
    EXPECT_FALSE(page->progressHuds() && page->progressHuds()->isShowing());
    env().fastForwardBy(std::chrono::seconds(1));
    EXPECT_EQ(list->size(), c.deleted ? 2u : 3u);
    EXPECT_EQ(topScreenAs<PXDriveSearchResultViewController>() == page, !c.deleted);
    if (!c.deleted) navigation().popViewController(false);
    env().runUntilIdle();
    server().clearRequests();
  }
}

}  // namespace
