#include "vehicles/PXMyDriveLicenseView.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/testing/GoldenImage.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXBaseViewController.h"
#include "vehicles/PXDriveLicenseExpandCell.h"
#include "vehicles/PXDriveLicenseSearchCell.h"

namespace {

constexpr char kThreeDeductions[] = R"("list":[{"hphm":"皖A1","deduct_score":3,"deduct_reason":"闯红灯"},
    {"hphm":"皖A2","deduct_score":6,"deduct_reason":"超速"},{"hphm":"皖A3","deduct_score":1,"deduct_reason":"未系安全带"}])";

class PXMyDriveLicenseViewTest : public PXScreenTest {
 protected:
  PXMyDriveLicenseViewTest() { host_ = push(kit::ViewController::create<PXBaseViewController>()); }
  PXMyDriveLicenseView* card(const std::string& json) {
    if (card_) card_->removeFromSuperview();
    card_ = host_->baseView()->addSubview(std::make_unique<PXMyDriveLicenseView>(
        host_->baseView()->bounds(), PXJSONModel::fromJSONString<PXDriveLicenseInfo>(json).value()));
    card_->tableView()->reloadData();
    return card_;
  }
  static std::vector<std::string> labelTexts(kit::View* view) {
    std::vector<std::string> texts;
    for (const auto& child : view->subviews()) {
      if (auto* label = dynamic_cast<kit::Label*>(child.get())) {
        texts.push_back(label->attributedText() ? label->attributedText()->text : label->text());
      }
    }
    return texts;
  }

  PXBaseViewController* host_ = nullptr;
  PXMyDriveLicenseView* card_ = nullptr;
};

TEST_F(PXMyDriveLicenseViewTest, CardFollowsTheLicence) {
  struct Case {
    const char* info;
    double height;
    const char* renewal;  // the caption; empty: no renewal row
    const char* points;
    bool stamped;
  };
  const Case kCases[] = {
      {R"({"xm":"张三","syjf":9,"change_time":"2020-01-01","status":"即将到期"})", 246, "换证时间(即将到期)", "9分", false},
      {R"({"xm":"张三","syjf":12,"change_time":"2020-01-01"})", 246, "换证时间", "12分", false},
      {R"({"xm":"张三","change_time":"","status":"正常","out_time":1})", 215, "", "0分", true},
      {R"({"xm":"张三","syjf":0,"change_time":"2020-01-01","out_time":1431820800})", 246, "换证时间", "0分", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.info);
    PXMyDriveLicenseView* view = card(std::string(R"({"info":)") + c.info + "}");
    EXPECT_EQ(view->tableBackgroundView()->frame(), (kit::Rect{17.5, 15, 285, c.height}));
    EXPECT_EQ(view->tableHeaderView()->frame().height, c.height + 15);
    const std::vector<std::string> texts = labelTexts(view->tableBackgroundView());
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.points), texts.end());
    if (*c.renewal) {
      ASSERT_NE(view->renewalCaptionLabel(), nullptr);
      EXPECT_EQ(view->renewalCaptionLabel()->attributedText()->text, c.renewal);
      EXPECT_NE(std::find(texts.begin(), texts.end(), "2020-01-01"), texts.end());
    } else {
      EXPECT_EQ(view->renewalCaptionLabel(), nullptr);
    }
    EXPECT_EQ(view->expireView() != nullptr, c.stamped);
  }
}

TEST_F(PXMyDriveLicenseViewTest, DeductionsFoldBehindOneRow) {
  PXMyDriveLicenseView* none = card(R"({"info":{"xm":"张三"},"list":[]})");
  EXPECT_EQ(none->tableView()->numberOfRows(0), 0);

  PXMyDriveLicenseView* view = card(std::string(R"({"info":{"xm":"张三"},)") + kThreeDeductions + "}");
  kit::TableView* table = view->tableView();
  ASSERT_EQ(table->numberOfRows(0), 1);
  EXPECT_EQ(view->heightForRow(*table, {0, 0}), PXDriveLicenseExpandCell::kFoldedHeight);
  view->didSelectRow(*table, {0, 0});
  ASSERT_EQ(table->numberOfRows(0), 4);
  EXPECT_EQ(view->heightForRow(*table, {0, 0}), PXDriveLicenseExpandCell::kUnfoldedHeight);
  auto expand = view->cellForRow(*table, {0, 0});
  auto* expandCell = dynamic_cast<PXDriveLicenseExpandCell*>(expand.get());
  ASSERT_NE(expandCell, nullptr);
  EXPECT_EQ(expandCell->type(), 1u) << "the dark look";
  auto first = view->cellForRow(*table, {0, 1});
  auto* firstCell = dynamic_cast<PXDriveLicenseSearchCell*>(first.get());
  ASSERT_NE(firstCell, nullptr);
  EXPECT_EQ(firstCell->carNumberLabel()->text(), "皖A1");
  EXPECT_EQ(view->heightForRow(*table, {0, 3}),
            PXDriveLicenseSearchCell::getCellHeight(&view->licenseInfo().list[2]));
  view->didSelectRow(*table, {0, 0});
  EXPECT_EQ(table->numberOfRows(0), 1);
}

TEST_F(PXMyDriveLicenseViewTest, OverdueCardWithRenewalLooksLikeTheGolden) {
  card(std::string(R"({"info":{"xm":"张三","dabh":"340100123456","jszh":"320102198001011238","zjcx":"C1",
    "syjf":9,"zero_time":"2016-05-01","change_time":"2020-01-01","status":"已逾期","out_time":1431820800},)") +
       kThreeDeductions + "}");
  env().fastForwardBy(std::chrono::seconds(1));
  kit::testing::GoldenResult result = kit::testing::matchesGolden(screenshot(), "vehicles/own_licence_card");
  EXPECT_TRUE(result) << result.message;
}

}  // namespace
