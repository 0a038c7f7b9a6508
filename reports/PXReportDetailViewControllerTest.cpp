#include "reports/PXReportDetailViewController.h"

#include <gtest/gtest.h>

#include "core/kit/PXTextMeasure.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/Screen.h"
#include "kit/net/testing/FakeReachability.h"
#include "kit/testing/GoldenImage.h"
#include "reports/PXReportScreens.h"
#include "reports/PXReportSupportClueViewController.h"
#include "reports/PXReports.h"
#include "testsupport/PXRawHttpRecorder.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXPlaceholderViewController.h"

namespace {

using namespace std::chrono_literals;

// The record a list row hands over: no case number, values or rank yet.
std::shared_ptr<PXCriminalItem> listRecord(const std::string& id = "7") {
  auto item = std::make_shared<PXCriminalItem>();
  item->item_id = id;
  item->item_name = "张三";
  item->award_number = 5000;
  item->criminal_desc = "涉嫌盗窃。";
  return item;
}

// The server's full record of person 7, with `changes` over it.
PXFakeAppServer::Reply detailAnswer(kit::Dictionary changes = {}) {
  kit::Value warrant = {{"id", "7"},
                        {"target_name", "张三"},
                        {"case_no", "A-2014-001"},
                        {"gender", "男"},
                        {"birth_date_hr", "1980-01-02"},
                        {"height", "175cm"},
                        {"birth_addr", "江苏苏州"},
                        {"issued_date_hr", "2014-05-06"},
                        {"phsy_character", "体瘦"},
                        {"special_marker", "左臂纹身"},
                        {"case_desc", "涉嫌盗窃，于2014年逃逸。"},
                        {"bounty", 1234567},
                        {"rank", 3}};
  for (const auto& [key, value] : changes) warrant.set(key, value);
  return PXFakeAppServer::Reply::envelope(0, "", {{"warrant", warrant}});
}

class PXReportDetailViewControllerTest : public PXScreenTest {
 protected:
  PXReportDetailViewControllerTest() { PXReports::registerScreens(); }

  PXReportDetailViewController* open(std::shared_ptr<PXCriminalItem> item) {
    detail_ = push(kit::ViewController::create<PXReportDetailViewController>(std::move(item)));
    return detail_;
  }
  void settle() {
    EXPECT_TRUE(env().runUntil([&] { return !detail_->isLoading(); }));
    env().fastForwardBy(1s);
  }
  // The bounty label: as wide as its text plus 26 points, centred in the card.
  void expectAwardFrame() {
    const kit::Rect award = detail_->awardLabel()->frame();
    const double textWidth =
        sizeWithFontAlt(detail_->awardLabel()->text(), detail_->awardLabel()->font(), {200, 20})
            .width;
    EXPECT_DOUBLE_EQ(award.width, textWidth + 26);
    EXPECT_DOUBLE_EQ(award.x + award.width / 2, detail_->backgroundColorView()->bounds().width / 2);
  }

  PXReportDetailViewController* detail_ = nullptr;
};

TEST_F(PXReportDetailViewControllerTest, ShowsTheGivenRecordThenTheServersOne) {
  server().reply("warrant/7", detailAnswer());
  server().stall("warrant/7");
  open(listRecord());

  // First fill, before any answer.
  EXPECT_EQ(detail_->title(), "通缉详情");
  EXPECT_EQ(detail_->nameLabel()->text(), "张三");
  EXPECT_EQ(detail_->awardLabel()->text(), "奖金 5,000");
  expectAwardFrame();
  EXPECT_EQ(detail_->criminalDescLabel()->text(), std::string(17, ' ') + "涉嫌盗窃。");
  EXPECT_EQ(detail_->criminalIDLabel()->text(), "");
  EXPECT_EQ(detail_->genderLabel()->text(), "");
  EXPECT_FALSE(detail_->levelImageView()->image());
  EXPECT_TRUE(detail_->progressHuds()->isShowing());
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("warrant/7") == 1; }));
  const PXFakeAppServer::Request request = server().lastRequest("warrant/7");
  EXPECT_EQ(request.method, "GET");
  EXPECT_FALSE(request.hasQueryMark);

  server().release("warrant/7");
  settle();
  EXPECT_EQ(server().requestCount("warrant/7"), 1u);
  EXPECT_FALSE(detail_->progressHuds()->isShowing());
  EXPECT_EQ(detail_->criminalIDLabel()->text(), "案件编号：A-2014-001");
  const std::pair<kit::Label*, const char*> values[] = {
      {detail_->genderLabel(), "男"},
      {detail_->birthdayLabel(), "1980-01-02"},
      {detail_->heightLabel(), "175cm"},
      {detail_->birthPlaceLabel(), "江苏苏州"},
      {detail_->criminalDateLabel(), "2014-05-06"},
      {detail_->bodyCharacterLabel(), "体瘦"},
      {detail_->specialSymbolsLabel(), "左臂纹身"},
  };
  for (const auto& [label, text] : values) EXPECT_EQ(label->text(), text);
  EXPECT_EQ(detail_->awardLabel()->text(), "奖金 1,234,567");
  expectAwardFrame();
  EXPECT_TRUE(detail_->levelImageView()->image().isSameObject(kit::Image::named("report_pro_a")));
  EXPECT_FALSE(detail_->levelImageView()->isHidden());
  EXPECT_EQ(detail_->levelImageView()->transform(),
            kit::AffineTransform::rotation(PXReportDetailViewController::kBadgeAngle));
  EXPECT_EQ(detail_->criminalDescLabel()->text(),
            std::string(17, ' ') + "涉嫌盗窃，于2014年逃逸。");
  EXPECT_EQ(detail_->dataModel()->case_no, "A-2014-001");
}

TEST_F(PXReportDetailViewControllerTest, EmptyFieldsOfTheAnswerKeepWhatIsShown) {
  struct Case {
    const char* name;
    kit::Dictionary changes;
    std::string shownName;
    std::string shownAward;
    const char* badge;  // null: hidden
  };
  const Case kCases[] = {
      {"empty name, no bounty",
       {{"target_name", " "}, {"bounty", 0}},
       "张三",
       "奖金 5,000",
       "report_pro_a"},
      {"rank 6", {{"rank", 6}, {"target_name", "李四"}}, "李四", "奖金 1,234,567", nullptr},
      {"no rank", {{"rank", nullptr}}, "张三", "奖金 1,234,567", nullptr},
      {"rank 1", {{"rank", 1}}, "张三", "奖金 1,234,567", "report_pub_a"},
      {"rank 4 as text", {{"rank", "4"}}, "张三", "奖金 1,234,567", "report_pro_b"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().reply("warrant/7", detailAnswer(c.changes));
    open(listRecord());
    settle();
    EXPECT_EQ(detail_->nameLabel()->text(), c.shownName);
    EXPECT_EQ(detail_->awardLabel()->text(), c.shownAward);
    EXPECT_EQ(detail_->levelImageView()->isHidden(), c.badge == nullptr);
    if (c.badge) {
      EXPECT_TRUE(detail_->levelImageView()->image().isSameObject(kit::Image::named(c.badge)));
    }
    navigation().popViewController(false);
    env().fastForwardBy(1s);
  }

  // No bounty at all: the label stays zero wide, and the rows below keep their places.
  auto none = listRecord();
  none->award_number = -5;
  server().reply("warrant/7", detailAnswer({{"bounty", -1}}));
  open(none);
  settle();
  EXPECT_EQ(detail_->awardLabel()->frame().width, 0);
  EXPECT_DOUBLE_EQ(detail_->genderLabel()->frame().y - detail_->nameLabel()->frame().maxY(),
                   10 + 25 + 20 + 0.5);
  // And nothing of it is seen: the empty slot under the name is the card's own ground.
  env().fastForwardBy(1s);
  kit::Label* award = detail_->awardLabel();
  // Inside the card's own edge lines.
  const kit::Rect slot = award->superview()->convertRectToView(
      {2, award->frame().y, award->superview()->bounds().width - 4, award->frame().height}, nullptr);
  const kit::Image shot = screenshot();
  const uint32_t ground = shot.bitmap()->straightPixel(static_cast<int>(slot.x + 2), static_cast<int>(slot.midY()));
  int marked = 0;
  std::string where;
  for (int y = static_cast<int>(slot.y); y < static_cast<int>(slot.maxY()); ++y) {
    for (int x = static_cast<int>(slot.x); x < static_cast<int>(slot.maxX()); ++x) {
      const uint32_t pixel = shot.bitmap()->straightPixel(x, y);
      if (pixel == ground) continue;
      if (++marked <= 3) where += " (" + std::to_string(x) + "," + std::to_string(y) + ")=" + std::to_string(pixel);
    }
  }
  EXPECT_EQ(marked, 0) << "ground " << ground << where;
}

TEST_F(PXReportDetailViewControllerTest, FailuresAreSilentAndKeepTheFirstFill) {
  struct Case {
    const char* name;
    PXFakeAppServer::Reply reply;
  };
  const Case kCases[] = {
      {"server error", PXFakeAppServer::Reply::envelope(60401, "稍后")},
      {"reset", PXFakeAppServer::Reply::reset()},
      {"no warrant", PXFakeAppServer::Reply::envelope(0, "", {{"person", {{"id", "7"}}}})},
      {"warrant not a dictionary", PXFakeAppServer::Reply::envelope(0, "", {{"warrant", "7"}})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().reply("warrant/7", c.reply);
    open(listRecord());
    ASSERT_TRUE(env().runUntil([&] { return !detail_->isLoading(); }));
    env().runUntilIdle();
    env().fastForwardBy(199ms);
    EXPECT_TRUE(detail_->progressHuds()->isShowing());
    env().fastForwardBy(1ms);
    EXPECT_FALSE(detail_->progressHuds()->isShowing());
    EXPECT_EQ(detail_->nameLabel()->text(), "张三");
    EXPECT_EQ(detail_->criminalIDLabel()->text(), "");
    EXPECT_TRUE(detail_->dataErrorView() == nullptr || detail_->dataErrorView()->isHidden());
    navigation().popViewController(false);
    env().fastForwardBy(1s);
  }
  // Without a network the request fails at once: the overlay still goes 0.2 s later.
  network().setStatus(kit::NetworkStatus::kNotReachable);
  open(listRecord());
  env().fastForwardBy(200ms);
  EXPECT_FALSE(detail_->progressHuds()->isShowing());
  EXPECT_EQ(detail_->awardLabel()->text(), "奖金 5,000");
}

TEST_F(PXReportDetailViewControllerTest, ContentSizeFollowsTheCard) {
  std::string longText;
  for (int i = 0; i < 60; ++i) longText += "很长的案情描述，";
  struct Case {
    const char* name;
    double
        windowHeight;  // a page taller than the card leaves the first fill at the base view's size
    std::string description;
    bool firstIsBaseView;
  };
  const Case kCases[] = {
      {"short description on a tall screen", 900, "涉嫌盗窃。", true},
      {"long description", 568, longText, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    kit::Screen::main().configure({320, c.windowHeight}, 2);
    kit::Window tall(kit::Rect{0, 0, 320, c.windowHeight});
    auto* stack = tall.setRootViewController(std::make_unique<PXNavigationController>());
    tall.makeKeyAndVisible();
    auto item = listRecord();
    item->criminal_desc = c.description;
    server().reply("warrant/7", detailAnswer({{"case_desc", c.description}}));
    server().stall("warrant/7");
    detail_ = stack->pushViewController(
        kit::ViewController::create<PXReportDetailViewController>(item), false);
    env().runUntilIdle();
    const double W = detail_->baseView()->bounds().width;
    auto cardPlus25 = [&] {
      return kit::Size{W, detail_->backgroundColorView()->frame().height + 25};
    };
    EXPECT_DOUBLE_EQ(detail_->backgroundColorView()->frame().height,
                     detail_->criminalDescLabel()->frame().maxY() + 10);
    EXPECT_EQ(c.firstIsBaseView, cardPlus25().height <= detail_->scrollView()->frame().height);
    EXPECT_EQ(detail_->scrollView()->contentSize(),
              c.firstIsBaseView ? detail_->baseView()->bounds().size() : cardPlus25());
    server().release("warrant/7");
    settle();
    EXPECT_EQ(detail_->scrollView()->contentSize(), cardPlus25());
  }
  kit::Screen::main().configure({320, 568}, 2);
}

TEST_F(PXReportDetailViewControllerTest, SupportClueOpensTheFormWithTheRecordShown) {
  server().reply("warrant/7", detailAnswer());
  server().stall("warrant/7");
  open(listRecord());
  env().fastForwardBy(
      1s);  // the overlay stays while the request runs: the button is pressed by its action
  detail_->supportClueButton()->sendActionsForControlEvents(kit::ControlEvent::kTouchUpInside);
  env().fastForwardBy(1s);
  auto* form = topScreenAs<PXReportSupportClueViewController>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->dataModel().item_id, "7");
  EXPECT_EQ(form->dataModel().case_no, "");
  navigation().popViewController(false);
  env().fastForwardBy(1s);
  server().release("warrant/7");
  settle();
  ASSERT_TRUE(tap(detail_->supportClueButton()));
  env().fastForwardBy(1s);
  form = topScreenAs<PXReportSupportClueViewController>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->dataModel().item_id, "7");
  EXPECT_EQ(form->dataModel().case_no, "A-2014-001");
}

TEST_F(PXReportDetailViewControllerTest, TheIdIsSentAsOnePathSegment) {
  PXRawHttpRecorder recorder;
  PXLiteStorage::sharedInstance().setDomain_server(recorder.baseUrl());
  const std::pair<std::string, std::string> kCases[] = {
      {"7", "GET /warrant/7 HTTP/1.1"},
      {"a/b", "GET /warrant/a%2Fb HTTP/1.1"},
      {"1?x=2#y", "GET /warrant/1%3Fx%3D2%23y HTTP/1.1"},
      {"..", "GET /warrant/%2E%2E HTTP/1.1"},
      {"张 三", "GET /warrant/%E5%BC%A0%20%E4%B8%89 HTTP/1.1"},
  };
  size_t index = 0;
  for (const auto& [id, line] : kCases) {
    SCOPED_TRACE(id);
    open(listRecord(id));
    ASSERT_TRUE(env().runUntil([&] { return recorder.rawRequests().size() > index; }));
    const std::string raw = recorder.rawRequests()[index++];
    EXPECT_EQ(raw.substr(0, raw.find("\r\n")), line);
    navigation().popViewController(false);
    env().fastForwardBy(1s);
  }
}

TEST_F(PXReportDetailViewControllerTest, LeavingWithARequestAndAPicturePendingRunsNothing) {
  const std::string avatar = replyPicture("pics/slow.png", 20, 20);
  server().stall("pics/slow.png");
  server().reply("warrant/7", detailAnswer({{"head_img", avatar}}));
  server().stall("warrant/7");
  auto item = listRecord();
  item->avatar_url = avatar;
  open(item);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("warrant/7") == 1; }));
  ASSERT_TRUE(detail_->avatarImageView()->isLoadingImage());
  navigation().popViewController(false);
  env().fastForwardBy(1s);
  server().release("warrant/7");
  server().release("pics/slow.png");
  ASSERT_TRUE(waitForReplies());
  env().fastForwardBy(1s);
  EXPECT_EQ(item->case_no, "");  // the record the list holds is not touched by a late answer
}

TEST_F(PXReportDetailViewControllerTest, DetailLooksLikeTheGolden) {
  const std::string avatar = replyPicture("pics/d7.png", 110, 137, 0xFF7A8FA6);
  server().reply("warrant/7", detailAnswer({{"head_img", avatar}}));
  open(listRecord());
  settle();
  ASSERT_TRUE(env().runUntil([&] { return !detail_->avatarImageView()->isLoadingImage(); }));
  env().fastForwardBy(1s);
  const kit::testing::GoldenResult result =
      kit::testing::matchesGolden(screenshot(), "reports/report_detail");
  EXPECT_TRUE(result) << result.message;
}

}  // namespace
