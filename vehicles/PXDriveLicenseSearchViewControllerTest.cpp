#include "vehicles/PXDriveLicenseSearchViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/kit/KFExtension.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/Text.h"
#include "kit/testing/EventInjector.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/alerts/PXProgressOverlay.h"
#include "vehicles/PXDriveLicenseNumberInput.h"
#include "vehicles/PXDriveSearchResultViewController.h"

namespace {

using ::testing::Contains;
using ::testing::Pair;
using namespace std::chrono_literals;

constexpr char kNotReady[] = R"({"error":60401,"message":"查询中"})";
constexpr char kStarted[] = R"({"error":0,"message":"","data":{"sid":" t-7 "}})";
constexpr char kResult[] =
    R"({"error":0,"message":"","data":{"info":{"xm":"张三","jszh":"320102198001011238","syjf":9},"list":[]}})";

class PXDriveLicenseSearchViewControllerTest : public PXScreenTest {
 protected:
  PXDriveLicenseSearchViewControllerTest() {
    push(kit::ViewController::create<PXBaseViewController>());
    server().reply("driver/info", kStarted);
    server().reply("driver/info/result", kResult);
  }
  PXDriveLicenseSearchViewController* open() {
    return push(kit::ViewController::create<PXDriveLicenseSearchViewController>());
  }
  bool overlayShowing(PXDriveLicenseSearchViewController* form) {
    return form->progressHuds() && form->progressHuds()->isShowing();
  }
  std::string toast() { return trim(PXFastServiceAlertView::sharedInstance().visibleText()); }
};

TEST_F(PXDriveLicenseSearchViewControllerTest, LicenceNumberShaping) {
  enum class Edit { kType, kPaste };
  struct Case {
    const char* name;
    bool archive;
    std::string before;
    Edit edit;
    std::string text;
    std::string after;
  };
  const Case kCases[] = {
      {"typed digits fall in groups", false, "", Edit::kType, "320102198001011238", "320102 1980 0101 1238"},
      {"a 19th character is refused", false, "320102 1980 0101 1238", Edit::kType, "9", "320102 1980 0101 1238"},
      {"a paste gets no blanks", false, "", Edit::kPaste, "320102198001011238", "320102198001011238"},
      {"a typed x is upper case", false, "11010519491231002", Edit::kType, "x", "11010519491231002X"},
      {"a single blank is refused", false, "3201", Edit::kType, " ", "3201"},
      {"the archive takes 12 at most", true, "123456789012", Edit::kType, "3", "123456789012"},
      {"the archive refuses a blank", true, "12", Edit::kType, " ", "12"},
      {"a paste into a shorter archive goes in whole", true, "1234567890", Edit::kPaste, "12345", "123456789012345"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PXDriveLicenseSearchViewController* form = open();
    kit::TextField* field = c.archive ? form->archiveTextField() : form->driveLicenseTextField();
    field->setText(c.before);
    ASSERT_TRUE(field->becomeFirstResponder());
    switch (c.edit) {
      case Edit::kType: ASSERT_TRUE(typeText(field, c.text)); break;
      case Edit::kPaste: field->replaceRange({kit::utf16Length(c.before), 0}, c.text); break;
    }
    EXPECT_EQ(field->text(), c.after);
    navigation().popViewController(false);
    env().runUntilIdle();
  }
  // Typing on after a deleted blank adds none there.
  PXDriveLicenseSearchViewController* form = open();
  ASSERT_TRUE(typeText(form->driveLicenseTextField(), "320102"));
  EXPECT_EQ(form->driveLicenseTextField()->text(), "320102 ");
  kit::testing::pressDelete();
  ASSERT_TRUE(typeText(form->driveLicenseTextField(), "1980"));
  EXPECT_EQ(form->driveLicenseTextField()->text(), "3201021980");
}

// A whole number stays readable in the field on the narrowest screen: it is
// drawn smaller rather than cut off, and the placeholder keeps its size.
TEST_F(PXDriveLicenseSearchViewControllerTest, TheWholeGroupedNumberFitsTheField) {
  PXDriveLicenseSearchViewController* form = open();
  kit::TextField* field = form->driveLicenseTextField();
  EXPECT_EQ(field->textFont().pointSize(), field->font().pointSize());
  ASSERT_TRUE(typeText(field, "320102198001011238"));
  ASSERT_EQ(field->text(), "320102 1980 0101 1238");
  ASSERT_TRUE(field->resignFirstResponder());
  EXPECT_LE(kit::TextMeasure::singleLineWidth(field->text(), field->textFont()), field->bounds().width);
  EXPECT_LT(field->textFont().pointSize(), field->font().pointSize());
  EXPECT_GE(field->textFont().pointSize(), PXDriveLicenseNumberInput::kSmallestFontSize);
}

TEST_F(PXDriveLicenseSearchViewControllerTest, ValidationOrderAndStoredNumbers) {
  struct Case {
    const char* archive;
    const char* number;
    const char* toast;
  };
  const Case kCases[] = {
      {"", "", "档案编号不能为空"},
      {"  ", "320102198001011238", "档案编号不能为空"},
      {"340100", "", "驾驶证号不能为空"},
      {"340100", "320102198001011237", "驾驶证号不合法或暂不支持"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.toast);
    PXDriveLicenseSearchViewController* form = open();
    form->archiveTextField()->setText(c.archive);
    form->driveLicenseTextField()->setText(c.number);
    ASSERT_TRUE(tap(form->queryButton()));
    EXPECT_EQ(toast(), c.toast);
    EXPECT_TRUE(form->queryButton()->isEnabled());
    navigation().popViewController(false);
    env().fastForwardBy(5s);
  }
  EXPECT_EQ(server().requestCount("driver/info"), 0u);
  EXPECT_FALSE(PXLiteStorage::sharedInstance().getLicenseNumber());

  PXDriveLicenseSearchViewController* form = open();
  ASSERT_TRUE(typeText(form->archiveTextField(), "340100"));
  ASSERT_TRUE(typeText(form->driveLicenseTextField(), "11010519491231002x"));
  ASSERT_TRUE(tap(form->queryButton()));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("driver/info") == 1; }));
  EXPECT_EQ(PXLiteStorage::sharedInstance().getLicenseNumber(), "110105 1949 1231 002X");
  EXPECT_EQ(PXLiteStorage::sharedInstance().getLicenseArchiveNumber(), "340100");
  const auto sent = server().lastRequest("driver/info").form;
  EXPECT_THAT(sent, Contains(Pair("jszh", "11010519491231002X")));
  EXPECT_THAT(sent, Contains(Pair("dabh", "340100")));
  EXPECT_THAT(sent, Contains(Pair("force_update", "1")));
}

TEST_F(PXDriveLicenseSearchViewControllerTest, NotReadyFiveTimesThenTheResultPage) {
  for (int i = 0; i < 5; ++i) server().replyOnce("driver/info/result", PXFakeAppServer::Reply::json(kNotReady));
  PXDriveLicenseSearchViewController* form = open();
  form->archiveTextField()->setText("340100");
  form->driveLicenseTextField()->setText("320102 1980 0101 1238");
  ASSERT_TRUE(tap(form->queryButton()));
  EXPECT_FALSE(form->queryButton()->isEnabled());
  for (size_t n = 1; n <= 5; ++n) {
    ASSERT_TRUE(env().runUntil([&] { return form->isWaitingToAskAgain(); }));
    EXPECT_EQ(server().requestCount("driver/info/result"), n);
    EXPECT_TRUE(overlayShowing(form));
    env().fastForwardBy(2800ms);
    EXPECT_EQ(server().requestCount("driver/info/result"), n) << "asked again before 3 s";
    env().fastForwardBy(200ms);
  }
  EXPECT_THAT(server().lastRequest("driver/info/result").queryParams, Contains(Pair("sid", "t-7")));
  ASSERT_TRUE(env().runUntil([&] { return topScreenAs<PXDriveSearchResultViewController>() != nullptr; }));
  EXPECT_EQ(server().requestCount("driver/info/result"), 6u);
  EXPECT_EQ(server().requestCount("driver/info"), 1u);
  EXPECT_TRUE(form->queryButton()->isEnabled());
  ASSERT_TRUE(form->licenseInfoDataModel());
  EXPECT_EQ(topScreenAs<PXDriveSearchResultViewController>()->licenseDataModel().info->xm, "张三");
}

TEST_F(PXDriveLicenseSearchViewControllerTest, BackDuringTheWaitSendsNothingMore) {
  server().reply("driver/info/result", kNotReady);
  PXDriveLicenseSearchViewController* form = open();
  form->archiveTextField()->setText("340100");
  form->driveLicenseTextField()->setText("320102198001011238");
  ASSERT_TRUE(tap(form->queryButton()));
  ASSERT_TRUE(env().runUntil([&] { return form->isWaitingToAskAgain(); }));
  ASSERT_TRUE(tap(form->navigationItem().leftBarButtonItem()->customView()));
  env().fastForwardBy(10s);
  EXPECT_EQ(server().requestCount("driver/info/result"), 1u);
}

TEST_F(PXDriveLicenseSearchViewControllerTest, FailuresEndTheQuery) {
  struct Case {
    const char* start;
    const char* result;
    const char* toast;
  };
  const Case kCases[] = {
      {R"({"error":50001,"message":"档案编号有误"})", kResult, "档案编号有误"},
      {R"({"error":0,"message":"","data":{"sid":""}})", kResult, ""},
      {kStarted, R"({"error":60402,"message":"查询失败"})", "查询失败"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.start);
    server().reply("driver/info", c.start);
    server().reply("driver/info/result", c.result);
    PXDriveLicenseSearchViewController* form = open();
    form->archiveTextField()->setText("340100");
    form->driveLicenseTextField()->setText("320102198001011238");
    ASSERT_TRUE(tap(form->queryButton()));
    ASSERT_TRUE(env().runUntil([&] { return form->queryButton()->isEnabled(); }));
    EXPECT_FALSE(overlayShowing(form));
    EXPECT_EQ(toast(), c.toast);
    EXPECT_EQ(topScreenAs<PXDriveLicenseSearchViewController>(), form);
    navigation().popViewController(false);
    env().fastForwardBy(5s);
  }
}

}  // namespace

namespace {

TEST_F(PXDriveLicenseSearchViewControllerTest, EachSampleButtonOpensItsOwnSample) {
  PXDriveLicenseSearchViewController* form = open();
  struct Case {
    kit::Button* button;
    const char* picture;
  };
  for (const Case& c : {Case{form->tipsButton(), "drive_license_license_tips"},
                        Case{form->archiveTipsButton(), "drive_license_archive_tips"}}) {
    SCOPED_TRACE(c.picture);
    ASSERT_TRUE(tap(c.button));
    env().fastForwardBy(1s);
    PXTipsCardView* card = form->tipsCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->superview(), navigation().view());
    EXPECT_EQ(card->cardView()->frame().size(), (kit::Size{250, 227})) << "a 320-point screen";
    EXPECT_TRUE(card->pictureView()->image().isSameObject(kit::Image::named(c.picture)));
    EXPECT_EQ(card->titleLabel()->frame(), (kit::Rect{0, 17, 250, 19}));
    EXPECT_EQ(card->titleLabel()->font(), kit::Font::named("STHeitiSC-Light", 18));
    EXPECT_FALSE(card->cardView()->isHidden());
    ASSERT_TRUE(tap(card));
    env().fastForwardBy(1s);
    EXPECT_TRUE(card->isHidden());
  }
}

}  // namespace
