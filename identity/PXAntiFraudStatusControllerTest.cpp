#include "identity/PXAntiFraudStatusController.h"

#include <gtest/gtest.h>

#include "identity/PXAntiFraudSearchController.h"
#include "identity/PXAntiFraudTestFixture.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/views/PXErrorImageView.h"

namespace {

using namespace std::chrono_literals;
using namespace px_antifraud_test;

// The lookup screen over the number entry that pushes it.
class PXAntiFraudStatusControllerTest : public PXAntiFraudScreenTest {
 protected:
  PXAntiFraudStatusControllerTest() {
    entry_ = push(kit::ViewController::create<PXAntiFraudSearchController>());
  }

  PXAntiFraudStatusController* open() {
    auto screen = kit::ViewController::create<PXAntiFraudStatusController>();
    screen->setPhoneNumber(kNumber);
    return push(std::move(screen));
  }

  // Opens the screen and waits until the verdict of `data` (whose "desc" is `desc`) has faded in.
  PXAntiFraudStatusController* showVerdict(const std::string& data, const std::string& desc) {
    server().reply(kResult, ok(data));
    PXAntiFraudStatusController* screen = open();
    EXPECT_TRUE(env().runUntil([&] { return screen->phoneTypeLabel()->text() == desc; }));
    env().fastForwardBy(1100ms);
    return screen;
  }

  bool errorPageShown(PXAntiFraudStatusController* screen) {
    return !screen->baseView()->isHidden() && screen->dataErrorView() && !screen->dataErrorView()->isHidden();
  }

  PXAntiFraudSearchController* entry_ = nullptr;
};

TEST_F(PXAntiFraudStatusControllerTest, OneQueryOnAppearingThenPollsAndFadesTheVerdictInOverTheFlip) {
  for (int i = 0; i < 2; ++i) server().replyOnce(kResult, Reply::envelope(Lookup::kResultNotReady, "稍候"));
  server().reply(kResult, ok(R"({"status":"2","mark_count":"3","mark_self":"1","desc":"疑似诈骗电话"})"));
  PXAntiFraudStatusController* screen = open();
  EXPECT_EQ(screen->status(), Lookup::kStatusSearching);
  EXPECT_EQ(screen->phoneNumberLabel()->text(), kNumber);
  EXPECT_TRUE(screen->isFlipping());
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kResult) == 1; }));
  EXPECT_EQ(server().lastRequest(kQuery).formValue("phone_number"), kNumber);
  EXPECT_EQ(server().lastRequest(kResult).queryValue("sid"), "S1");

  for (size_t sent = 1; sent <= 2; ++sent) {
    ASSERT_TRUE(env().runUntil([&] { return screen->lookup().isPolling(); }));
    env().fastForwardBy(1s);
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kResult) == sent + 1; }));
  }
  ASSERT_TRUE(env().runUntil([&] { return screen->phoneTypeLabel()->text() == "疑似诈骗电话"; }));
  env().fastForwardBy(599ms);
  EXPECT_EQ(screen->status(), Lookup::kStatusSearching);
  // The fade raised both and leaves them raised.
  EXPECT_EQ(screen->animationIconY(), -100);
  EXPECT_EQ(screen->searchStatusLabelY(), -38);
  env().fastForwardBy(1ms);
  EXPECT_EQ(screen->status(), Lookup::kStatusFraudNetwork);
  EXPECT_EQ(screen->statusIconName(), "anti_fraud_warn");
  EXPECT_EQ(screen->tagLabel()->text(), "被网友举报3次");
  // The user's own report on a number the network marks: the withdrawal look.
  EXPECT_EQ(title(screen->topButton()), "取消举报");
  EXPECT_EQ(screen->buttonMargin(), 41);
  EXPECT_EQ(screen->bottomButtonMargin(), 10);
  EXPECT_EQ(server().requestCount(kQuery), 1u);

  // The flip goes on behind the hidden icon while the screen is shown.
  const int halfTurns = screen->halfTurnsForTesting();
  env().fastForwardBy(2s);
  EXPECT_EQ(screen->halfTurnsForTesting(), halfTurns + 4);
  EXPECT_TRUE(screen->animationIcon()->isHidden());

  // Back to the entry, which is empty.
  ASSERT_TRUE(tap(screen->bottomButton()));
  env().fastForwardBy(1s);
  EXPECT_EQ(topScreenAs<PXAntiFraudSearchController>(), entry_);
  EXPECT_EQ(entry_->phoneNumberBox()->text(), "");
  EXPECT_EQ(server().requestCount(kQuery), 1u);
}

TEST_F(PXAntiFraudStatusControllerTest, VerdictsDecideTheReportButtonAndWhatItsTapSends) {
  struct Case {
    const char* name;
    const char* data;
    const char* desc;
    const char* status;
    bool reportShown;
    const char* reportTitle;
    double bottomButtonMargin;
    const char* sentPath;  // what a tap on the report button sends
  };
  const Case kCases[] = {
      {"no record reported by the user keeps the green look and withdraws",
       R"({"status":"0","mark_count":"0","mark_self":"1","desc":"无诈骗记录"})", "无诈骗记录", Lookup::kStatusSafe, true,
       "举报该号码", 10, kUnmark},
      {"official mark", R"({"status":"1","mark_count":"0","mark_self":"0","desc":"官方诈骗号码"})", "官方诈骗号码",
       Lookup::kStatusFraudOfficial, false, "举报该号码", -35, nullptr},
      {"network mark without mark_self reports",
       R"({"status":"2","mark_count":"2","desc":"疑似诈骗电话"})", "疑似诈骗电话", Lookup::kStatusFraudNetwork, true,
       "举报该号码", 10, kMark},
      {"network mark with another mark_self reports",
       R"({"status":"2","mark_count":"2","mark_self":"2","desc":"网友标记"})", "网友标记", Lookup::kStatusFraudNetwork,
       true, "举报该号码", 10, kMark},
  };
  server().reply(kMark, ok(R"({"result":"1"})"));
  server().reply(kUnmark, ok(R"({"result":"1"})"));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PXAntiFraudStatusController* screen = showVerdict(c.data, c.desc);
    EXPECT_EQ(screen->status(), c.status);
    EXPECT_EQ(screen->topButton()->isHidden(), !c.reportShown);
    EXPECT_EQ(title(screen->topButton()), c.reportTitle);
    EXPECT_EQ(screen->bottomButtonMargin(), c.bottomButtonMargin);
    EXPECT_FALSE(screen->bottomButton()->isHidden());
    if (c.sentPath) {
      const size_t before = server().requestCount(c.sentPath);
      ASSERT_TRUE(tap(screen->topButton()));
      ASSERT_TRUE(env().runUntil([&] { return screen->topButton()->isEnabled(); }));
      EXPECT_EQ(server().requestCount(c.sentPath), before + 1);
      EXPECT_EQ(server().lastRequest(c.sentPath).formValue("phone_number"), kNumber);
    } else {
      EXPECT_FALSE(tap(screen->topButton()));
    }
    navigation().popViewController(false);
    env().runUntilIdle();
  }
  EXPECT_EQ(server().requestCount(kMark) + server().requestCount(kUnmark), 3u);
}

TEST_F(PXAntiFraudStatusControllerTest, ReportsAndWithdrawalsChangeTheVerdictsLook) {
  server().reply(kMark, ok(R"({"result":"0","desc":"举报成功"})"));
  server().reply(kUnmark, ok(R"({"result":"0"})"));
  PXAntiFraudStatusController* screen =
      showVerdict(R"({"status":"0","mark_count":"0","mark_self":"0","desc":"无诈骗记录"})", "无诈骗记录");
  ASSERT_TRUE(tap(screen->topButton()));
  ASSERT_TRUE(env().runUntil([&] { return screen->tipLabel()->text() == "举报成功"; }));
  env().fastForwardBy(250ms);
  EXPECT_EQ(title(screen->topButton()), "取消举报");
  EXPECT_EQ(screen->buttonMargin(), 41);
  EXPECT_EQ(screen->liveIcon()->alpha(), 1);
  EXPECT_EQ(screen->phoneTypeLabel()->text(), "疑似诈骗电话");
  EXPECT_EQ(screen->tagLabel()->text(), "被网友举报1次");
  EXPECT_EQ(screen->status(), Lookup::kStatusSafe);

  ASSERT_TRUE(tap(screen->topButton()));
  ASSERT_TRUE(env().runUntil([&] { return screen->tipLabel()->text() == "已取消举报"; }));
  env().fastForwardBy(250ms);
  EXPECT_EQ(server().requestCount(kUnmark), 1u);
  EXPECT_EQ(title(screen->topButton()), "举报该号码");
  EXPECT_EQ(screen->buttonMargin(), 10);
  EXPECT_EQ(screen->statusIcon()->alpha(), 1);
  EXPECT_TRUE(screen->tagLabel()->isHidden());

  // A withdrawal that brings a network mark to nothing turns it into a no-record verdict.
  navigation().popViewController(false);
  screen = showVerdict(R"({"status":"2","mark_count":"1","mark_self":"1","desc":"疑似诈骗电话"})", "疑似诈骗电话");
  ASSERT_TRUE(tap(screen->topButton()));
  ASSERT_TRUE(env().runUntil([&] { return screen->tipLabel()->text() == "已取消举报"; }));
  env().fastForwardBy(250ms);
  EXPECT_EQ(screen->status(), Lookup::kStatusSafe);
  EXPECT_EQ(screen->buttonMargin(), 10);
  EXPECT_EQ(screen->bottomButtonMargin(), 10);
  EXPECT_EQ(screen->phoneTypeLabel()->text(), "无诈骗记录");
}

TEST_F(PXAntiFraudStatusControllerTest, FailuresOfTheLookupShowTheirErrorPage) {
  struct Case {
    const char* name;
    Reply queryReply;
    const char* toast;
    const char* picture;
    const char* reloadTitle;  // null: the page's own
    bool reloadGoesBack;
  };
  const Case kCases[] = {
      {"unusable answer", Reply::envelope(6064, "数据格式有误"), "数据格式有误", "base_errorPage_server", "继续查询", true},
      {"server code", Reply::envelope(500, "服务器忙"), "服务器忙", "base_errorPage_server", nullptr, false},
      {"no lookup id", Reply::json(ok("{}")), "", "base_errorPage_server", nullptr, false},
      {"no network", Reply::reset(), "", "base_errorPage_wifi", nullptr, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    env().fastForwardBy(10s);  // the previous case's toast is gone
    server().reply(kQuery, c.queryReply);
    PXAntiFraudStatusController* screen = open();
    ASSERT_TRUE(env().runUntil([&] { return errorPageShown(screen); }));
    const size_t queries = server().requestCount(kQuery);
    PXErrorImageView* page = screen->dataErrorView();
    if (*c.toast) {
      EXPECT_NE(toast().find(c.toast), std::string::npos) << toast();
    } else {
      EXPECT_EQ(toast(), "");
    }
    EXPECT_EQ(page->image().isSameObject(kit::Image::named(c.picture)), true);
    if (c.reloadTitle) {
      EXPECT_EQ(title(page->button()), c.reloadTitle);
    }

    server().reply(kQuery, ok(R"({"sid":"S1"})"));
    server().reply(kResult, ok(R"({"status":"0","mark_count":"0","mark_self":"0","desc":"无诈骗记录"})"));
    int verdicts = 0;
    screen->lookup().onVerdict = [&verdicts, shown = screen->lookup().onVerdict](const Lookup::Verdict& verdict) {
      ++verdicts;
      shown(verdict);
    };
    ASSERT_TRUE(tap(page->button()));
    if (c.reloadGoesBack) {
      env().fastForwardBy(1s);
      EXPECT_EQ(topScreenAs<PXAntiFraudSearchController>(), entry_);
      EXPECT_EQ(entry_->phoneNumberBox()->text(), "");
      EXPECT_EQ(server().requestCount(kQuery), queries);
    } else {
      EXPECT_TRUE(screen->baseView()->isHidden());
      EXPECT_EQ(screen->status(), Lookup::kStatusSearching);
      ASSERT_TRUE(env().runUntil([&] { return verdicts == 1; }));
      EXPECT_EQ(server().requestCount(kQuery), queries + 1);
      navigation().popViewController(false);
    }
    env().runUntilIdle();
  }
}

TEST_F(PXAntiFraudStatusControllerTest, ANetworkFailureDuringAReportCoversTheVerdictAndReloadLooksUpAgain) {
  server().reply(kMark, Reply::reset());
  PXAntiFraudStatusController* screen =
      showVerdict(R"({"status":"0","mark_count":"0","mark_self":"0","desc":"无诈骗记录"})", "无诈骗记录");
  ASSERT_TRUE(tap(screen->topButton()));
  ASSERT_TRUE(env().runUntil([&] { return errorPageShown(screen); }));
  EXPECT_EQ(screen->dataErrorView()->contentString(), "请检查您的手机网络设置");
  EXPECT_TRUE(screen->topButton()->isEnabled());
  EXPECT_EQ(toast(), "");

  int verdicts = 0;
  screen->lookup().onVerdict = [&verdicts, shown = screen->lookup().onVerdict](const Lookup::Verdict& verdict) {
    ++verdicts;
    shown(verdict);
  };
  ASSERT_TRUE(tap(screen->dataErrorView()->button()));
  EXPECT_TRUE(screen->baseView()->isHidden());
  EXPECT_EQ(screen->status(), Lookup::kStatusSearching);
  EXPECT_EQ(screen->animationIconY(), -50);
  EXPECT_EQ(screen->searchStatusLabelY(), 12);
  EXPECT_EQ(screen->animationIcon()->alpha(), 1);
  ASSERT_TRUE(env().runUntil([&] { return verdicts == 1; }));
  EXPECT_EQ(server().requestCount(kQuery), 2u);
  env().fastForwardBy(600ms);
  EXPECT_EQ(screen->status(), Lookup::kStatusSafe);
}

}  // namespace
