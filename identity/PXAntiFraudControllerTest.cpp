#include "identity/PXAntiFraudController.h"

#include <gtest/gtest.h>

#include "core/PXBuildConstants.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/social/PXSNSOpenHandle.h"
#include "identity/PXAntiFraudTestFixture.h"
#include "identity/PXIdentity.h"
#include "kit/gui/Keyboard.h"
#include "kit/gui/Screen.h"
#include "kit/services/testing/FakeQQClient.h"
#include "kit/services/testing/FakeWechatClient.h"
#include "kit/services/testing/FakeWeiboClient.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/base/PXPlaceholderViewController.h"
#include "ui/base/PXViewControllerScreen.h"

namespace {

using namespace std::chrono_literals;
using namespace px_antifraud_test;

class PXAntiFraudControllerTest : public PXAntiFraudScreenTest {
 protected:
  PXAntiFraudController* open() { return push(kit::ViewController::create<PXAntiFraudController>()); }

  // Types the number, taps search and waits until the verdict of `data` has faded in.
  PXAntiFraudController* showVerdict(const std::string& data, PXAntiFraudController* screen = nullptr,
                                     const std::string& number = kNumber) {
    server().reply(kResult, ok(data));
    if (!screen) screen = open();
    const size_t answered = server().requestCount(kResult) + 1;
    screen->searchBox()->setText(number);
    screen->checkSearchButton();
    EXPECT_TRUE(tap(screen->searchButton()));
    env().fastForwardBy(500ms);
    EXPECT_TRUE(env().runUntil([&] { return server().requestCount(kResult) == answered; }));
    waitForAnswer();
    env().fastForwardBy(1100ms);
    return screen;
  }

  // Lets a reply already on its way arrive (real time; virtual time stands still).
  void waitForAnswer() { EXPECT_TRUE(waitForReplies()); }
};

TEST_F(PXAntiFraudControllerTest, TimelineFromTheTapThroughTenNotReadyAnswersToTheVerdict) {
  for (int i = 0; i < 10; ++i) server().replyOnce(kResult, Reply::envelope(Lookup::kResultNotReady, "稍候"));
  server().reply(kResult, ok(R"({"status":"0","mark_count":"0","mark_self":"0","desc":"无诈骗记录"})"));
  PXAntiFraudController* screen = open();
  EXPECT_EQ(screen->status(), Lookup::kStatusSearch);
  EXPECT_FALSE(screen->searchButton()->isEnabled());
  typeText(screen->searchBox(), kNumber);
  ASSERT_TRUE(tap(screen->searchButton()));

  // t = 0: the number is copied and the entry fades out.
  EXPECT_EQ(screen->phoneNumberLabel()->text(), kNumber);
  EXPECT_EQ(screen->searchBox()->alpha(), 0);
  // The keyboard had lifted the entry to 71; the fade lifts it 60 more.
  EXPECT_EQ(screen->mainIconMargin(), 71 - 60);
  env().fastForwardBy(499ms);
  EXPECT_EQ(screen->status(), Lookup::kStatusSearch);
  EXPECT_EQ(server().requestCount(kQuery), 0u);

  // t = 0.5 s: searching, the query goes out, the result request right after its answer.
  env().fastForwardBy(1ms);
  EXPECT_EQ(screen->status(), Lookup::kStatusSearching);
  EXPECT_EQ(screen->mainIconMargin(), 80);
  EXPECT_TRUE(screen->isFlipping());
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kResult) == 1; }));
  const auto query = server().lastRequest(kQuery);
  EXPECT_EQ(query.method, "POST");
  EXPECT_EQ(query.formValue("phone_number"), kNumber);
  EXPECT_EQ(server().lastRequest(kResult).method, "GET");
  EXPECT_EQ(server().lastRequest(kResult).queryValue("sid"), "S1");

  // Each "not ready" brings the next result request one second later.
  for (size_t sent = 1; sent <= 10; ++sent) {
    SCOPED_TRACE(sent);
    ASSERT_TRUE(env().runUntil([&] { return screen->lookup().isPolling(); }));
    env().fastForwardBy(999ms);
    EXPECT_EQ(server().requestCount(kResult), sent);
    env().fastForwardBy(1ms);
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kResult) == sent + 1; }));
  }

  // The verdict: its fade starts 0.1 s after the answer and it shows 0.5 s later.
  ASSERT_TRUE(env().runUntil([&] { return screen->phoneTypeLabel()->text() == "无诈骗记录"; }));
  env().fastForwardBy(99ms);
  EXPECT_EQ(screen->animationIcon()->alpha(), 1);
  const double iconY = screen->animationIcon()->frame().y;
  const double textY = screen->searchingStatusLabel()->frame().y;
  env().fastForwardBy(1ms);
  EXPECT_EQ(screen->animationIcon()->alpha(), 0);
  // It sinks 50 points as it fades, text and all.
  EXPECT_EQ(screen->animationIcon()->frame().y, iconY + 50);
  EXPECT_EQ(screen->searchingStatusLabel()->frame().y, textY + 50);
  env().fastForwardBy(499ms);
  EXPECT_EQ(screen->status(), Lookup::kStatusSearching);
  env().fastForwardBy(1ms);
  EXPECT_EQ(screen->status(), Lookup::kStatusSafe);
  EXPECT_EQ(screen->animationIconY(), -50);
  EXPECT_EQ(server().requestCount(kResult), 11u);
  // The flip ends with the half-turn that was running.
  env().fastForwardBy(500ms);
  EXPECT_FALSE(screen->isFlipping());
  EXPECT_EQ(screen->statusIcon()->alpha(), 1);
}

TEST_F(PXAntiFraudControllerTest, VerdictsShowTheirIconTagAndReportButton) {
  struct Case {
    const char* status;
    const char* icon;
    const char* tag;  // empty: hidden
    uint32_t tagColor;
    bool reportButton;
    double topButtonMargin;
  };
  const Case cases[] = {
      {"0", "anti_fraud_safe", "", 0, true, 10},
      {"1", "anti_fraud_official", "官方标记", 0xFFF26222, false, 41},
      {"2", "anti_fraud_warn", "被网友举报3次", 0xFFF29722, true, 41},
  };
  PXAntiFraudController* screen = open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    showVerdict(std::string(R"({"status":")") + c.status + R"(","mark_count":"3","mark_self":"0","desc":"描述)" +
                    c.status + R"("})",
                screen);
    EXPECT_EQ(screen->statusIconName(), c.icon);
    EXPECT_FALSE(screen->statusIcon()->isHidden());
    EXPECT_EQ(screen->phoneTypeLabel()->text(), std::string("描述") + c.status);
    EXPECT_EQ(screen->tagLabel()->isHidden(), *c.tag == 0);
    if (*c.tag) {
      EXPECT_EQ(screen->tagLabel()->text(), c.tag);
      EXPECT_EQ(screen->tagLabel()->textColor(), kit::Color::fromARGB(c.tagColor));
      EXPECT_EQ(screen->tagLabel()->layer()->borderColor(), kit::Color::fromARGB(c.tagColor));
      EXPECT_GT(screen->tagLabelWidth(), screen->tagLabel()->sizeThatFits({0, 0}).width);
    }
    EXPECT_EQ(screen->bottomButton()->isHidden(), !c.reportButton);
    EXPECT_EQ(title(screen->bottomButton()), "举报该号码");
    EXPECT_EQ(screen->topButtonMargin(), c.topButtonMargin);
    EXPECT_TRUE(screen->searchBox()->isHidden());
    // Another lookup: the entry comes back empty.
    ASSERT_TRUE(tap(screen->topButton()));
    env().fastForwardBy(1s);
    EXPECT_EQ(screen->status(), Lookup::kStatusSearch);
    EXPECT_EQ(screen->searchBox()->text(), "");
    EXPECT_FALSE(screen->searchButton()->isEnabled());
  }
}

TEST_F(PXAntiFraudControllerTest, AReportOnANoRecordVerdictAndItsWithdrawal) {
  PXAntiFraudController* screen = showVerdict(R"({"status":"0","mark_count":0,"mark_self":"0","desc":"普通号码"})");
  server().reply(kMark, ok(R"({"result":"0","desc":"举报成功，感谢您"})"));
  server().reply(kUnmark, ok(R"({"result":0})"));

  server().stall(kMark);  // held, so the button is seen disabled while it waits
  ASSERT_TRUE(tap(screen->bottomButton()));
  EXPECT_FALSE(screen->bottomButton()->isEnabled());
  server().release(kMark);
  ASSERT_TRUE(env().runUntil([&] { return screen->phoneTypeLabel()->text() == "疑似诈骗电话"; }));
  const auto report = server().lastRequest(kMark);
  EXPECT_EQ(report.method, "POST");
  EXPECT_EQ(report.formValue("phone_number"), kNumber);
  ASSERT_EQ(report.form.size(), 2u);
  EXPECT_EQ(report.form[1], (std::pair<std::string, std::string>{"reason", ""}));
  EXPECT_EQ(screen->status(), Lookup::kStatusSafe);
  EXPECT_TRUE(screen->bottomButton()->isEnabled());
  EXPECT_EQ(title(screen->bottomButton()), "取消举报");
  EXPECT_FALSE(screen->tagLabel()->isHidden());
  EXPECT_EQ(screen->tagLabel()->text(), "被网友举报1次");
  EXPECT_EQ(screen->tagLabel()->textColor(), kit::Color::fromARGB(0xFFF29722));
  EXPECT_EQ(screen->liveIconName(), "anti_fraud_warn");
  EXPECT_EQ(screen->liveIcon()->alpha(), 1);
  EXPECT_EQ(screen->statusIcon()->alpha(), 0);
  EXPECT_EQ(screen->topButtonMargin(), 41);
  // The tip shows the server's text for a second, then fades.
  EXPECT_EQ(screen->tipLabel()->text(), "举报成功，感谢您");
  EXPECT_EQ(screen->tipLabel()->alpha(), 1);
  env().fastForwardBy(999ms);
  EXPECT_EQ(screen->tipLabel()->alpha(), 1);
  env().fastForwardBy(1ms);
  EXPECT_EQ(screen->tipLabel()->alpha(), 0);

  ASSERT_TRUE(tap(screen->bottomButton()));
  ASSERT_TRUE(env().runUntil([&] { return screen->phoneTypeLabel()->text() == "无诈骗记录"; }));
  EXPECT_EQ(server().lastRequest(kUnmark).formValue("phone_number"), kNumber);
  EXPECT_EQ(server().lastRequest(kUnmark).formValue("reason"), "");
  EXPECT_TRUE(screen->tagLabel()->isHidden());
  EXPECT_EQ(screen->statusIcon()->alpha(), 1);
  EXPECT_EQ(screen->liveIcon()->alpha(), 0);
  EXPECT_EQ(screen->topButtonMargin(), 10);
  EXPECT_EQ(title(screen->bottomButton()), "举报该号码");
  EXPECT_EQ(screen->tipLabel()->text(), "已取消举报");
  EXPECT_EQ(server().requestCount(kMark), 1u);
}

TEST_F(PXAntiFraudControllerTest, MarkAnswersOnAReportedNumber) {
  // Withdrawing the last report turns a user-reported number into no record.
  PXAntiFraudController* screen = showVerdict(R"({"status":"2","mark_count":"1","mark_self":1,"desc":"骚扰"})");
  EXPECT_EQ(title(screen->bottomButton()), "取消举报");
  server().reply(kUnmark, ok(R"({"result":"0"})"));
  ASSERT_TRUE(tap(screen->bottomButton()));
  ASSERT_TRUE(env().runUntil([&] { return screen->status() == Lookup::kStatusSafe; }));
  EXPECT_EQ(screen->lookup().markCount(), "0");
  EXPECT_EQ(screen->statusIconName(), "anti_fraud_safe");
  EXPECT_EQ(screen->liveIconName(), "anti_fraud_safe");
  EXPECT_EQ(screen->phoneTypeLabel()->text(), "无诈骗记录");
  EXPECT_TRUE(screen->tagLabel()->isHidden());
  EXPECT_EQ(screen->topButtonMargin(), 10);
  EXPECT_FALSE(screen->bottomButton()->isHidden());

  // A report counts up, and the tag grows with the count's digits.
  ASSERT_TRUE(tap(screen->topButton()));
  env().fastForwardBy(1s);
  showVerdict(R"({"status":"2","mark_count":"9","mark_self":"0","desc":"骚扰"})", screen);
  const double width = screen->tagLabelWidth();
  server().reply(kMark, ok(R"({"result":"0","desc":"已举报"})"));
  ASSERT_TRUE(tap(screen->bottomButton()));
  ASSERT_TRUE(env().runUntil([&] { return screen->tagLabel()->text() == "被网友举报10次"; }));
  EXPECT_GT(screen->tagLabelWidth(), width);
  EXPECT_EQ(screen->status(), Lookup::kStatusFraudNetwork);

  // A refused withdrawal only gives the button back.
  server().reply(kUnmark, ok(R"({"result":"1","desc":"不行"})"));
  env().fastForwardBy(2s);
  server().stall(kUnmark);  // held, so the button is seen disabled while it waits
  ASSERT_TRUE(tap(screen->bottomButton()));
  EXPECT_FALSE(screen->bottomButton()->isEnabled());
  server().release(kUnmark);
  ASSERT_TRUE(env().runUntil([&] { return screen->bottomButton()->isEnabled(); }));
  EXPECT_EQ(screen->tagLabel()->text(), "被网友举报10次");
  EXPECT_EQ(title(screen->bottomButton()), "取消举报");
  EXPECT_EQ(screen->tipLabel()->alpha(), 0);
}

// A report belongs to the number it was made on: looking up another number
// while it is on its way leaves the new verdict's count and button alone.
TEST_F(PXAntiFraudControllerTest, AReportStillOnItsWayDoesNotLandOnTheNextNumber) {
  constexpr char kOther[] = "13900139000";
  server().reply(kMark, ok(R"({"result":"0","desc":"已举报"})"));
  server().stall(kMark);
  PXAntiFraudController* screen = showVerdict(R"({"status":"2","mark_count":"9","mark_self":"0","desc":"骚扰"})");
  ASSERT_TRUE(tap(screen->bottomButton()));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kMark) == 1; }));
  ASSERT_TRUE(tap(screen->topButton()));
  env().fastForwardBy(1s);
  showVerdict(R"({"status":"2","mark_count":"5","mark_self":"0","desc":"推销"})", screen, kOther);
  ASSERT_EQ(screen->tagLabel()->text(), "被网友举报5次");
  EXPECT_TRUE(screen->bottomButton()->isEnabled());

  server().release(kMark);
  ASSERT_TRUE(waitForReplies());
  env().fastForwardBy(2s);
  EXPECT_EQ(server().lastRequest(kMark).formValue("phone_number"), kNumber);
  EXPECT_EQ(screen->tagLabel()->text(), "被网友举报5次");
  EXPECT_EQ(title(screen->bottomButton()), "举报该号码");
  EXPECT_NE(screen->tipLabel()->text(), "已举报");

  // The button reports the number on show.
  ASSERT_TRUE(tap(screen->bottomButton()));
  ASSERT_TRUE(env().runUntil([&] { return screen->tagLabel()->text() == "被网友举报6次"; }));
  EXPECT_EQ(server().lastRequest(kMark).formValue("phone_number"), kOther);
  EXPECT_EQ(server().requestCount(kUnmark), 0u);
}

TEST_F(PXAntiFraudControllerTest, TheReportButtonsLookAndItsTapFollowOneRule) {
  // Only "1" means the user's own report; anything else reports.
  struct Case {
    const char* markSelf;  // JSON member, or empty for none
    const char* title;
    const char* path;
  };
  const Case cases[] = {
      {R"("mark_self":"1",)", "取消举报", kUnmark},
      {R"("mark_self":"0",)", "举报该号码", kMark},
      {"", "举报该号码", kMark},
      {R"("mark_self":"yes",)", "举报该号码", kMark},
  };
  server().reply(kMark, ok(R"({"result":"1"})"));
  server().reply(kUnmark, ok(R"({"result":"1"})"));
  PXAntiFraudController* screen = open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markSelf);
    showVerdict(std::string("{") + c.markSelf + R"("status":"2","mark_count":"2","desc":"x"})", screen);
    EXPECT_EQ(title(screen->bottomButton()), c.title);
    const size_t before = server().requestCount(c.path);
    ASSERT_TRUE(tap(screen->bottomButton()));
    ASSERT_TRUE(env().runUntil([&] { return screen->bottomButton()->isEnabled(); }));
    EXPECT_EQ(server().requestCount(c.path), before + 1);
    ASSERT_TRUE(tap(screen->topButton()));
    env().fastForwardBy(1s);
  }
}

TEST_F(PXAntiFraudControllerTest, ServerErrorsAndUnusableAnswersReturnToTheEntryWithTheNumber) {
  struct Case {
    const char* name;
    const char* path;  // the request that fails
    Reply reply;
    const char* toast;
  };
  const Case cases[] = {
      {"query refused", kQuery, Reply::envelope(5000, "查询太频繁"), "查询太频繁"},
      {"result refused", kResult, Reply::envelope(5000, "号码无效"), "号码无效"},
      {"no sid", kQuery, Reply::json(ok(R"({"id":"S1"})")), ""},
      {"result not a dictionary", kResult, Reply::json(ok(R"(["0"])")), ""},
      {"report refused", kMark, Reply::envelope(5000, "举报失败"), "举报失败"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PXAntiFraudController* screen = open();
    server().reply(kQuery, ok(R"({"sid":"S1"})"));
    server().reply(kMark, ok(R"({"result":"0"})"));
    const std::string verdict = R"({"status":"0","mark_self":"0","desc":"d"})";
    if (std::string(c.path) == kMark) {
      showVerdict(verdict, screen);
      ASSERT_EQ(screen->status(), Lookup::kStatusSafe);
      server().reply(kMark, c.reply);
      ASSERT_TRUE(tap(screen->bottomButton()));
      ASSERT_TRUE(env().runUntil([&] { return screen->bottomButton()->isEnabled(); }));
      env().runUntilIdle();
    } else {
      server().reply(c.path, c.reply);
      if (std::string(c.path) != kResult) server().reply(kResult, ok(verdict));
      screen->searchBox()->setText(kNumber);
      screen->checkSearchButton();
      ASSERT_TRUE(tap(screen->searchButton()));
      env().fastForwardBy(500ms);
      ASSERT_TRUE(env().runUntil([&] { return server().requestCount(c.path) > 0; }));
      waitForAnswer();
    }
    const std::string shown = toast();
    EXPECT_EQ(shown.find(c.toast) != std::string::npos && *c.toast, *c.toast != 0) << shown;
    env().fastForwardBy(1100ms);
    EXPECT_EQ(screen->status(), Lookup::kStatusSearch);
    EXPECT_FALSE(screen->searchBox()->isHidden());
    EXPECT_EQ(screen->searchBox()->alpha(), 1);
    EXPECT_EQ(screen->searchBox()->text(), kNumber);
    EXPECT_TRUE(screen->searchButton()->isEnabled());
    EXPECT_EQ(screen->mainIconMargin(), 140);
    navigation().popViewController(false);
    env().fastForwardBy(3s);
    server().clearRequests();
  }
}

TEST_F(PXAntiFraudControllerTest, ANetworkFailureShowsTheErrorPageAndReloadSearchesAgain) {
  server().reply(kQuery, Reply::reset());
  PXAntiFraudController* screen = open();
  typeText(screen->searchBox(), kNumber);
  ASSERT_TRUE(tap(screen->searchButton()));
  env().fastForwardBy(500ms);
  ASSERT_TRUE(env().runUntil([&] { return screen->dataErrorView() && !screen->baseView()->isHidden(); }));
  PXErrorImageView* page = screen->dataErrorView();
  EXPECT_FALSE(page->isHidden());
  EXPECT_FALSE(page->backgroundImageView()->isHidden());
  EXPECT_EQ(page->titleString(), "网络请求失败");
  // The half-turn that was running still finishes.
  EXPECT_TRUE(screen->isFlipping());

  // Reloading while that half-turn runs carries the same flip on: two half-turns a second.
  server().reply(kQuery, ok(R"({"sid":"S2"})"));
  server().stall(kResult);
  const int halfTurns = screen->halfTurnsForTesting();
  ASSERT_TRUE(tap(page->button()));
  EXPECT_TRUE(screen->baseView()->isHidden());
  EXPECT_EQ(screen->status(), Lookup::kStatusSearching);
  EXPECT_EQ(screen->animationIconY(), -50);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kQuery) == 2; }));
  EXPECT_EQ(server().lastRequest(kQuery).formValue("phone_number"), kNumber);
  env().fastForwardBy(2s);
  EXPECT_EQ(screen->halfTurnsForTesting(), halfTurns + 4);
  server().release(kResult);
}

TEST_F(PXAntiFraudControllerTest, NumberEntryKeepsOnlyPhoneCharactersUpToTwenty) {
  PXAntiFraudController* screen = open();
  kit::TextField* box = screen->searchBox();
  struct Case {
    const char* start;
    const char* typed;    // typed key by key
    const char* pasted;   // pasted at once
    const char* expected;
  };
  const Case cases[] = {
      {"", "138 0013-8000", "", "13800138000"},
      {"", "", "+86 138-0013 8000", "+8613800138000"},
      {"123456789012345", "", "123456", "123456789012345"},
      {"123456789012345", "", "12345", "12345678901234512345"},
      {"12345678901234567890", "1", "", "12345678901234567890"},
      {"", "", "--  --", ""},
      {"", "*", "", "*"},
      {"", "#a", "", "#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + "|" + c.typed + "|" + c.pasted);
    box->setText(c.start);
    ASSERT_TRUE(typeText(box, c.typed));
    if (*c.pasted) kit::testing::paste(c.pasted);
    EXPECT_EQ(box->text(), c.expected);
    EXPECT_EQ(screen->searchButton()->isEnabled(), *c.expected != 0);
  }
  // A deletion goes through even with a full box.
  box->setText("12345678901234567890");
  kit::testing::pressDelete();
  EXPECT_EQ(box->text(), "1234567890123456789");
  kit::testing::pressDelete(19);
  EXPECT_EQ(box->text(), "");
  EXPECT_FALSE(screen->searchButton()->isEnabled());
}

// What the box refuses is said: a number is never looked up other than typed without a word.
TEST_F(PXAntiFraudControllerTest, TheBoxSaysWhyItRefusesWhatWasTyped) {
  PXAntiFraudController* screen = open();
  kit::TextField* box = screen->searchBox();
  PXFastServiceAlertView& toast = PXFastServiceAlertView::sharedInstance();
  ASSERT_TRUE(typeText(box, "12"));
  EXPECT_EQ(toast.visibleText(), "");
  ASSERT_TRUE(typeText(box, "ab"));
  EXPECT_EQ(box->text(), "12");
  EXPECT_NE(toast.visibleText().find(PXAntiFraudController::kOnlyDigitsText), std::string::npos);
  env().fastForwardBy(5s);
  EXPECT_EQ(toast.visibleText(), "");

  box->setText("12345678901234567890");
  ASSERT_TRUE(typeText(box, "1"));
  EXPECT_EQ(box->text(), "12345678901234567890");
  EXPECT_NE(toast.visibleText().find(PXAntiFraudController::kTooLongText), std::string::npos);
}

TEST_F(PXAntiFraudControllerTest, TheKeyboardLiftsTheEntryOnlyWhenRoomIsShort) {
  struct Case {
    double screenHeight;
    double keyboard;
    double margin;
  };
  const Case cases[] = {{480, 216, -17}, {568, 216, 71}, {568, 147, 140}, {667, 216, 140}};
  PXAntiFraudController* screen = open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screenHeight);
    kit::Screen::main().configure({320, c.screenHeight}, 2);
    kit::Keyboard::shared().setHeight(c.keyboard);
    ASSERT_TRUE(typeText(screen->searchBox(), "1"));
    env().fastForwardBy(500ms);
    EXPECT_EQ(screen->mainIconMargin(), c.margin);
    EXPECT_EQ(screen->mainIcon()->frame().origin().y, c.margin);
    // A touch outside the controls closes the keyboard.
    kit::testing::tapAt({160, 80});
    env().fastForwardBy(500ms);
    EXPECT_FALSE(screen->searchBox()->isFirstResponder());
    EXPECT_EQ(screen->mainIconMargin(), 140);
  }
  kit::Screen::main().configure({320, 568}, 2);
}

TEST_F(PXAntiFraudControllerTest, LeavingWhilePollingSendsNothingMore) {
  server().reply(kResult, Reply::envelope(Lookup::kResultNotReady, ""));
  push(kit::ViewController::create<PXPlaceholderViewController>("home"));
  PXAntiFraudController* screen = open();
  typeText(screen->searchBox(), kNumber);
  ASSERT_TRUE(tap(screen->searchButton()));
  env().fastForwardBy(500ms);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kResult) == 1; }));
  ASSERT_TRUE(env().runUntil([&] { return screen->lookup().isPolling(); }));
  env().fastForwardBy(1s);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kResult) == 2; }));
  kit::WeakPtr<PXAntiFraudController> weak = screen->weakPtrForTesting();
  navigation().popViewController(false);
  env().runUntilIdle();
  EXPECT_FALSE(weak);
  env().fastForwardBy(10s);
  waitForAnswer();
  env().fastForwardBy(10s);
  EXPECT_LE(server().requestCount(kResult), 2u);
}

TEST_F(PXAntiFraudControllerTest, SharesTheLookupWithItsOwnTexts) {
  kit::testing::FakeWechatClient& wechat = kit::testing::FakeWechatClient::install();
  kit::testing::FakeQQClient& qq = kit::testing::FakeQQClient::install();
  kit::testing::FakeWeiboClient& weibo = kit::testing::FakeWeiboClient::install();
  PXAntiFraudController* screen = open();
  auto shareTo = [&](int tag) {
    ASSERT_TRUE(tap(screen->navigationItem().rightBarButtonItem()->customView()));
    ASSERT_NE(screen->share().shareAlertView(), nullptr);
    ASSERT_TRUE(tap(screen->share().shareAlertView()->backgroundView()->viewWithTag(tag)));
  };
  shareTo(PXSettingShareAlertView::kTagWechatMoments);
  ASSERT_EQ(wechat.sentWebPages().size(), 1u);
  EXPECT_EQ(wechat.sentWebPages()[0].title, "Tollan电话防诈骗，任何时候为您护航");
  EXPECT_EQ(wechat.sentWebPages()[0].description, "中奖，洗黑钱，积分可兑换，动动手指立马分辨");
  EXPECT_EQ(wechat.sentWebPages()[0].pageUrl, kPXDownloadURL);
  EXPECT_EQ(wechat.sentWebPages()[0].scene, kit::WechatWebPage::kSceneMoments);
  shareTo(PXSettingShareAlertView::kTagQQ);
  ASSERT_EQ(qq.sentNews().size(), 1u);
  EXPECT_EQ(qq.sentNews()[0].title, "Tollan电话防诈骗，任何时候为您护航");
  shareTo(PXSettingShareAlertView::kTagWeibo);
  EXPECT_EQ(PXSNSOpenHandle::sharedInstance().shareType(), PXSNSOpenHandle::kShareTypeWeibo);
  EXPECT_EQ(weibo.authorizeRequests().size(), 1u);
}

TEST_F(PXAntiFraudControllerTest, TheHomeButtonOpensTheLookup) {
  PXIdentity::registerScreens();
  std::unique_ptr<kit::ViewController> screen =
      PXViewControllerScreen::controllerOf(PXScreenRegistry::sharedInstance().create("PXAntiFraudController"));
  ASSERT_NE(dynamic_cast<PXAntiFraudController*>(screen.get()), nullptr);
  auto* lookup = push(std::unique_ptr<PXAntiFraudController>(static_cast<PXAntiFraudController*>(screen.release())));
  EXPECT_EQ(lookup->title(), "电话防诈骗");
  EXPECT_TRUE(lookup->baseView()->isHidden());
}

TEST_F(PXAntiFraudControllerTest, EntryAndReportedVerdictLookLikeTheGoldens) {
  PXAntiFraudController* screen = open();
  screen->searchBox()->setText(kNumber);
  screen->checkSearchButton();
  env().fastForwardBy(1s);
  kit::testing::GoldenResult result = kit::testing::matchesGolden(screenshot(), "identity/anti_fraud_entry");
  EXPECT_TRUE(result) << result.message;

  showVerdict(R"({"status":"2","mark_count":"12","mark_self":"0","desc":"疑似推销电话"})", screen);
  result = kit::testing::matchesGolden(screenshot(), "identity/anti_fraud_network");
  EXPECT_TRUE(result) << result.message;
}

}  // namespace
