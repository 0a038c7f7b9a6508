#include <gtest/gtest.h>

#include "identity/PXAntiFraudSearchController.h"
#include "identity/PXAntiFraudStatusController.h"
#include "kit/net/testing/FakeReachability.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/views/PXErrorImageView.h"

namespace {

using namespace std::chrono_literals;
using Lookup = PXAntiFraudLookup;
using Reply = PXFakeAppServer::Reply;

constexpr char kNumber[] = "13800138000";

std::string ok(const std::string& data) { return R"({"error":0,"message":"","data":)" + data + "}"; }

class PXAntiFraudTwoScreenTest : public PXScreenTest {
 protected:
  PXAntiFraudTwoScreenTest() {
    server().reply(Lookup::kQueryPath, ok(R"({"sid":"S1"})"));
    entry_ = push(kit::ViewController::create<PXAntiFraudSearchController>());
  }
  // Types the number and searches; the result screen is then on top.
  PXAntiFraudStatusController* search() {
    typeText(entry_->phoneNumberBox(), kNumber);
    EXPECT_TRUE(tap(entry_->searchButton()));
    env().fastForwardBy(1s);
    return topScreenAs<PXAntiFraudStatusController>();
  }
  // Waits for the verdict and its fade.
  // Replies arrive in real time, the steps between them take virtual time: both move.
  void waitForStatus(PXAntiFraudStatusController* screen, const char* status) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (screen->status() != status && std::chrono::steady_clock::now() < until) {
      env().fastForwardBy(100ms);
      env().runUntil([&] { return screen->status() == status; }, 5ms);
    }
    EXPECT_EQ(screen->status(), status);
    env().fastForwardBy(1s);
  }
  static std::string toast() { return PXFastServiceAlertView::sharedInstance().visibleText(); }

  PXAntiFraudSearchController* entry_ = nullptr;
};

TEST_F(PXAntiFraudTwoScreenTest, TheResultQueriesOncePollsAndComesBackToAnEmptyEntry) {
  server().replyOnce(Lookup::kResultPath, Reply::envelope(Lookup::kResultNotReady, "稍候"));
  server().reply(Lookup::kResultPath, ok(R"({"status":"2","mark_count":"3","mark_self":"0","desc":"骚扰"})"));
  EXPECT_FALSE(entry_->searchButton()->isEnabled());
  PXAntiFraudStatusController* result = search();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->phoneNumber(), kNumber);
  EXPECT_TRUE(result->isFlipping());
  waitForStatus(result, Lookup::kStatusFraudNetwork);
  EXPECT_EQ(server().requestCount(Lookup::kQueryPath), 1u);
  EXPECT_EQ(server().requestCount(Lookup::kResultPath), 2u);
  EXPECT_EQ(result->tagLabel()->text(), "被网友举报3次");
  // The fade raised both and left them so; the flip goes on behind the verdict.
  EXPECT_EQ(result->animationIconY(), PXAntiFraudStatusController::kRestAnimationIconY - 50);
  EXPECT_EQ(result->searchStatusLabelY(), PXAntiFraudStatusController::kRestSearchStatusLabelY - 50);
  EXPECT_TRUE(result->isFlipping());

  ASSERT_TRUE(tap(result->bottomButton()));  // "再查一个"
  env().fastForwardBy(1s);
  EXPECT_EQ(topScreenAs<PXAntiFraudSearchController>(), entry_);
  EXPECT_EQ(entry_->phoneNumberBox()->text(), "");
  EXPECT_EQ(entry_->topMargin(), PXAntiFraudSearchController::kRestTopMargin);
}

TEST_F(PXAntiFraudTwoScreenTest, VerdictsSetTheReportButtonAndItsMargins) {
  struct Case {
    const char* name;
    const char* data;
    const char* status;
    bool reportShown;
    const char* reportTitle;
    double bottomMargin;
  };
  const Case kCases[] = {
      {"official", R"({"status":"1","mark_count":"0","mark_self":"0","desc":"诈骗"})", Lookup::kStatusFraudOfficial,
       false, "举报该号码", -35},
      {"reported by me", R"({"status":"2","mark_count":"2","mark_self":"1","desc":"x"})", Lookup::kStatusFraudNetwork,
       true, "取消举报", 10},
      {"safe, once reported by me", R"({"status":"0","mark_count":"0","mark_self":"1","desc":"y"})",
       Lookup::kStatusSafe, true, "举报该号码", 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().reply(Lookup::kResultPath, ok(c.data));
    PXAntiFraudStatusController* result = search();
    waitForStatus(result, c.status);
    EXPECT_EQ(!result->topButton()->isHidden(), c.reportShown);
    EXPECT_EQ(result->topButton()->titleForState(kit::ControlState::kNormal).value_or(""), c.reportTitle);
    EXPECT_EQ(result->bottomButtonMargin(), c.bottomMargin);
    navigation().popViewController(false);
    env().fastForwardBy(1s);
  }
  // A green button on a safe verdict with "1" withdraws.
  server().reply(Lookup::kUnmarkPath, ok(R"({"result":"0"})"));
  PXAntiFraudStatusController* result = search();
  waitForStatus(result, Lookup::kStatusSafe);
  ASSERT_TRUE(tap(result->topButton()));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(Lookup::kUnmarkPath) == 1; }));
  EXPECT_EQ(server().requestCount(Lookup::kMarkPath), 0u);
}

TEST_F(PXAntiFraudTwoScreenTest, Code6064OffersToContinueAndGoesBackToTheEntry) {
  server().reply(Lookup::kResultPath, Reply::envelope(6064, "查询过于频繁"));
  PXAntiFraudStatusController* result = search();
  ASSERT_TRUE(env().runUntil([&] { return result->goBackFlag(); }));
  env().fastForwardBy(1s);
  PXErrorImageView* page = result->dataErrorView();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->isHidden());
  EXPECT_EQ(page->button()->titleForState(kit::ControlState::kNormal).value_or(""), "继续查询");
  EXPECT_NE(toast().find("查询过于频繁"), std::string::npos);
  ASSERT_TRUE(tap(page->button()));
  env().fastForwardBy(1s);
  EXPECT_EQ(topScreenAs<PXAntiFraudSearchController>(), entry_);
  EXPECT_EQ(entry_->phoneNumberBox()->text(), "");
}

TEST_F(PXAntiFraudTwoScreenTest, ANetworkFailureDuringAReportShowsTheErrorPageAndReloadLooksUpAgain) {
  server().reply(Lookup::kResultPath, ok(R"({"status":"2","mark_count":"3","mark_self":"0","desc":"骚扰"})"));
  PXAntiFraudStatusController* result = search();
  waitForStatus(result, Lookup::kStatusFraudNetwork);
  network().setStatus(kit::NetworkStatus::kNotReachable);
  ASSERT_TRUE(tap(result->topButton()));
  ASSERT_TRUE(env().runUntil([&] { return result->dataErrorView() && !result->dataErrorView()->isHidden(); }));
  EXPECT_TRUE(result->topButton()->isEnabled());
  EXPECT_EQ(server().requestCount(Lookup::kMarkPath), 0u);

  network().setStatus(kit::NetworkStatus::kReachableViaWiFi);
  ASSERT_TRUE(tap(result->dataErrorView()->button()));
  EXPECT_EQ(result->status(), Lookup::kStatusSearching);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(Lookup::kQueryPath) == 2; }));
  waitForStatus(result, Lookup::kStatusFraudNetwork);
}

TEST_F(PXAntiFraudTwoScreenTest, AQueryAnswerWithoutSidShowsTheServerPageWithoutAToast) {
  server().reply(Lookup::kQueryPath, ok("{}"));
  PXAntiFraudStatusController* result = search();
  ASSERT_TRUE(env().runUntil([&] { return result->dataErrorView() && !result->dataErrorView()->isHidden(); }));
  EXPECT_TRUE(result->dataErrorView()->image().isSameObject(kit::Image::named("base_errorPage_server")));
  EXPECT_EQ(toast(), "");
  EXPECT_EQ(server().requestCount(Lookup::kResultPath), 0u);
}

}  // namespace
