#include "identity/PXIdentityResultViewController.h"

#include <gtest/gtest.h>

#include "core/db/PXDBManager.h"
#include "core/launch/PXFastLaunchService.h"
#include "core/launch/PXWindow.h"
#include "core/launch/PXScreen.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/messages/PXMessageHandler.h"
#include "core/storage/PXLiteStorage.h"
#include "identity/PXIdentity.h"
#include "identity/PXIdentityRecogViewController.h"
#include "kit/gui/NavigationController.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "ui/PXInterfaceKit.h"
#include "ui/base/PXViewControllerScreen.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/base/PXPlaceholderViewController.h"

namespace {

constexpr char kState[] = "user/status/idcard";
constexpr char kInfo[] = "idcard/check/info";

std::string ok(const std::string& data) { return R"({"error":0,"message":"","data":)" + data + "}"; }

PXPushMessage result(const std::string& sid, int32_t status) {
  PXPushMessage message;
  message.msg_type = 2015;
  message.sid = sid;
  message.status = status;
  return message;
}

class PXIdentityResultViewControllerTest : public PXScreenTest {
 protected:
  PXIdentityResultViewControllerTest() {
    PXDBManager::sharedInstance().setupDatabase();
    PXLiteStorage::sharedInstance().setUser_id(kMe);
    server().reply(kState, ok(R"({"status":1,"times":2})"));
  }
  PXIdentityResultViewController* open(const PXPushMessage& message) {
    auto* screen = push(kit::ViewController::create<PXIdentityResultViewController>(message));
    EXPECT_TRUE(env().runUntil([&] { return screen->itemDataModel().has_value(); }));
    return screen;
  }
  // A check already stored under sid "s-1", so no lookup is needed.
  static void storeCheck(const std::string& name = "张三", const std::string& sid = "s-1",
                         const std::string& applicant = kMe) {
    PXIdentityVerifyItem item;
    item.sid = sid;
    item.name = name;
    item.id_number = "110**************7";
    item.status = 1;
    PXMessageHandler::sharedInstance().saveIdentityVerifyRecord(item, applicant);
  }
  static constexpr char kMe[] = "L1001";
};

TEST_F(PXIdentityResultViewControllerTest, AStoredCheckShowsAtOnceWithTheMessagesStatus) {
  storeCheck();
  PXIdentityResultViewController* screen = open(result("s-1", 0));
  EXPECT_EQ(screen->title(), "验证结果");
  EXPECT_EQ(screen->nameLabel()->text(), "张三");
  EXPECT_EQ(screen->idNumberLabel()->text(), "110**************7");
  EXPECT_EQ(screen->resultStampName(), "idReco_result_error");
  EXPECT_EQ(server().requestCount(kInfo), 0u);

  // The next result on the same screen: status 1 now matches.
  screen->setMessageData(result("s-1", 1));
  screen->refreshView();
  EXPECT_EQ(screen->resultStampName(), "idReco_result_correct");
}

// Covered, the screen lets its view go on a memory warning but keeps its
// content; shown again, it reads the state again over one card, not two.
TEST_F(PXIdentityResultViewControllerTest, AMemoryWarningWhileCoveredKeepsOneCard) {
  storeCheck();
  PXIdentityResultViewController* screen = open(result("s-1", 1));
  const size_t built = screen->baseView()->subviews().size();
  kit::View* base = screen->baseView();
  push(kit::ViewController::create<PXBaseViewController>());
  screen->didReceiveMemoryWarning();
  ASSERT_FALSE(screen->isViewLoaded());
  navigation().popViewController(false);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kState) == 2; }));
  env().runUntilIdle();
  ASSERT_EQ(screen->baseView(), base);
  EXPECT_EQ(base->subviews().size(), built);
  EXPECT_EQ(kit::testing::findViews(base, [](kit::View& v) { return v.name() == "nameLabel"; }).size(), 1u);
  EXPECT_EQ(screen->nameLabel()->text(), "张三");
}

TEST_F(PXIdentityResultViewControllerTest, AnUnknownCheckIsLookedUpWithItsSidEscapedAndNoSidIsSaid) {
  struct Case {
    const char* sid;
    size_t lookups;
  };
  server().reply(kInfo, ok(R"({"name":" 李四 ","idcard":"320***********1234","status":"1"})"));
  const Case cases[] = {{"77", 1}, {"a&b=c #1", 1}, {"", 0}};
  size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sid);
    PXIdentityResultViewController* screen = open(result(c.sid, 0));
    sent += c.lookups;
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kInfo) == sent; }));
    env().runUntilIdle();
    if (c.lookups) {
      const auto request = server().lastRequest(kInfo);
      ASSERT_EQ(request.queryParams.size(), 1u);
      EXPECT_EQ(request.queryValue("sid"), c.sid);
      ASSERT_TRUE(env().runUntil([&] { return screen->nameLabel()->text() == "李四"; }));
      EXPECT_EQ(screen->idNumberLabel()->text(), "320***********1234");
      EXPECT_EQ(screen->resultStampName(), "idReco_result_correct");
    } else {
      // No check named: the card says so instead of showing empty lines.
      EXPECT_EQ(screen->resultStampName(), "");
      EXPECT_TRUE(screen->nameLabel()->isHidden());
      EXPECT_TRUE(screen->idNumberLabel()->isHidden());
      EXPECT_FALSE(screen->noResultLabel()->isHidden());
      EXPECT_FALSE(screen->noResultLabel()->superview()->isHidden());
      EXPECT_EQ(screen->noResultLabel()->text(), "这条消息没有附带验证结果");
      // The next message names one: its lines come back.
      screen->setMessageData(result("77", 1));
      screen->refreshView();
      ASSERT_TRUE(env().runUntil([&] { return screen->nameLabel()->text() == "李四"; }));
      EXPECT_FALSE(screen->nameLabel()->isHidden());
      EXPECT_TRUE(screen->noResultLabel()->isHidden());
      ++sent;
    }
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

// Every name reads whole before the stamp's ring, however long: the font
// steps down, and a name too long even then takes a second line.
TEST_F(PXIdentityResultViewControllerTest, AMatchingResultLooksLikeTheGoldenAndEveryNameReadsWhole) {
  const auto inWindow = [](const kit::View* v) { return v->convertRectToView(v->bounds(), nullptr); };
  int checks = 0;
  for (const char* name : {"欧阳娜娜", "Wang Wu", "阿卜杜热合曼·买买提", "Muhammad Abdullah bin Rashid"}) {
    SCOPED_TRACE(name);
    const std::string sid = "s-" + std::to_string(++checks);
    storeCheck(name, sid);
    PXIdentityResultViewController* screen = open(result(sid, 1));
    ASSERT_TRUE(env().runUntil([&] { return !screen->timeLeftLabel()->text().empty(); }));
    env().fastForwardBy(std::chrono::seconds(1));
    const kit::Label* idNumber = screen->idNumberLabel();
    EXPECT_LE(idNumber->sizeThatFits({10000, idNumber->frame().height}).width, idNumber->frame().width);
    // On one line the name is no wider than its label; wrapped, it needs no more lines than its label shows.
    const kit::Label* shown = screen->nameLabel();
    if (shown->numberOfLines() == 1) {
      EXPECT_LE(shown->sizeThatFits({10000, shown->frame().height}).width, shown->frame().width);
    } else {
      kit::Label unlimited(shown->frame());
      unlimited.setFont(shown->font());
      unlimited.setText(shown->text());
      unlimited.setNumberOfLines(0);
      unlimited.setLineBreakMode(kit::LineBreakMode::kWordWrap);
      EXPECT_LE(unlimited.sizeThatFits({shown->frame().width, 0}).height, shown->frame().height);
    }
    EXPECT_GE(shown->font().pointSize(), 12);
    // The stamp's ring lies inside the card and clear of the name.
    const kit::Rect card = inWindow(shown->superview());
    const kit::Rect stamp = inWindow(screen->resultImageView());
    const kit::Rect ring{stamp.x + 10, stamp.y + 10, stamp.width - 20, stamp.height - 20};
    EXPECT_LE(ring.maxX(), card.maxX());
    EXPECT_FALSE(ring.intersects(inWindow(shown)));
    EXPECT_GE(inWindow(shown).y, card.y);
    if (std::string(name) == "欧阳娜娜") {
      kit::testing::GoldenResult golden = kit::testing::matchesGolden(screenshot(), "identity/identity_result");
      EXPECT_TRUE(golden) << golden.message;
    }
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

// The lookup belongs to the message it was asked for: once the screen shows
// the next result, a late answer for the earlier one must not draw over it.
TEST_F(PXIdentityResultViewControllerTest, ALateLookupDoesNotOverwriteTheNextResult) {
  server().reply(kInfo, ok(R"({"name":"李四","idcard":"320***********1234","status":1})"));
  server().stall(kInfo);
  storeCheck("王五", "s-2");
  PXIdentityResultViewController* screen = open(result("s-1", 1));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kInfo) == 1; }));

  screen->setMessageData(result("s-2", 0));
  screen->refreshView();
  EXPECT_EQ(screen->nameLabel()->text(), "王五");
  server().release(kInfo);
  ASSERT_TRUE(waitForReplies());
  EXPECT_EQ(screen->nameLabel()->text(), "王五");
  EXPECT_EQ(screen->idNumberLabel()->text(), "110**************7");
  EXPECT_EQ(screen->resultStampName(), "idReco_result_error");
}

// Another person's check kept on this phone is theirs alone: its result
// reaching the signed-in person is asked of the server as them, and shows
// what the server gives, or nothing when it refuses.
TEST_F(PXIdentityResultViewControllerTest, AnotherPersonsKeptCheckIsAskedOfTheServerAsTheSignedInPerson) {
  storeCheck("韩梅", "s-A", "L2002");
  struct Case {
    const char* what;
    PXFakeAppServer::Reply answer;
    const char* name;
    const char* stamp;
  };
  const Case cases[] = {
      {"given", PXFakeAppServer::Reply::envelope(
                    0, "", kit::Value{{"name", "韩梅"}, {"idcard", "440***********1234"}, {"status", 1}}),
       "韩梅", "idReco_result_correct"},
      {"refused", PXFakeAppServer::Reply::envelope(403, "无权查看"), "", ""},
  };
  size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server().reply(kInfo, c.answer);
    PXIdentityResultViewController* screen = open(result("s-A", 1));
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kInfo) == sent + 1; }));
    ++sent;
    EXPECT_EQ(server().lastRequest(kInfo).header("uid"), kMe);
    ASSERT_TRUE(waitForReplies());
    env().runUntilIdle();
    EXPECT_EQ(screen->nameLabel()->text(), c.name);
    EXPECT_NE(screen->idNumberLabel()->text(), "110**************7");
    EXPECT_EQ(screen->resultStampName(), c.stamp);
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXIdentityResultViewControllerTest, AFailedLookupChangesNothingAndToastsNothing) {
  server().reply(kInfo, PXFakeAppServer::Reply::envelope(1, "查询失败"));
  PXIdentityResultViewController* screen = open(result("88", 1));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kInfo) == 1; }));
  // Only once the failure was handled does "nothing changed" mean anything.
  ASSERT_TRUE(env().runUntil([&] { return !screen->isLookingUp(); }));
  env().runUntilIdle();
  EXPECT_EQ(server().requestCount(kInfo), 1u);
  EXPECT_EQ(screen->nameLabel()->text(), "");
  EXPECT_EQ(screen->resultStampName(), "");
  EXPECT_EQ(PXFastServiceAlertView::sharedInstance().visibleText(), "");
}

TEST_F(PXIdentityResultViewControllerTest, TheRemainingChecksPickTextAndButton) {
  struct Case {
    const char* data;
    const char* text;
    const char* button;  // empty: hidden
  };
  const Case cases[] = {
      {R"({"status":1,"times":2})", "你还有2次验证机会哦~", "继续验证"},
      {R"({"status":2,"times":0})", "3次试用机会用完了，\n实名认证后每天有3次机会哦~", "我要实名认证"},
      {R"({"status":-1,"times":0,"max_times":5,"verified_max_times":"10"})",
       "5次试用机会用完了，\n实名认证后每天有10次机会哦~", "我要实名认证"},
      {R"({"status":1,"times":0})", "今天的3次机会用完了，\n您只能明天再来了哦~", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    server().reply(kState, ok(c.data));
    PXIdentityResultViewController* screen = open(result("", 1));
    EXPECT_EQ(screen->timeLeftLabel()->text(), c.text);
    EXPECT_EQ(screen->verifyButton()->isHidden(), *c.button == 0);
    if (*c.button) {
      EXPECT_EQ(screen->verifyButton()->titleForState(kit::ControlState::kNormal).value_or(""), c.button);
    }
    navigation().popViewController(false);
    env().runUntilIdle();
  }

  server().reply(kState, PXFakeAppServer::Reply::envelope(1, "状态不可用"));
  PXIdentityResultViewController* failed =
      push(kit::ViewController::create<PXIdentityResultViewController>(result("", 1)));
  ASSERT_TRUE(env().runUntil([] { return !PXFastServiceAlertView::sharedInstance().visibleText().empty(); }));
  EXPECT_NE(PXFastServiceAlertView::sharedInstance().visibleText().find("状态不可用"), std::string::npos);
  EXPECT_TRUE(failed->timeLeftLabel()->isHidden());
  EXPECT_TRUE(failed->verifyButton()->isHidden());
}

TEST_F(PXIdentityResultViewControllerTest, ContinuingReplacesTheResultWithAFreshCheck) {
  push(kit::ViewController::create<PXPlaceholderViewController>("home"));
  kit::ViewController* oldCheck = push(kit::ViewController::create<PXIdentityRecogViewController>());
  PXIdentityResultViewController* screen = open(result("", 1));
  env().fastForwardBy(std::chrono::seconds(1));  // the progress overlay goes
  ASSERT_TRUE(tap(screen->verifyButton()));
  env().runUntilIdle();
  const std::vector<kit::ViewController*> stack = navigation().viewControllers();
  ASSERT_EQ(stack.size(), 3u);
  EXPECT_EQ(stack[1], oldCheck);
  EXPECT_NE(dynamic_cast<PXIdentityRecogViewController*>(stack[2]), nullptr);
  EXPECT_NE(stack[2], oldCheck);
  navigation().popViewController(false);
  env().runUntilIdle();
  EXPECT_EQ(navigation().topViewController(), oldCheck);
}

// Both screens lead to the user's own identity verification with the state they hold.
TEST_F(PXIdentityResultViewControllerTest, TheOwnVerificationOpensWithTheStateAndItsOrigin) {
  std::vector<kit::Value> opened;
  PXScreenRegistry::sharedInstance().registerScreen(PXMessageScreen::kMyIdentityRecognize,
                                                    [&opened](const kit::Value& options) {
    opened.push_back(options);
    return std::make_unique<PXViewControllerScreen>(
        kit::ViewController::create<PXPlaceholderViewController>(PXMessageScreen::kMyIdentityRecognize));
  });
  server().reply(kState, ok(R"({"status":2,"times":0,"max_times":5})"));
  push(kit::ViewController::create<PXPlaceholderViewController>("home"));
  auto* check = push(kit::ViewController::create<PXIdentityRecogViewController>());
  ASSERT_TRUE(env().runUntil([&] { return !alerts().empty(); }));
  EXPECT_EQ(alerts().back()->message(), "您的试用完5次机会，请前往实名认证，解除次数限制");
  ASSERT_TRUE(tapAlertButton(1));  // "前去认证"
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["dataModel"]["status"].intValue(), 2);
  EXPECT_TRUE(opened[0]["isFromResultView"].isNull());
  navigation().popToViewController(check, false);
  env().runUntilIdle();

  PXIdentityResultViewController* screen = open(result("", 1));
  env().fastForwardBy(std::chrono::seconds(1));  // the progress overlay goes
  ASSERT_TRUE(tap(screen->verifyButton()));  // "我要实名认证"
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1]["dataModel"]["max_times"].intValue(), 5);
  EXPECT_TRUE(opened[1]["isFromResultView"].boolValue());
}

// Routing through the app's own home stack: a result on top takes the next
// result; with home on top a result screen is pushed.
TEST_F(PXIdentityResultViewControllerTest, ResultMessagesReachTheRealScreenOnTheHomeStack) {
  PXWindow launchWindow;
  PXInterfaceKit::registerScreens();
  PXIdentity::registerScreens();
  PXFastLaunchService& launch = PXFastLaunchService::sharedInstance();
  launch.setWindow(&launchWindow);
  launch.initHomePage();
  env().runUntilIdle();
  ASSERT_NE(launch.homeNavi(), nullptr);
  auto* homeScreen = dynamic_cast<PXViewControllerScreen*>(launch.homeNavi());
  ASSERT_NE(homeScreen, nullptr);
  auto* home = dynamic_cast<kit::NavigationController*>(homeScreen->controller());
  ASSERT_NE(home, nullptr);
  const size_t depth = home->viewControllers().size();
  auto message = [](int64_t id, const std::string& sid, int status) {
    return kit::Value{{"id", id}, {"type", 2015}, {"sid", sid}, {"status", status},
                      {"aps", kit::Value{{"alert", "验证结果已出"}}}};
  };

  PXMessageHandler::sharedInstance().dispatchMessage(message(1, "r-1", 1), /*fromClick=*/true);
  env().runUntilIdle();
  ASSERT_EQ(home->viewControllers().size(), depth + 1);
  auto* shown = dynamic_cast<PXIdentityResultViewController*>(home->topViewController());
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(shown->messageData().has_value());
  EXPECT_EQ(shown->messageData()->sid, "r-1");

  PXMessageHandler::sharedInstance().dispatchMessage(message(2, "r-2", 0), /*fromClick=*/true);
  env().runUntilIdle();
  EXPECT_EQ(home->viewControllers().size(), depth + 1);
  EXPECT_EQ(home->topViewController(), shown);
  EXPECT_EQ(shown->messageData()->sid, "r-2");

  // In the foreground the user is asked first; "查看" opens the result.
  home->popViewController(false);
  env().runUntilIdle();
  PXMessageHandler::sharedInstance().dispatchMessage(message(3, "r-3", 1), /*fromClick=*/false);
  env().runUntilIdle();
  ASSERT_FALSE(alerts().empty());
  EXPECT_EQ(alerts().back()->message(), "验证结果已出\n\n是否现在前往查看？");
  EXPECT_EQ(home->viewControllers().size(), depth);
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_EQ(home->viewControllers().size(), depth + 1);
  shown = dynamic_cast<PXIdentityResultViewController*>(home->topViewController());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->messageData()->sid, "r-3");
  launch.setWindow(nullptr);
}

}  // namespace
