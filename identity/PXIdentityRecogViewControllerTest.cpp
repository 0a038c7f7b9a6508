#include "identity/PXIdentityRecogViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/PXBuildConstants.h"
#include "core/db/PXDBManager.h"
#include "core/social/PXSNSOpenHandle.h"
#include "core/messages/PXMessageHandler.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/Json.h"
#include "kit/base/NotificationCenter.h"
#include "kit/services/testing/FakeQQClient.h"
#include "kit/services/testing/FakeWechatClient.h"
#include "kit/services/testing/FakeWeiboClient.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "testsupport/screen/PXScreenTest.h"

namespace {

using namespace std::chrono_literals;
using Reply = PXFakeAppServer::Reply;

constexpr char kValidNumber[] = "11010519491231002X";
constexpr char kState[] = "user/status/idcard";
constexpr char kApply[] = "idcard/check/apply";

std::string ok(const std::string& data) { return R"({"error":0,"message":"","data":)" + data + "}"; }

class PXIdentityRecogViewControllerTest : public PXScreenTest {
 protected:
  PXIdentityRecogViewControllerTest() {
    PXDBManager::sharedInstance().setupDatabase();
    PXLiteStorage::sharedInstance().setUser_id("L1001");
    server().reply(kState, ok(R"({"status":1,"times":4})"));
  }
  PXIdentityRecogViewController* open() {
    PXIdentityRecogViewController* check = push(kit::ViewController::create<PXIdentityRecogViewController>());
    EXPECT_TRUE(env().runUntil([&] { return check->itemDataModel().has_value(); }));
    return check;
  }
  PXMaskAlertView* topAlert() const { return alerts().empty() ? nullptr : alerts().back(); }
};

TEST_F(PXIdentityRecogViewControllerTest, TheNumberFieldGroupsTypedCharactersAndStopsAtTwentyOne) {
  PXIdentityRecogViewController* check = open();
  kit::TextField* field = check->idNumberTextField();
  typeText(field, "11010519491231002x");
  EXPECT_EQ(field->text(), "110105 1949 1231 002X");
  kit::testing::typeText("1");
  EXPECT_EQ(field->text(), "110105 1949 1231 002X");
  kit::testing::pressDelete();
  EXPECT_EQ(field->text(), "110105 1949 1231 002");

  // A deleted blank stays away until a sixth character is typed again.
  field->setText("110105 ");
  kit::testing::pressDelete();
  EXPECT_EQ(field->text(), "110105");
  kit::testing::pressDelete();
  kit::testing::typeText("5");
  EXPECT_EQ(field->text(), "110105 ");

  // Pasted digits stay as they came, and still make a valid check.
  server().reply(kApply, ok("{}"));
  field->setText("");
  ASSERT_TRUE(kit::testing::paste(kValidNumber));
  EXPECT_EQ(field->text(), kValidNumber);
  check->nameTextField()->setText("张三");
  ASSERT_TRUE(tap(check->verifyButton()));
  EXPECT_TRUE(env().runUntil([&] { return server().requestCount(kApply) == 1; }));
}

TEST_F(PXIdentityRecogViewControllerTest, ATapOutsideTheFieldsClosesTheKeyboard) {
  PXIdentityRecogViewController* check = open();
  for (kit::TextField* field : {check->idNumberTextField(), check->nameTextField()}) {
    ASSERT_TRUE(typeText(field, "1"));
    ASSERT_TRUE(field->isFirstResponder());
    kit::testing::tapAt({160, 400});  // the empty page under the verify button
    EXPECT_FALSE(field->isFirstResponder());
  }
}

TEST_F(PXIdentityRecogViewControllerTest, InvalidEntriesToastInOrderAndSendNothing) {
  struct Case {
    const char* number;
    const char* name;
    const char* toast;
  };
  const Case cases[] = {
      {"", "", "身份证号不能为空"},
      {"   ", "张三", "身份证号不能为空"},
      {kValidNumber, "  ", "姓名不能为空"},
      {"11010519491231002A", "张三", "身份证号不合法"},
      {"110105199001040018", "张三", "身份证号不合法"},
  };
  PXIdentityRecogViewController* check = open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    check->idNumberTextField()->setText(c.number);
    check->nameTextField()->setText(c.name);
    ASSERT_TRUE(tap(check->verifyButton()));
    EXPECT_THAT(toast(), ::testing::HasSubstr(c.toast));
    env().fastForwardBy(5s);
  }
  EXPECT_EQ(server().requestCount(kApply), 0u);
  EXPECT_TRUE(check->verifyButton()->isEnabled());
}

TEST(PXIdentityRecogMaskTest, TheStoredNumberIsNeverTheNumberItself) {
  const std::pair<const char*, const char*> kCases[] = {
      {"11010519900104001X", "110**************X"},
      // Validation reads the number trimmed: white space the field keeps around it.
      {"\t110105199001040017\u3000", "110**************7"},
      {"110105900104001", "***************"},
  };
  for (const auto& [number, stored] : kCases) {
    SCOPED_TRACE(number);
    EXPECT_EQ(PXIdentityRecogViewController::maskedIdNumber(number), stored);
  }
}

TEST_F(PXIdentityRecogViewControllerTest, AnAcceptedCheckIsStoredMaskedAndClearsTheFormWhenConfirmed) {
  server().stall(kApply);
  server().reply(kApply, ok(R"({"sid":90017})"));
  PXIdentityRecogViewController* check = open();
  typeText(check->idNumberTextField(), "110105199001040017");
  typeText(check->nameTextField(), " 张三 ");
  ASSERT_TRUE(tap(check->verifyButton()));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kApply) == 1; }));
  EXPECT_FALSE(check->verifyButton()->isEnabled());
  const auto sent = server().lastRequest(kApply);
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.formValue("idcard"), "110105199001040017");
  EXPECT_EQ(sent.formValue("name"), " 张三 ");
  const std::optional<kit::Value> pos = kit::Json::parse(sent.formValue("pos"));
  ASSERT_TRUE(pos.has_value());
  EXPECT_TRUE(pos->isDictionary());

  server().release(kApply);
  ASSERT_TRUE(env().runUntil([&] { return topAlert() != nullptr; }));
  EXPECT_TRUE(check->verifyButton()->isEnabled());
  EXPECT_EQ(topAlert()->titleLabel()->text(), "验证申请已接受");
  const std::optional<PXIdentityVerifyItem> row =
      PXMessageHandler::sharedInstance().queryVerifyRecordWithSid(std::string("90017"));
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->name, " 张三 ");
  EXPECT_EQ(row->id_number, "110**************7");
  EXPECT_EQ(row->status, 1);

  const size_t reads = server().requestCount(kState);
  ASSERT_TRUE(tapAlertButton(0));
  EXPECT_EQ(check->idNumberTextField()->text(), "");
  EXPECT_EQ(check->nameTextField()->text(), "");
  EXPECT_TRUE(env().runUntil([&] { return server().requestCount(kState) == reads + 1; }));
}

// A check that has reached the server is not taken back when the screen goes:
// its answer is heard, its record stored, and no alert of a screen that has
// gone is shown.
TEST_F(PXIdentityRecogViewControllerTest, ACheckInFlightOutlivesTheScreen) {
  server().stall(kApply);
  server().reply(kApply, ok(R"({"sid":"90018"})"));
  push(kit::ViewController::create<kit::ViewController>());  // the screen it is opened from
  PXIdentityRecogViewController* check = open();
  typeText(check->idNumberTextField(), kValidNumber);
  typeText(check->nameTextField(), "王五");
  ASSERT_TRUE(tap(check->verifyButton()));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kApply) == 1; }));
  navigation().popViewController(false);
  env().runUntilIdle();
  ASSERT_EQ(navigation().viewControllers().size(), 1u);
  server().release(kApply);
  ASSERT_TRUE(env().runUntil([] {
    return PXMessageHandler::sharedInstance().queryVerifyRecordWithSid(std::string("90018")).has_value();
  }));
  env().fastForwardBy(1s);
  EXPECT_TRUE(alerts().empty());
}

// The record of a check is its applicant's, whoever has signed in by the
// time the server accepts it.
TEST_F(PXIdentityRecogViewControllerTest, ACheckAcceptedAfterAnotherSignInIsKeptForItsApplicant) {
  server().stall(kApply);
  server().reply(kApply, ok(R"({"sid":"90019"})"));
  PXIdentityRecogViewController* check = open();
  typeText(check->idNumberTextField(), kValidNumber);
  typeText(check->nameTextField(), "王五");
  ASSERT_TRUE(tap(check->verifyButton()));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kApply) == 1; }));
  PXDBManager& db = PXDBManager::sharedInstance();
  PXLiteStorage::sharedInstance().setUser_id("L2002");
  server().release(kApply);
  ASSERT_TRUE(env().runUntil([&] { return db.count("select count(1) from app_identity_result") == 1; }));
  EXPECT_FALSE(PXMessageHandler::sharedInstance().queryVerifyRecordWithSid(std::string("90019")));
  PXLiteStorage::sharedInstance().setUser_id("L1001");
  const std::optional<PXIdentityVerifyItem> row =
      PXMessageHandler::sharedInstance().queryVerifyRecordWithSid(std::string("90019"));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->name, "王五");
}

TEST_F(PXIdentityRecogViewControllerTest, ARefusedCheckShowsTheServersMessageAndKeepsTheFields) {
  server().reply(kApply, Reply::envelope(1, "今日次数已用完"));
  PXIdentityRecogViewController* check = open();
  check->idNumberTextField()->setText("110105 1949 1231 002X");
  check->nameTextField()->setText("李四");
  ASSERT_TRUE(tap(check->verifyButton()));
  ASSERT_TRUE(env().runUntil([&] { return topAlert() != nullptr; }));
  EXPECT_EQ(topAlert()->messageLabel()->text(), "今日次数已用完");
  EXPECT_EQ(topAlert()->buttons().size(), 1u);
  EXPECT_TRUE(check->verifyButton()->isEnabled());
  EXPECT_EQ(check->idNumberTextField()->text(), "110105 1949 1231 002X");
  EXPECT_EQ(check->nameTextField()->text(), "李四");
}

TEST_F(PXIdentityRecogViewControllerTest, TheStateSetsTheLineTheCaptionAndTheAlert) {
  struct Case {
    const char* data;
    const char* line;
    const char* caption;
    const char* alert;  // empty: none
    size_t buttons;
  };
  const Case cases[] = {
      {R"({"status":-1,"times":0,"limit_tips":"去实名认证","max_times":5})", "（您还有0次验证机会）", "去实名认证",
       "您的试用完5次机会，请前往实名认证，解除次数限制", 2},
      {R"({"status":2,"times":2,"limit_tips":"认证未通过"})", "（您还有2次验证机会）", "认证未通过", "", 0},
      {R"({"status":0,"times":0})", "（您还有0次验证机会）", "实名认证，信息审核中", "信息正在审核中，请耐心等待", 1},
      {R"({"status":1,"times":0})", "（您今天还有0次验证机会）", "我的身份认证", "今天的3次机会用完了，您明天再来吧",
       1},
      {R"({"status":1,"times":0,"verified_max_times":"3"})", "（您今天还有0次验证机会）", "我的身份认证",
       "今天的3次机会用完了，您明天再来吧", 1},
      {R"({"status":7,"times":-1})", "", "", "今天的3次机会用完了，您明天再来吧", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    server().reply(kState, ok(c.data));
    PXIdentityRecogViewController* check = push(kit::ViewController::create<PXIdentityRecogViewController>());
    ASSERT_TRUE(env().runUntil([&] { return check->itemDataModel().has_value(); }));
    EXPECT_EQ(check->leftTimesLabel()->text(), c.line);
    EXPECT_EQ(check->myCardButton()->titleForState(kit::ControlState::kNormal).value_or(""), c.caption);
    if (*c.alert) {
      ASSERT_NE(topAlert(), nullptr);
      EXPECT_EQ(topAlert()->messageLabel()->text(), c.alert);
      EXPECT_EQ(topAlert()->buttons().size(), c.buttons);
      topAlert()->hide();
    } else {
      EXPECT_EQ(topAlert(), nullptr);
    }
    env().runUntilIdle();
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXIdentityRecogViewControllerTest, NoAlertRightAfterAnAuthSuccessButTheNextReadAlerts) {
  server().reply(kState, ok(R"({"status":1,"times":0})"));
  PXIdentityRecogViewController* check = open();
  ASSERT_NE(topAlert(), nullptr);
  topAlert()->hide();
  env().runUntilIdle();

  kit::NotificationCenter::defaultCenter().post(PXIdentityRecogViewController::kAuthSuccessNotification);
  EXPECT_FALSE(check->needShowTimeAlertViewWhenrequestInfo());
  // The answer sets the flag again, without an alert.
  ASSERT_TRUE(env().runUntil([&] { return check->needShowTimeAlertViewWhenrequestInfo(); }));
  EXPECT_EQ(server().requestCount(kState), 2u);
  EXPECT_EQ(topAlert(), nullptr);

  check->getInfo();
  EXPECT_TRUE(env().runUntil([&] { return topAlert() != nullptr; }));
}

TEST_F(PXIdentityRecogViewControllerTest, SharesTheCheckToEachTargetWeiboAfterSigningIn) {
  kit::testing::FakeWechatClient& wechat = kit::testing::FakeWechatClient::install();
  kit::testing::FakeQQClient& qq = kit::testing::FakeQQClient::install();
  kit::testing::FakeWeiboClient& weibo = kit::testing::FakeWeiboClient::install();
  PXIdentityRecogViewController* check = open();
  auto shareTo = [&](int tag) {
    ASSERT_TRUE(tap(check->navigationItem().rightBarButtonItem()->customView()));
    ASSERT_NE(check->share().shareAlertView(), nullptr);
    ASSERT_TRUE(tap(check->share().shareAlertView()->backgroundView()->viewWithTag(tag)));
  };
  const char* title = "身份证查询，查的是真伪，图的是一份安心";
  const char* description = "雇保姆、招工人，用Tollan核对一下身份证，给您的上门服务增添一把安全的锁";
  shareTo(PXSettingShareAlertView::kTagWechatFriend);
  shareTo(PXSettingShareAlertView::kTagWechatMoments);
  ASSERT_EQ(wechat.sentWebPages().size(), 2u);
  EXPECT_EQ(wechat.sentWebPages()[0].title, title);
  EXPECT_EQ(wechat.sentWebPages()[0].description, description);
  EXPECT_EQ(wechat.sentWebPages()[0].pageUrl, kPXDownloadURL);
  EXPECT_EQ(wechat.sentWebPages()[0].scene, kit::WechatWebPage::kSceneChat);
  EXPECT_EQ(wechat.sentWebPages()[1].scene, kit::WechatWebPage::kSceneMoments);
  shareTo(PXSettingShareAlertView::kTagQQ);
  ASSERT_EQ(qq.sentNews().size(), 1u);
  EXPECT_EQ(qq.sentNews()[0].description, description);
  EXPECT_EQ(qq.sentNews()[0].url, kPXDownloadURL);

  // Weibo signs in first and posts once signed in.
  shareTo(PXSettingShareAlertView::kTagWeibo);
  EXPECT_EQ(PXSNSOpenHandle::sharedInstance().shareType(), PXSNSOpenHandle::kShareTypeWeibo);
  ASSERT_EQ(weibo.authorizeRequests().size(), 1u);
  EXPECT_TRUE(weibo.postedStatuses().empty());
  ASSERT_NO_FATAL_FAILURE(signInToWeiboAndExpectTheAppPosted(weibo));
}

TEST_F(PXIdentityRecogViewControllerTest, TheCheckScreenLooksLikeTheGolden) {
  PXIdentityRecogViewController* check = open();
  check->idNumberTextField()->setText("110105 1990 0104 0017");
  env().fastForwardBy(std::chrono::seconds(1));
  const kit::testing::GoldenResult result = kit::testing::matchesGolden(screenshot(), "identity/identity_check");
  EXPECT_TRUE(result) << result.message;
}

}  // namespace
