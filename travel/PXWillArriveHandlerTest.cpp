#include "travel/PXWillArriveHandler.h"

#include <gtest/gtest.h>

#include <string>

#include "core/PXNotification.h"
#include "core/messages/PXMessageHandler.h"
#include "core/move/PXMoveContext.h"
#include "core/move/PXMoveContextService.h"
#include "core/net/PXGenericRequest.h"
#include "core/push/PXServiceXG.h"
#include "core/db/PXDBManager.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/services/LocalNotificationCenter.h"
#include "kit/base/AppContext.h"
#include "kit/gui/Application.h"
#include "kit/gui/Label.h"
#include "testsupport/screen/PXScreenTest.h"
#include "travel/PXTravel.h"
#include "ui/alerts/PXMaskAlertButton.h"

namespace {

using Reply = PXFakeAppServer::Reply;
using namespace std::chrono_literals;

constexpr char kEnd[] = "move/57/end";

class PXWillArriveHandlerTest : public PXScreenTest {
 protected:
  PXWillArriveHandlerTest() {
    server().reply(kEnd, Reply::envelope(0));
    PXMoveContext& context = PXMoveContext::sharedInstance();
    context.setType(2);
    context.setStart_time(static_cast<int32_t>(now()) - 600);
    context.setMove_id(57);
  }
  PXWillArriveHandler& handler() { return PXWillArriveHandler::sharedInstance(); }
  static int64_t now() { return kit::Time::now().wholeSecondsSince1970(); }
  void notifyStampedAgo(int64_t seconds) {
    PXPushMessage message;
    message.msg_type = 1001;
    message.time = now() - seconds;
    handler().notifyWillArrive(message);
    env().runUntilIdle();
  }
  std::string shown() {
    return handler().countDownLabel() ? handler().countDownLabel()->text() : std::string("(no dialog)");
  }
  void press(int index) {
    ASSERT_NE(handler().dialog(), nullptr);
    handler().dialog()->buttons().at(static_cast<size_t>(index))->sendActionsForControlEvents(
        static_cast<unsigned>(kit::ControlEvent::kTouchUpInside));
    env().runUntilIdle();
  }
  static void post(const char* name) { kit::NotificationCenter::defaultCenter().post(name); }
  void toBackground() {
    post(kit::ApplicationNotification::kWillResignActive);
    post(kit::ApplicationNotification::kDidEnterBackground);
  }
  void toForeground() {
    post(kit::ApplicationNotification::kWillEnterForeground);
    post(kit::ApplicationNotification::kDidBecomeActive);
    env().fastForwardBy(100ms);
  }
  size_t ends() { return server().requestCount(kEnd); }
  // Waits until the end request has arrived at the server; it says the trip arrived.
  void waitForEnd() {
    ASSERT_TRUE(env().runUntil([&] { return ends() == 1; }));
    EXPECT_EQ(server().lastRequest(kEnd).queryValue("arrived"), "1");
  }
};

TEST_F(PXWillArriveHandlerTest, PaddingOutput) {
  EXPECT_EQ(PXWillArriveHandler::paddingOutput(0), "00");
  EXPECT_EQ(PXWillArriveHandler::paddingOutput(9), "09");
  EXPECT_EQ(PXWillArriveHandler::paddingOutput(10), "10");
  EXPECT_EQ(PXWillArriveHandler::paddingOutput(59), "59");
}

TEST_F(PXWillArriveHandlerTest, DialogCountsFromTheMessageTimeAndEndsTheTripArrived) {
  notifyStampedAgo(30);
  ASSERT_NE(handler().dialog(), nullptr);
  EXPECT_EQ(handler().countDownLabel()->frame().size(), (kit::Size{200, 60}));
  EXPECT_EQ(shown(), "01:30");
  EXPECT_TRUE(handler().fromClick());
  env().fastForwardBy(89s);
  EXPECT_EQ(shown(), "00:01");
  EXPECT_EQ(ends(), 0u);
  server().stall(kEnd);  // the trip as the end leaves, before its answer resets it
  env().fastForwardBy(1s);
  EXPECT_EQ(shown(), "(no dialog)");
  EXPECT_TRUE(PXMoveContext::sharedInstance().is_arrived());
  server().release(kEnd);
  waitForEnd();
  EXPECT_EQ(handler().willArriveRemainTime(), 0);
}

// The countdown stands above the message, centred in the dialog, in window
// coordinates; it is drawn over none of the message's text.
TEST_F(PXWillArriveHandlerTest, TheCountdownStandsAboveTheMessage) {
  notifyStampedAgo(98);
  ASSERT_NE(handler().dialog(), nullptr);
  kit::Label* countdown = handler().countDownLabel();
  EXPECT_EQ(countdown->text(), "00:22");
  const kit::Label* message = handler().dialog()->messageLabel();
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(), "您已接近目的地, 倒计时完成将自动结束本次保护模式。");
  const kit::Rect clock = countdown->convertRectToView(countdown->bounds(), nullptr);
  const kit::Rect text = message->convertRectToView(message->bounds(), nullptr);
  EXPECT_FALSE(clock.intersects(text)) << clock.y << "+" << clock.height << " over " << text.y;
  EXPECT_LE(clock.maxY(), text.y);
  const kit::View* box = countdown->superview();
  const kit::Rect card = box->convertRectToView(box->bounds(), nullptr);
  EXPECT_NEAR(clock.midX(), card.midX(), 0.5);
  EXPECT_GE(clock.y, card.y);
}

TEST_F(PXWillArriveHandlerTest, LateMessageStillGivesTenSeconds) {
  notifyStampedAgo(200);
  EXPECT_EQ(shown(), "00:10");
}

TEST_F(PXWillArriveHandlerTest, KeepProtectingNeverEndsTheTrip) {
  notifyStampedAgo(0);
  env().fastForwardBy(5s);
  press(0);  // "继续保护"
  EXPECT_EQ(handler().dialog(), nullptr);
  EXPECT_EQ(handler().willArriveRemainTime(), 0);
  toBackground();
  env().fastForwardBy(600s);
  toForeground();
  env().fastForwardBy(600s);
  EXPECT_EQ(ends(), 0u);
  EXPECT_FALSE(PXMoveContext::sharedInstance().is_arrived());
}

TEST_F(PXWillArriveHandlerTest, OkEndsAtTheRemainingTime) {
  notifyStampedAgo(0);
  env().fastForwardBy(10s);
  ASSERT_EQ(handler().dialog()->buttons().at(1)->currentTitle(), "好的");
  press(1);
  EXPECT_EQ(handler().dialog(), nullptr);
  env().fastForwardBy(109s);
  EXPECT_EQ(ends(), 0u);
  env().fastForwardBy(1s);
  waitForEnd();
  env().fastForwardBy(10s);
  EXPECT_EQ(ends(), 1u);  // the unseen ticks and the planned end end it once
}

TEST_F(PXWillArriveHandlerTest, BackgroundAbsenceCarriesTheRemainingTime) {
  notifyStampedAgo(0);
  toBackground();
  EXPECT_EQ(kit::Application::shared().backgroundTaskCount(), 1u);  // an end is pending
  env().fastForwardBy(50s);
  toForeground();
  EXPECT_EQ(shown(), "01:10");
  env().fastForwardBy(1s);
  EXPECT_EQ(shown(), "01:09");

  // Away longer than what is left: the trip ends in the background.
  toBackground();
  env().fastForwardBy(68s);
  EXPECT_EQ(ends(), 0u);
  env().fastForwardBy(2s);
  // Synchronous: sent and answered before the call returned.
  EXPECT_EQ(ends(), 1u);
  EXPECT_FALSE(PXMoveContext::sharedInstance().isMoving());
  waitForEnd();
  EXPECT_EQ(kit::Application::shared().backgroundTaskCount(), 0u);
  toForeground();
  EXPECT_EQ(handler().dialog(), nullptr);
  // Back in front, the person is told that the trip ended by itself, once.
  ASSERT_NE(handler().endedNotice(), nullptr);
  EXPECT_EQ(handler().endedNotice()->message(), "您已到达目的地，本次搭夜车保护模式已自动结束。");
  handler().endedNotice()->buttons().at(0)->sendActionsForControlEvents(
      static_cast<unsigned>(kit::ControlEvent::kTouchUpInside));
  env().runUntilIdle();
  EXPECT_EQ(handler().endedNotice(), nullptr);
  toBackground();
  toForeground();
  EXPECT_EQ(handler().endedNotice(), nullptr);
}

TEST_F(PXWillArriveHandlerTest, BackgroundTaskHeldOnlyWhileAnEndIsPending) {
  toBackground();
  EXPECT_EQ(kit::Application::shared().backgroundTaskCount(), 0u);  // nothing pending
  toForeground();
  handler().autoQuitInBackground(30);  // at least 120 s
  toBackground();
  EXPECT_EQ(kit::Application::shared().backgroundTaskCount(), 1u);
  env().fastForwardBy(119s);
  EXPECT_EQ(ends(), 0u);
  env().fastForwardBy(1s);
  waitForEnd();
  EXPECT_EQ(kit::Application::shared().backgroundTaskCount(), 0u);
}

TEST_F(PXWillArriveHandlerTest, ReminderInTheBackgroundShowsTheDialogWhenTheAppReturns) {
  toBackground();
  handler().autoQuitInBackground(120);
  env().fastForwardBy(20s);
  toForeground();
  ASSERT_NE(handler().dialog(), nullptr);
  EXPECT_EQ(shown(), "01:40");
  EXPECT_FALSE(handler().fromClick());

  // An interruption that only resigns active keeps one tick a second.
  post(kit::ApplicationNotification::kWillResignActive);
  env().fastForwardBy(3s);
  post(kit::ApplicationNotification::kDidBecomeActive);
  env().fastForwardBy(7100ms);  // the ticks' phase moved by the 0.1 s of becoming active
  EXPECT_EQ(shown(), "01:30");
  env().fastForwardBy(91s);
  waitForEnd();
  EXPECT_EQ(ends(), 1u);
}

TEST_F(PXWillArriveHandlerTest, TripEndedElsewhereClosesTheDialog) {
  notifyStampedAgo(0);
  kit::NotificationCenter::defaultCenter().post(PXNotification::kMoveIdChange, kit::Value{{"move_id", 0}});
  EXPECT_EQ(handler().dialog(), nullptr);
  env().fastForwardBy(300s);
  EXPECT_EQ(ends(), 0u);
}

// A lost sign-in resets the trip on the phone; the countdown of that trip
// must not end the trip the next person starts within its two minutes.
TEST_F(PXWillArriveHandlerTest, ACountdownLeftByALostSignInNeverEndsTheNextPersonsTrip) {
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  store.setToken("t-A");
  store.setUser_id("L1001");
  notifyStampedAgo(0);
  ASSERT_NE(handler().dialog(), nullptr);
  env().fastForwardBy(20s);

  server().reply("user/profile", Reply::envelope(6002, "token invalid"));
  auto request = PXGenericRequest::create("user/profile");
  bool answered = false;
  request->onComplete = [&](const PXResult&, int, const std::string&) { answered = true; };
  request->doGet();
  ASSERT_TRUE(env().runUntil([&] { return answered; }));
  EXPECT_EQ(store.user_id(), std::nullopt);
  EXPECT_EQ(handler().dialog(), nullptr);
  post(PXNotification::kUserMustLogin);  // the sign-in alert's button: the trip is reset
  EXPECT_EQ(PXMoveContext::sharedInstance().move_id(), 0);

  store.setToken("t-B");
  store.setUser_id("L2002");
  PXMoveContext& context = PXMoveContext::sharedInstance();
  context.setType(1);
  context.setStart_time(static_cast<int32_t>(now()));
  context.setMove_id(58);
  server().reply("move/58/end", Reply::envelope(0));
  env().fastForwardBy(300s);
  EXPECT_EQ(server().requestCount("move/58/end"), 0u);
  EXPECT_EQ(ends(), 0u);
  EXPECT_EQ(context.move_id(), 58);
  EXPECT_FALSE(context.is_arrived());
}

TEST_F(PXWillArriveHandlerTest, NearDestinationNoticeOpensTheDialogInFrontAndWhenOpenedFromTheBackground) {
  PXDBManager::sharedInstance().setupDatabase();
  PXLiteStorage::sharedInstance().setUser_id("L1001");
  server().reply("common/ack", Reply::envelope(0));
  PXTravel::install();
  PXServiceXG::sharedInstance();  // receives the local notifications
  int vibrations = 0;
  PXMessageHandler::sharedInstance().playVibration = [&] { ++vibrations; };
  kit::LocalNotificationCenter& notifications = kit::LocalNotificationCenter::current();
  post(kit::ApplicationNotification::kDidBecomeActive);

  // In front the countdown starts at once: left alone, it ends the trip.
  PXMoveContextService::sharedInstance().pushLocalNotification("您已接近目的地", 1001, "查看");
  env().fastForwardBy(1s);
  ASSERT_NE(handler().dialog(), nullptr);
  EXPECT_EQ(handler().dialog()->message(), "您已接近目的地, 倒计时完成将自动结束本次保护模式。");
  EXPECT_TRUE(shown() == "02:00" || shown().starts_with("01:5")) << shown();
  EXPECT_TRUE(PXMoveContext::sharedInstance().is_arrived());
  press(0);  // "继续保护"
  EXPECT_EQ(handler().dialog(), nullptr);
  EXPECT_EQ(vibrations, 0);

  toBackground();
  PXMoveContextService::sharedInstance().pushLocalNotification("您已接近目的地", 1001, "查看");
  env().fastForwardBy(30s);
  EXPECT_EQ(handler().dialog(), nullptr);
  ASSERT_TRUE(notifications.open(notifications.delivered().size() - 1));
  env().fastForwardBy(200ms);
  EXPECT_EQ(vibrations, 0);
  ASSERT_NE(handler().dialog(), nullptr);
  EXPECT_EQ(shown(), "01:30");
}

TEST_F(PXWillArriveHandlerTest, FixNearTheDestinationInTheBackgroundEndsTheTripTwoMinutesLater) {
  PXTravel::install();
  server().reply("move/57/reschedule", Reply::envelope(0));
  server().reply("loc", Reply::envelope(0));
  kit::Location fix;
  fix.coordinate = {30.25, 120.16};
  PXMoveContext& context = PXMoveContext::sharedInstance();
  context.setTo_pos(PXMoveContextService::getUserLocInfo(fix));
  context.setLocation(fix);
  toBackground();
  PXMoveContextService::sharedInstance().moveContextUpdate(true);
  EXPECT_TRUE(handler().holdsBackgroundTask());  // held while the end is pending
  env().fastForwardBy(119s);
  EXPECT_EQ(ends(), 0u);
  env().fastForwardBy(1s);
  EXPECT_EQ(ends(), 1u);  // synchronous, still in the background
  EXPECT_EQ(handler().dialog(), nullptr);
  EXPECT_FALSE(handler().holdsBackgroundTask());
  waitForEnd();
}

}  // namespace
