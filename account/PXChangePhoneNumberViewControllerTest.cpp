#include "account/PXChangePhoneNumberViewController.h"

#include <gtest/gtest.h>

#include "account/PXChangePhoneVerifyCodeViewController.h"
#include "core/PXNotification.h"
#include "core/net/PXRequestKeeper.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/NotificationCenter.h"
#include "kit/testing/EventInjector.h"
#include "testsupport/screen/PXScreenTest.h"

namespace {

using namespace std::chrono_literals;

constexpr char kOldPhone[] = "13800000000";
constexpr char kNewPhone[] = "13900000000";

// The label's text cut where its colour changes, each part with its colour.
std::vector<std::pair<std::string, kit::Color>> colouredParts(const kit::Label& label) {
  const kit::AttributedString text = label.layoutText();
  std::vector<kit::Color> colours(text.text.size(), text.color);
  for (const kit::TextRun& run : text.runs) {
    if (!run.color) continue;
    for (size_t i = run.start; i < run.start + run.length && i < colours.size(); ++i) colours[i] = *run.color;
  }
  std::vector<std::pair<std::string, kit::Color>> parts;
  for (size_t i = 0; i < text.text.size(); ++i) {
    if (parts.empty() || !(parts.back().second == colours[i])) parts.push_back({"", colours[i]});
    parts.back().first += text.text[i];
  }
  return parts;
}

class PXChangePhoneNumberViewControllerTest : public PXScreenTest {
 protected:
  PXChangePhoneNumberViewControllerTest() {
    // The number is changed for the person signed in.
    PXLiteStorage::sharedInstance().setToken("t-L1001");
    PXLiteStorage::sharedInstance().setUser_id("L1001");
    PXLiteStorage::sharedInstance().setPhone(kOldPhone);
    PXLiteStorage::sharedInstance().setUdid("D1");
    root_ = push(kit::ViewController::create<PXBaseViewController>());
  }
  PXChangePhoneNumberViewController* open() {
    return push(kit::ViewController::create<PXChangePhoneNumberViewController>());
  }
  std::string newestAlertMessage() const { return alerts().empty() ? "" : alerts().back()->message(); }
  // Types the number, confirms it and waits for the code screen.
  PXChangePhoneVerifyCodeViewController* reachCodeScreen() {
    server().reply("common/smscode", PXFakeAppServer::Reply::envelope(0));
    PXChangePhoneNumberViewController* screen = open();
    screen->phoneTextField()->setText(kNewPhone);
    if (!tap(screen->rightFinishButton()->superview()) || !tapAlertButton(1)) return nullptr;
    env().runUntil([&] { return topScreenAs<PXChangePhoneVerifyCodeViewController>() != nullptr; }, 3s);
    env().fastForwardBy(400ms);
    return topScreenAs<PXChangePhoneVerifyCodeViewController>();
  }

  PXBaseViewController* root_ = nullptr;
};

TEST_F(PXChangePhoneNumberViewControllerTest, BadOrUnchangedNumbersAreRefusedAndCancellingSendsNothing) {
  PXChangePhoneNumberViewController* screen = open();
  EXPECT_EQ(screen->currentPhoneLabel()->text(), std::string("当前手机号：") + kOldPhone);
  struct Case {
    const char* phone;
    const char* message;
  };
  const Case kCases[] = {
      {"139 00000000", "手机号不正确"},
      {"+8613900000000", "手机号不正确"},
      {kOldPhone, "新手机号和旧手机号一致"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.phone);
    screen->phoneTextField()->setText(c.phone);
    ASSERT_TRUE(tap(screen->rightFinishButton()->superview()));
    EXPECT_EQ(newestAlertMessage(), c.message);
    ASSERT_TRUE(tapAlertButton(0));
  }
  screen->phoneTextField()->setText(kNewPhone);
  ASSERT_TRUE(tap(screen->rightFinishButton()->superview()));
  EXPECT_EQ(newestAlertMessage(), std::string("我们将发送验证码短信到这个号码：") + kNewPhone);
  ASSERT_TRUE(tapAlertButton(0));
  env().runUntilIdle();
  EXPECT_EQ(server().requestCount("common/smscode"), 0u);
}

// Typing while "手机号不正确" is up reaches no field behind it.
TEST_F(PXChangePhoneNumberViewControllerTest, TheBadNumberAlertKeepsTheKeysFromTheField) {
  PXChangePhoneNumberViewController* screen = open();
  kit::TextField* phone = screen->phoneTextField();
  phone->setText("139");
  ASSERT_TRUE(phone->becomeFirstResponder());
  ASSERT_TRUE(tap(screen->rightFinishButton()->superview()));
  ASSERT_EQ(newestAlertMessage(), "手机号不正确");
  ASSERT_TRUE(phone->isFirstResponder());
  EXPECT_FALSE(kit::testing::typeText("12"));
  kit::testing::pressDelete(2);
  EXPECT_EQ(phone->text(), "139");
  ASSERT_TRUE(tapAlertButton(0));
  EXPECT_TRUE(kit::testing::typeText("0"));
  EXPECT_EQ(phone->text(), "1390");
}

TEST_F(PXChangePhoneNumberViewControllerTest, TheLinesShowTheirPartsInTheirOwnColoursFromTheTop) {
  const kit::Color grey = kit::Color::fromARGB(0xFFA1A1A1);
  PXChangePhoneNumberViewController* screen = open();
  using Parts = std::vector<std::pair<std::string, kit::Color>>;
  EXPECT_EQ(colouredParts(*screen->currentPhoneLabel()),
            (Parts{{"当前手机号：", grey}, {kOldPhone, kit::Color::fromARGB(0xFF5C5C5E)}}));
  EXPECT_EQ(screen->currentPhoneLabel()->textAlignment(), kit::TextAlign::kCenter);
  EXPECT_EQ(screen->hintLabel()->lineSpacing(), 3);
  for (const kit::Label* label : {screen->hintLabel(), screen->currentPhoneLabel()})
    EXPECT_EQ(label->verticalAlignment(), kit::VerticalAlignment::kTop);

  PXChangePhoneVerifyCodeViewController* code = reachCodeScreen();
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(colouredParts(*code->sentLabel()),
            (Parts{{"我们已发送", grey}, {"验证码短信", kit::Color::fromARGB(0xFF5897D5)}, {"到这个号码", grey}}));
  EXPECT_EQ(code->sentLabel()->verticalAlignment(), kit::VerticalAlignment::kTop);
  EXPECT_EQ(code->sentLabel()->textAlignment(), kit::TextAlign::kCenter);
}

TEST_F(PXChangePhoneNumberViewControllerTest, WithoutAStoredPhoneTheSecondLineIsThePrefixAlone) {
  PXLiteStorage::sharedInstance().setPhone(std::nullopt);
  EXPECT_EQ(open()->currentPhoneLabel()->text(), "当前手机号：");
}

TEST_F(PXChangePhoneNumberViewControllerTest, CodeFailureShowsTheServerMessage) {
  server().reply("common/smscode", PXFakeAppServer::Reply::envelope(1, "发送过于频繁"));
  PXChangePhoneNumberViewController* screen = open();
  screen->phoneTextField()->setText(kNewPhone);
  ASSERT_TRUE(tap(screen->rightFinishButton()->superview()));
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_TRUE(env().runUntil([&] { return newestAlertMessage() == "发送过于频繁"; }));
  EXPECT_EQ(navigation().topViewController(), screen);
}

TEST_F(PXChangePhoneNumberViewControllerTest, TheCodeIsSentWithCauseTwoAndResendWaitsAMinute) {
  PXChangePhoneVerifyCodeViewController* code = reachCodeScreen();
  ASSERT_NE(code, nullptr);
  const auto& sent = server().lastRequest("common/smscode");
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.formValue("phone_number"), kNewPhone);
  EXPECT_EQ(sent.formValue("cause"), "2");
  EXPECT_EQ(sent.formValue("udid"), "D1");

  // The countdown started as the screen loaded; 400 ms have passed.
  EXPECT_EQ(code->reSendButton()->currentTitle(), "重新发送(60)");
  EXPECT_FALSE(code->reSendButton()->isEnabled());
  env().fastForwardBy(60s);
  EXPECT_EQ(code->reSendButton()->currentTitle(), "重新发送(0)");
  EXPECT_FALSE(code->reSendButton()->isEnabled());
  env().fastForwardBy(1s);
  EXPECT_EQ(code->reSendButton()->currentTitle(), "重新发送");
  EXPECT_TRUE(code->reSendButton()->isEnabled());

  ASSERT_TRUE(tap(code->reSendButton()));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("common/smscode") == 2; }));
  EXPECT_EQ(server().lastRequest("common/smscode").method, "POST");
  ASSERT_TRUE(env().runUntil([&] { return !code->reSendButton()->isEnabled(); }));
  EXPECT_EQ(code->reSendButton()->currentTitle(), "重新发送(60)");
}

TEST_F(PXChangePhoneNumberViewControllerTest, SubmittingTheCode) {
  PXChangePhoneVerifyCodeViewController* code = reachCodeScreen();
  ASSERT_NE(code, nullptr);
  code->verifyCodeTextField()->setText("   ");
  ASSERT_TRUE(tap(code->confirmButton()));
  EXPECT_EQ(newestAlertMessage(), "请输入验证码");
  ASSERT_TRUE(tapAlertButton(0));
  EXPECT_EQ(server().requestCount("user/changephone"), 0u);

  std::vector<kit::Value> posted;
  kit::ObserverToken observer = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kChangePhoneNumberSuccess, [&](const kit::Notification& n) { posted.push_back(n.userInfo); });

  // A failure keeps the stored phone and the screen.
  server().reply("user/changephone", PXFakeAppServer::Reply::envelope(1, "验证码错误"));
  code->verifyCodeTextField()->setText(" 1234 ");
  ASSERT_TRUE(tap(code->confirmButton()));
  ASSERT_TRUE(env().runUntil([&] { return code->progressHub()->labelText() == "修改失败"; }));
  EXPECT_EQ(server().lastRequest("user/changephone").formValue("code"), " 1234 ");
  EXPECT_EQ(server().lastRequest("user/changephone").formValue("phone_number"), kNewPhone);
  env().fastForwardBy(2s);
  EXPECT_EQ(navigation().topViewController(), code);
  EXPECT_EQ(PXLiteStorage::sharedInstance().phone(), kOldPhone);
  EXPECT_TRUE(posted.empty());

  server().reply("user/changephone", PXFakeAppServer::Reply::envelope(0));
  server().stall("user/changephone");
  ASSERT_TRUE(tap(code->confirmButton()));
  EXPECT_EQ(code->progressHub()->labelText(), "  加载中  ");
  server().release("user/changephone");
  ASSERT_TRUE(env().runUntil([&] { return code->progressHub()->labelText() == "修改成功"; }));
  EXPECT_EQ(PXLiteStorage::sharedInstance().phone(), kNewPhone);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0]["phone_number"].asString(), kNewPhone);
  env().fastForwardBy(1s);
  EXPECT_EQ(navigation().topViewController(), code);
  env().fastForwardBy(1s);
  EXPECT_EQ(navigation().topViewController(), root_);
}

// The server may take the change after the user has left the code screen
// (a pop without animation): the change still reaches it, and a number it
// took is stored and announced all the same.
TEST_F(PXChangePhoneNumberViewControllerTest, AChangeSentBeforeLeavingIsStillStoredAndAnnounced) {
  struct Case {
    const char* name;
    PXFakeAppServer::Reply answer;
    bool taken;
  };
  const Case kCases[] = {
      {"taken", PXFakeAppServer::Reply::envelope(0), true},
      {"refused", PXFakeAppServer::Reply::envelope(1, "验证码错误"), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PXLiteStorage::sharedInstance().setPhone(kOldPhone);
    server().clearRequests();
    PXChangePhoneVerifyCodeViewController* code = reachCodeScreen();
    ASSERT_NE(code, nullptr);
    std::vector<kit::Value> posted;
    kit::ObserverToken observer = kit::NotificationCenter::defaultCenter().addObserver(
        PXNotification::kChangePhoneNumberSuccess, [&](const kit::Notification& n) { posted.push_back(n.userInfo); });
    server().reply("user/changephone", c.answer);
    server().stall("user/changephone");
    code->verifyCodeTextField()->setText("1234");
    ASSERT_TRUE(tap(code->confirmButton()));
    navigation().popToRootViewController(false);
    env().runUntilIdle();
    ASSERT_TRUE(outlivesItsScreen("user/changephone"));
    EXPECT_EQ(PXRequestKeeper::sharedInstance().pendingCount(), 0u);
    EXPECT_EQ(PXLiteStorage::sharedInstance().phone(), c.taken ? kNewPhone : kOldPhone);
    ASSERT_EQ(posted.size(), c.taken ? 1u : 0u);
    if (!posted.empty()) {
      EXPECT_EQ(posted[0]["phone_number"].asString(), kNewPhone);
    }
  }
}

}  // namespace
