#include "movecar/PXMoveCarStatusViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/PXNotification.h"
#include "core/db/PXDBManager.h"
#include "core/messages/PXMessageHandler.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Time.h"
#include "kit/gui/NavigationController.h"
#include "kit/net/testing/FakeReachability.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "kit/testing/PixelCompare.h"
#include "testsupport/screen/PXScreenTest.h"

// Stands in for the move-car container: records what the status screen reports.
class PXRecordingMoveCarHost : public PXMoveCarDelegate, public PXMoveCarStatusContainer {
 public:
  void didGiveupMoveCar() override {
    events.push_back("giveup");
    if (onGiveup) onGiveup();
  }
  void didOutOfTime(const std::string& sid, const std::optional<std::string>& message, bool isOutOfTime) override {
    events.push_back("outOfTime " + sid + " " + message.value_or("none") + (isOutOfTime ? " YES" : " NO"));
  }
  void didFinishRequestProgress() override { events.push_back("finished"); }
  void setGiveupButtonHidden(bool hidden) override { giveupButtonHidden = hidden; }

  std::vector<std::string> events;
  bool giveupButtonHidden = false;
  std::function<void()> onGiveup;
  kit::WeakPtrFactory<PXRecordingMoveCarHost> weakFactory{this};  // Last member.
};

namespace {

using namespace std::chrono_literals;
using Screen = PXMoveCarStatusViewController;

constexpr char kStatus[] = "v2/car/shift/status";
constexpr char kPress[] = "car/shift/press";
constexpr char kComplete[] = "car/shift/complete";
constexpr char kComments[] = "car/shift/comments";
constexpr char kOk[] = R"({"error":0,"message":"","data":{}})";
constexpr char kPlate[] = "苏A12345";

struct Shift {
  int status;
  std::optional<int> time;
  std::optional<int> total;
  std::string carNo = kPlate;  // JSON text
};

std::string descOf(int status) { return "状态" + std::to_string(status); }

std::string statusAnswer(const Shift& s, int newComments = 0, const std::string& avatar = "") {
  std::string shift = R"({"sid":"from-server","car_no":")" + s.carNo + R"(","status":)" + std::to_string(s.status) +
                      R"(,"desc":")" + descOf(s.status) + "\"";
  if (s.time) shift += R"(,"estimated_time":)" + std::to_string(*s.time);
  if (s.total) shift += R"(,"estimated_total":)" + std::to_string(*s.total);
  shift += "}";
  return R"({"error":0,"message":"","data":{"shift":)" + shift + R"(,"talk":{"comments_new_count":)" +
         std::to_string(newComments) + R"(,"avatar":")" + avatar + R"("}}})";
}

bool idle(const PXGenericRequest* request) { return !request || request->isFinished(); }

class PXMoveCarStatusViewControllerTest : public PXScreenTest {
 protected:
  PXMoveCarStatusViewControllerTest() {
    // The home screen's place: the status screen's container is never the root.
    push(std::make_unique<PXBaseViewController>());
    server().reply(kComments, R"({"error":0,"message":"","data":{"session_flag":1,"comments":[]}})");
    server().reply(kPress, kOk);
    server().reply(kComplete, kOk);
  }

  // Pushes the screen of request "s1" and waits for the answer to its first poll.
  Screen* open(bool commentMessage = false, std::optional<int64_t> heldStatus = std::nullopt) {
    auto moveCar = std::make_shared<PXMoveCar>();
    moveCar->last.emplace();
    moveCar->last->sid = "s1";
    moveCar->last->status = heldStatus;
    auto made = std::make_unique<Screen>(moveCar);
    made->naviController = &navigation();
    made->delegate = host_.weakFactory.weakPtr();
    made->parentVC = host_.weakFactory.weakPtr();
    made->needShowCommentImmediately = commentMessage;
    screen_ = push(std::move(made));
    settle();
    return screen_;
  }

  // Pushes the screen of request "s1" opened from a message (its status not
  // known) and waits until its first poll has reached the stalled server.
  void openWithFirstPollOnItsWay() {
    auto moveCar = std::make_shared<PXMoveCar>();
    moveCar->last.emplace();
    moveCar->last->sid = "s1";
    auto made = std::make_unique<Screen>(moveCar);
    made->naviController = &navigation();
    made->delegate = host_.weakFactory.weakPtr();
    screen_ = push(std::move(made));
    ASSERT_TRUE(env().runUntil([&] { return polls() == 1; }));
  }
  // Waits (real time) for the poll and the urge in flight to be answered.
  void settle() {
    ASSERT_TRUE(env().runUntil([&] { return idle(screen_->request()) && idle(screen_->retryRequest()); }));
  }
  // Moves virtual time in small steps, each request answered when it goes.
  void advance(kit::TimeDelta delta) {
    const kit::TimeTicks end = kit::TimeTicks::now() + delta;
    while (kit::TimeTicks::now() < end) {
      env().fastForwardBy(std::min<kit::TimeDelta>(100ms, end - kit::TimeTicks::now()));
      settle();
    }
  }
  void post(const char* name) {
    kit::NotificationCenter::defaultCenter().post(name);
    env().runUntilIdle();
    settle();
  }
  std::vector<std::string> lastStatuses() {
    std::vector<std::string> values;
    for (const PXFakeAppServer::Request& r : server().requestsTo(kStatus)) {
      EXPECT_EQ(r.queryParams.size(), 2u);
      EXPECT_EQ(r.queryParams.at(0), (std::pair<std::string, std::string>{"sid", "s1"}));
      values.push_back(r.queryParams.at(1).second);
    }
    return values;
  }
  // The conversation, its backdrop and the flying avatar in the navigation controller's view.
  int overlays() {
    int count = 0;
    for (const auto& v : navigation().view()->subviews()) {
      if (dynamic_cast<PXMoveCarCommentView*>(v.get()) || dynamic_cast<kit::BlurView*>(v.get()) ||
          v.get() == screen_->commentsAvatarView()) {
        ++count;
      }
    }
    return count;
  }
  size_t polls() { return server().requestCount(kStatus); }
  std::string shown() const { return screen_->timeLeftLabel()->displayText().text; }
  bool showsPicture(const std::string& name) const {
    return screen_->statusImageView()->image().isSameObject(kit::Image::named(name));
  }
  bool isShowing(kit::View* view) const { return !view->isHidden() && view->alpha() > 0.99f; }
  const kit::BasicAnimation* ring() const {
    return dynamic_cast<const kit::BasicAnimation*>(screen_->blueTimeLeftLayer()->animation("strokeEnd"));
  }
  double ringFrom() const { return ring() ? std::get<double>(*ring()->fromValue) : -1; }
  // Answers the next poll with status 3 and `time` of `total` seconds.
  void replyCountdown(int time, int total) { server().replyOnce(kStatus, PXFakeAppServer::Reply::json(statusAnswer({3, time, total}))); }

  PXRecordingMoveCarHost host_;
  Screen* screen_ = nullptr;
};

TEST_F(PXMoveCarStatusViewControllerTest, FollowsARequestFromContactingToFinished) {
  server().replyOnce(kStatus, PXFakeAppServer::Reply::json(statusAnswer({0})));
  server().replyOnce(kStatus, PXFakeAppServer::Reply::json(statusAnswer({3, 125, 300})));
  server().reply(kStatus, statusAnswer({3, 125, 300, " "}));  // later answers leave the status area alone
  open();
  EXPECT_EQ(lastStatuses(), (std::vector<std::string>{"-1"}));
  EXPECT_EQ(host_.events, (std::vector<std::string>{"finished"}));
  // Contacting: the pulse around the sending picture.
  EXPECT_FALSE(screen_->circleLayer()->isHidden());
  const auto* pulse = dynamic_cast<const kit::AnimationGroup*>(screen_->circleLayer()->animation("gourpTrans"));
  ASSERT_NE(pulse, nullptr);
  EXPECT_TRUE(std::isinf(pulse->repeatCount));
  EXPECT_EQ(pulse->animations.size(), 2u);
  EXPECT_TRUE(showsPicture("movecar_status_send"));
  EXPECT_TRUE(isShowing(screen_->statusDescLabel()));
  EXPECT_EQ(screen_->statusDescLabel()->text(), descOf(0));

  // The owner answered: the picture bounces, then the countdown shows.
  advance(30s);
  EXPECT_EQ(lastStatuses(), (std::vector<std::string>{"-1", "0"}));
  EXPECT_TRUE(screen_->circleLayer()->isHidden());
  EXPECT_TRUE(screen_->circleLayer()->animationKeys().empty());
  const kit::Animation* bounce = screen_->statusImageView()->layer()->animation("bounce");
  ASSERT_NE(bounce, nullptr);
  EXPECT_EQ(bounce->value("animationIndex"), 0.0);
  EXPECT_TRUE(screen_->timeLeftView()->isHidden());
  advance(1800ms);  // the bounce (1.2 s), then the fade (0.5 s)
  EXPECT_TRUE(isShowing(screen_->timeLeftView()));
  EXPECT_TRUE(screen_->statusImageView()->isHidden());
  ASSERT_NE(ring(), nullptr);
  EXPECT_DOUBLE_EQ(ringFrom(), 175.0 / 300);
  EXPECT_EQ(std::get<double>(*ring()->toValue), 1.0);
  EXPECT_EQ(ring()->duration, 125);
  EXPECT_EQ(shown(), "2分5秒");
  EXPECT_TRUE(isShowing(screen_->finishButton()));
  EXPECT_EQ(screen_->statusDescLabel()->frame().y, screen_->timeLeftView()->frame().y + 128 + 15);

  advance(124s);
  EXPECT_EQ(shown(), "1秒");
  EXPECT_FALSE(screen_->isEverFinishRefreshTime());
  advance(1s);  // one second after the last one, the countdown fades out
  advance(500ms);
  EXPECT_TRUE(screen_->isEverFinishRefreshTime());
  EXPECT_EQ(screen_->statusDescLabel()->text(), std::string("5分钟过去了\n") + kPlate + "来了吗？");
  EXPECT_TRUE(showsPicture("movecar_status_terrible"));
  EXPECT_TRUE(screen_->timeLeftView()->isHidden());
  EXPECT_TRUE(isShowing(screen_->retryButton()));
  EXPECT_EQ(screen_->finishButton()->center().y, screen_->retryButton()->center().y + 50);
  EXPECT_EQ(screen_->finishButton()->center().x, screen_->retryButton()->center().x);

  // Urging asks first, then polls at once.
  ASSERT_TRUE(tap(screen_->retryButton()));
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(topAlert()->message(), "要发起催办吗？");
  EXPECT_EQ(topAlert()->cancelTitle(), "取消");
  server().replyOnce(kStatus, PXFakeAppServer::Reply::json(statusAnswer({4})));
  const size_t before = polls();
  ASSERT_TRUE(tapAlertButton(1));
  settle();
  ASSERT_TRUE(env().runUntil([&] { return polls() == before + 1 && idle(screen_->request()); }));
  EXPECT_EQ(server().lastRequest(kPress).formValue("sid"), "s1");
  EXPECT_FALSE(screen_->retryButton()->isEnabled());
  advance(1s);  // the old content fades out, then the urged view fades in
  EXPECT_EQ(screen_->statusDescLabel()->text(), "催办已发起\n请您耐心等待...");
  EXPECT_TRUE(showsPicture("movecar_status_again"));
  EXPECT_TRUE(screen_->retryButton()->isHidden());
  EXPECT_EQ(screen_->finishButton()->center(), screen_->retryButton()->center());
  // Once per screen: a second urged answer plays nothing.
  server().replyOnce(kStatus, PXFakeAppServer::Reply::json(statusAnswer({14})));
  post(PXNotification::kMoveCarStatusRefresh);
  EXPECT_TRUE(screen_->statusImageView()->layer()->animationKeys().empty());
  EXPECT_EQ(screen_->statusDescLabel()->text(), "催办已发起\n请您耐心等待...");

  // Finishing pops the screen and thanks the user.
  ASSERT_TRUE(tap(screen_->finishButton()));
  ASSERT_TRUE(env().runUntil([&] { return topScreenAs<Screen>() == nullptr; }));
  EXPECT_EQ(server().lastRequest(kComplete).form,
            (std::vector<std::pair<std::string, std::string>>{{"sid", "s1"}, {"succ", "1"}}));
  EXPECT_EQ(toast(), "  感谢您的使用  ");
}

TEST_F(PXMoveCarStatusViewControllerTest, RefreshNoticesPollAtOnceAndRestartStoppedPolling) {
  server().reply(kStatus, statusAnswer({0}));
  open();
  advance(40s);
  EXPECT_EQ(polls(), 2u);
  post(PXNotification::kMoveCarStatusRefresh);
  EXPECT_EQ(polls(), 3u);
  advance(19900ms);
  EXPECT_EQ(polls(), 3u);  // the running timer kept its schedule
  advance(100ms);
  EXPECT_EQ(polls(), 4u);

  struct Case {
    int status;
    const char* notice;
  };
  for (const Case& c : {Case{5, PXNotification::kMoveCarStatusRefresh}, Case{15, PXNotification::kMoveCarComment},
                        Case{25, PXNotification::kMoveCarStatusRefresh}}) {
    SCOPED_TRACE(c.status);
    server().reply(kStatus, statusAnswer({c.status}));
    post(PXNotification::kMoveCarStatusRefresh);
    EXPECT_FALSE(screen_->isPolling());
    const size_t stopped = polls();
    advance(60s);
    EXPECT_EQ(polls(), stopped);
    server().reply(kStatus, statusAnswer({0}));
    post(c.notice);
    EXPECT_EQ(polls(), stopped + 1);
    advance(30s);
    EXPECT_EQ(polls(), stopped + 2);
  }
  EXPECT_TRUE(host_.giveupButtonHidden);  // by 5 and 15
}

TEST_F(PXMoveCarStatusViewControllerTest, ClosingStatusesOnTheFirstAnswerAskHere) {
  server().reply(kStatus, statusAnswer({25}));
  open();
  EXPECT_FALSE(screen_->isPolling());
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(topAlert()->message(), "距离上次请求的时间已超过30分钟了，对方挪车了吗？");
  EXPECT_EQ(topAlert()->cancelTitle(), "唉，太糟糕了 ");
  EXPECT_EQ(topAlert()->otherTitles(), (std::vector<std::string>{"嗯，已经挪了"}));
  EXPECT_TRUE(showsPicture("movecar_status_time_cancle"));
  EXPECT_EQ(screen_->statusImageView()->bounds().size(), (kit::Size{70, 70}));
  // Giving up is reported at once, without waiting for the server.
  server().stall(kComplete);
  ASSERT_TRUE(tapAlertButton(0));
  EXPECT_EQ(host_.events, (std::vector<std::string>{"finished", "giveup"}));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kComplete) == 1; }));
  EXPECT_EQ(server().lastRequest(kComplete).formValue("succ"), "0");
  server().release(kComplete);

  // On a later answer the container asks instead.
  server().reply(kStatus, statusAnswer({0}));
  post(PXNotification::kMoveCarStatusRefresh);
  server().reply(kStatus, statusAnswer({25}));
  post(PXNotification::kMoveCarComment);
  EXPECT_EQ(host_.events.back(), "outOfTime s1 none YES");
  EXPECT_TRUE(alerts().empty());
}

TEST_F(PXMoveCarStatusViewControllerTest, NoContactShowsTheServersReasonWhoseButtonGivesUp) {
  for (int status : {1, 22}) {
    SCOPED_TRACE(status);
    host_.events.clear();
    server().reply(kStatus, statusAnswer({status}));
    open();
    EXPECT_FALSE(screen_->isPolling());
    EXPECT_TRUE(showsPicture("movecar_status_send"));
    EXPECT_TRUE(screen_->circleLayer()->isHidden());
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlert()->message(), descOf(status));
    EXPECT_EQ(topAlert()->cancelTitle(), "确定");
    EXPECT_TRUE(topAlert()->otherTitles().empty());
    ASSERT_TRUE(tapAlertButton(0));
    EXPECT_EQ(host_.events, (std::vector<std::string>{"finished", "giveup"}));
    navigation().popViewController(false);
    env().runUntilIdle();
  }
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kComplete) == 2; }));
  for (const PXFakeAppServer::Request& r : server().requestsTo(kComplete)) EXPECT_EQ(r.formValue("succ"), "0");
}

TEST_F(PXMoveCarStatusViewControllerTest, BackgroundStopsTheCountdownAndActivationResumesIt) {
  replyCountdown(125, 300);
  server().reply(kStatus, statusAnswer({3, 125, 300, ""}));
  open();
  advance(5s);
  EXPECT_EQ(shown(), "2分0秒");
  enterBackground();
  EXPECT_FALSE(screen_->isPolling());
  EXPECT_EQ(screen_->pendingDelayedWork(), 0u);
  EXPECT_TRUE(screen_->blueTimeLeftLayer()->isHidden());
  advance(60s);
  EXPECT_EQ(polls(), 1u);
  EXPECT_EQ(shown(), "2分0秒");

  // With a network: the next poll asks for the full state.
  replyCountdown(50, 300);
  enterForeground();
  settle();
  EXPECT_EQ(lastStatuses(), (std::vector<std::string>{"-1", "-1"}));
  EXPECT_FALSE(screen_->blueTimeLeftLayer()->isHidden());
  EXPECT_EQ(shown(), "50秒");
  EXPECT_TRUE(screen_->isPolling());

  // Without one: the held status shows again, counting on from what was left.
  advance(10s);
  enterBackground();
  network().setStatus(kit::NetworkStatus::kNotReachable);
  env().runUntilIdle();
  env().clock().jumpBy(20s);
  enterForeground();
  EXPECT_EQ(polls(), 2u);  // refused here, nothing sent
  EXPECT_EQ(shown(), "39秒");  // 40 had shown before the background
  EXPECT_FALSE(screen_->blueTimeLeftLayer()->isHidden());
  EXPECT_DOUBLE_EQ(ringFrom(), 261.0 / 300);
  EXPECT_EQ(screen_->pendingDelayedWork(), 1u);
  EXPECT_TRUE(screen_->isPolling());
  EXPECT_EQ(host_.events, (std::vector<std::string>{"finished"}));
}

// However the first poll's answer falls around a stay in the background, the
// page in front polls again and its countdown runs.
TEST_F(PXMoveCarStatusViewControllerTest, TheFirstAnswerAndABackgroundStayInAnyOrderLeavePollingRunning) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"answered before the background", {"answer", "background", "foreground"}},
      {"answered in the background", {"background", "answer", "foreground"}},
      {"answered after the return", {"background", "foreground", "answer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    server().reply(kStatus, statusAnswer({3, 125, 300}));
    server().stall(kStatus);
    openWithFirstPollOnItsWay();
    for (const std::string& step : c.steps) {
      if (step == "answer") {
        server().release(kStatus);
        settle();
      } else if (step == "background") {
        enterBackground();
      } else {
        enterForeground();
        env().runUntilIdle();
      }
    }
    settle();
    EXPECT_TRUE(screen_->isPolling());
    EXPECT_FALSE(screen_->blueTimeLeftLayer()->isHidden());
    EXPECT_EQ(screen_->pendingDelayedWork(), 1u);  // the countdown's tick
    const size_t sent = polls();
    advance(30s);
    EXPECT_EQ(polls(), sent + 1);
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

// A poll that fails after a return from the background leaves the countdown
// where it was, running, rather than frozen with its ring hidden.
TEST_F(PXMoveCarStatusViewControllerTest, AFailedPollAfterTheBackgroundKeepsTheCountdownRunning) {
  server().reply(kStatus, statusAnswer({3, 125, 300}));
  open();
  advance(5s);
  enterBackground();
  server().reply(kStatus, R"({"error":60001,"message":"服务繁忙"})");
  enterForeground();
  settle();
  EXPECT_EQ(lastStatuses(), (std::vector<std::string>{"-1", "-1"}));
  EXPECT_FALSE(screen_->blueTimeLeftLayer()->isHidden());
  EXPECT_EQ(screen_->pendingDelayedWork(), 1u);
  const std::string before = shown();
  advance(2s);
  EXPECT_NE(shown(), before);
  // The next poll asks from the status shown again.
  server().reply(kStatus, statusAnswer({3, 90, 300}));
  advance(30s);
  EXPECT_EQ(lastStatuses().back(), "3");
}

TEST_F(PXMoveCarStatusViewControllerTest, AFailedFirstAnswerShowsTheErrorPageWhoseReloadPollsAtOnce) {
  server().reply(kStatus, R"({"error":60001,"message":"服务繁忙"})");
  open();
  EXPECT_EQ(host_.events, (std::vector<std::string>{"finished"}));
  ASSERT_NE(screen_->dataErrorView(), nullptr);
  EXPECT_FALSE(screen_->dataErrorView()->isHidden());
  EXPECT_FALSE(screen_->isPolling());

  server().reply(kStatus, statusAnswer({0}));
  ASSERT_TRUE(tap(screen_->dataErrorView()->button()));
  settle();
  EXPECT_EQ(polls(), 2u);
  EXPECT_TRUE(screen_->dataErrorView()->isHidden());
  EXPECT_TRUE(screen_->isPolling());
  EXPECT_EQ(host_.events, (std::vector<std::string>{"finished"}));

  // A later failure shows nothing and polling goes on.
  server().reply(kStatus, R"({"error":60001,"message":"服务繁忙"})");
  advance(30s);
  EXPECT_TRUE(screen_->dataErrorView()->isHidden());
  EXPECT_TRUE(screen_->isPolling());
}

TEST_F(PXMoveCarStatusViewControllerTest, StatusesWithoutAViewOfTheirOwnOnlyShowTheLine) {
  server().reply(kStatus, statusAnswer({0}));
  open();
  struct Case {
    const char* name;
    Shift shift;
  };
  for (const Case& c : {Case{"seven", {7}}, Case{"thirteen", {13}}, Case{"minus one", {-1}},
                        Case{"answered without a time", {3, std::nullopt, 300}}}) {
    SCOPED_TRACE(c.name);
    screen_->statusDescLabel()->setHidden(true);
    server().reply(kStatus, statusAnswer(c.shift));
    post(PXNotification::kMoveCarStatusRefresh);
    EXPECT_FALSE(screen_->statusDescLabel()->isHidden());
    EXPECT_EQ(screen_->statusDescLabel()->text(), descOf(0));
    EXPECT_TRUE(showsPicture("movecar_status_send"));
    EXPECT_TRUE(screen_->timeLeftView()->isHidden());
    EXPECT_TRUE(screen_->isPolling());
  }
}

TEST_F(PXMoveCarStatusViewControllerTest, TimeGoneOnTheFirstAnswerOffersBothButtons) {
  server().reply(kStatus, statusAnswer({3, 0, 150}));
  open();
  EXPECT_EQ(screen_->statusDescLabel()->text(), std::string("2分钟过去了\n") + kPlate + "来了吗？");
  EXPECT_TRUE(isShowing(screen_->retryButton()));
  EXPECT_TRUE(isShowing(screen_->finishButton()));
  EXPECT_EQ(screen_->finishButton()->center().y, screen_->retryButton()->center().y + 50);
  EXPECT_TRUE(screen_->timeLeftView()->isHidden());
  // Further answers without time left change nothing while the question shows.
  server().reply(kStatus, statusAnswer({3, -5, 600}));
  post(PXNotification::kMoveCarStatusRefresh);
  EXPECT_EQ(screen_->statusDescLabel()->text(), std::string("2分钟过去了\n") + kPlate + "来了吗？");

  // Cancelling the urge sends nothing; a failed urge gives the button back.
  ASSERT_TRUE(tap(screen_->retryButton()));
  ASSERT_TRUE(tapAlertButton(0));
  EXPECT_EQ(server().requestCount(kPress), 0u);
  server().reply(kPress, R"({"error":60002,"message":"催办太频繁"})");
  server().stall(kPress);
  ASSERT_TRUE(tap(screen_->retryButton()));
  ASSERT_TRUE(tapAlertButton(1));
  EXPECT_FALSE(screen_->retryButton()->isEnabled());
  server().release(kPress);
  settle();
  EXPECT_TRUE(screen_->retryButton()->isEnabled());
  EXPECT_EQ(toast(), "  催办太频繁  ");

  // A refused finish leaves the screen as it is.
  server().reply(kComplete, R"({"error":60003,"message":"请稍后再试"})");
  ASSERT_TRUE(tap(screen_->finishButton()));
  ASSERT_TRUE(env().runUntil([&] { return idle(screen_->handleRequest()); }));
  EXPECT_EQ(toast(), "  请稍后再试  ");
  EXPECT_EQ(topScreenAs<Screen>(), screen_);
}

TEST_F(PXMoveCarStatusViewControllerTest, TheThirtyMinuteQuestionsYesFinishes) {
  server().reply(kStatus, statusAnswer({25}));
  open();
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_TRUE(env().runUntil([&] { return topScreenAs<Screen>() == nullptr; }));
  EXPECT_EQ(server().lastRequest(kComplete).formValue("succ"), "1");
  EXPECT_EQ(toast(), "  感谢您的使用  ");
}

TEST_F(PXMoveCarStatusViewControllerTest, AnUrgedStatusShownFirstFadesTheFinishButtonInInPlace) {
  server().reply(kStatus, statusAnswer({4}));
  open();
  const kit::Rect home = screen_->finishButton()->frame();
  advance(500ms);
  EXPECT_TRUE(showsPicture("movecar_status_again"));
  EXPECT_EQ(screen_->statusDescLabel()->text(), "催办已发起\n请您耐心等待...");
  EXPECT_TRUE(screen_->retryButton()->isHidden());
  EXPECT_TRUE(isShowing(screen_->finishButton()));
  EXPECT_EQ(screen_->finishButton()->frame(), home);
  EXPECT_EQ(home.y, (504 - 133) / 2.0 - 43 + 214);
}

TEST_F(PXMoveCarStatusViewControllerTest, TheOtherPartysPictureIsTakenOnce) {
  const std::string first = replyPicture("pictures/a.png", 60, 60);
  const std::string second = replyPicture("pictures/b.png", 80, 80);
  server().reply(kStatus, statusAnswer({0}, 0, first));
  open();
  EXPECT_EQ(screen_->commentsAvatarString(), first);
  ASSERT_TRUE(env().runUntil([&] { return screen_->commentAvatarHolderView()->image().pixelWidth() == 60; }));
  server().reply(kStatus, statusAnswer({0}, 0, second));
  post(PXNotification::kMoveCarStatusRefresh);
  EXPECT_EQ(screen_->commentsAvatarString(), first);
  ASSERT_TRUE(tap(screen_->commentsButton()));
  ASSERT_TRUE(env().runUntil([&] { return screen_->commentsAvatarView()->image().pixelWidth() == 60; }));
  EXPECT_EQ(screen_->commentView()->avatarString(), first);
}

TEST_F(PXMoveCarStatusViewControllerTest, ARefreshDuringTheFirstPollLeavesItsAnswerTheFirst) {
  server().stall(kStatus);
  server().reply(kStatus, statusAnswer({25}));
  openWithFirstPollOnItsWay();
  kit::NotificationCenter::defaultCenter().post(PXNotification::kMoveCarStatusRefresh);
  ASSERT_TRUE(env().runUntil([&] { return polls() == 2; }));
  // The replacement still asks for the full state: nothing has answered yet.
  EXPECT_EQ(lastStatuses(), (std::vector<std::string>{"-1", "-1"}));
  server().release(kStatus);
  settle();
  EXPECT_EQ(screen_->requestProgreddCount(), 2);
  EXPECT_EQ(host_.events, (std::vector<std::string>{"finished"}));
  // The first answer's own rule: the question is asked here.
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(topAlert()->message(), Screen::kOutOfTimeQuestion);
}

TEST_F(PXMoveCarStatusViewControllerTest, AnAnswerWithoutAPlateOnlyUpdatesTheCommentCount) {
  server().reply(kStatus, statusAnswer({0}));
  open();
  EXPECT_EQ(screen_->commentsNumberLabel()->text(), "查看消息");
  EXPECT_TRUE(screen_->commentDotRedView()->isHidden());

  int count = 1;
  for (const char* blank : {"", " \\n\\t"}) {
    SCOPED_TRACE(blank);
    server().reply(kStatus, statusAnswer({3, 100, 200, blank}, ++count));
    post(PXNotification::kMoveCarStatusRefresh);
    EXPECT_EQ(screen_->moveCarDataModel()->last->status, 0);
    EXPECT_EQ(screen_->statusDescLabel()->text(), descOf(0));
    EXPECT_TRUE(screen_->statusImageView()->layer()->animation("bounce") == nullptr);
    EXPECT_EQ(screen_->commentsNumberLabel()->text(), std::to_string(count) + "条新消息");
    EXPECT_FALSE(screen_->commentDotRedView()->isHidden());
  }
  server().reply(kStatus, statusAnswer({0}, 0));
  post(PXNotification::kMoveCarStatusRefresh);
  EXPECT_EQ(screen_->commentsNumberLabel()->text(), "查看消息");
  EXPECT_TRUE(screen_->commentDotRedView()->isHidden());
}

TEST_F(PXMoveCarStatusViewControllerTest, ANewCountdownAnswerRestartsRingAndTickOnce) {
  replyCountdown(125, 300);
  open();
  EXPECT_EQ(shown(), "2分5秒");
  EXPECT_DOUBLE_EQ(ringFrom(), 175.0 / 300);
  advance(10s);
  EXPECT_EQ(shown(), "1分55秒");

  replyCountdown(200, 300);
  post(PXNotification::kMoveCarStatusRefresh);
  EXPECT_EQ(shown(), "3分20秒");
  EXPECT_DOUBLE_EQ(ringFrom(), 100.0 / 300);
  EXPECT_EQ(screen_->pendingDelayedWork(), 1u);
  EXPECT_TRUE(screen_->timeLeftView()->layer()->animationKeys().empty());  // no second fade-in
  advance(1s);
  EXPECT_EQ(shown(), "3分19秒");
}

TEST_F(PXMoveCarStatusViewControllerTest, AnnouncedTotalsThatCannotHoldTheTimeLeftStillDraw) {
  struct Case {
    int total;
    double ringFrom;
    const char* question;
  };
  for (const Case& c : {Case{0, 0, "0分钟过去了\n"}, Case{59, 54.0 / 59, "0分钟过去了\n"}, Case{3, 0, "0分钟过去了\n"},
                        Case{125, 120.0 / 125, "2分钟过去了\n"}}) {
    SCOPED_TRACE(c.total);
    replyCountdown(5, c.total);
    server().reply(kStatus, statusAnswer({3, 5, c.total, ""}));
    open();
    EXPECT_EQ(shown(), "5秒");
    EXPECT_DOUBLE_EQ(ringFrom(), c.ringFrom);
    advance(6s);
    EXPECT_EQ(screen_->statusDescLabel()->text(), c.question + std::string(kPlate) + "来了吗？");
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXMoveCarStatusViewControllerTest, RingStartShare) {
  struct Case {
    double timeLeft, total, share;
  };
  for (const Case& c : {Case{125, 300, 175.0 / 300}, Case{300, 300, 0}, Case{5, 0, 0}, Case{0, 0, 0},
                        Case{200, 100, 0}, Case{5, -60, 0}, Case{0, 60, 1}}) {
    SCOPED_TRACE(testing::Message() << c.timeLeft << " of " << c.total);
    EXPECT_DOUBLE_EQ(Screen::ringStartShare(c.timeLeft, c.total), c.share);
  }
}

TEST_F(PXMoveCarStatusViewControllerTest, TheConversationFliesInAndOutInOrder) {
  server().reply(kStatus, statusAnswer({3, 100, 200}, 2));
  open();
  PXMoveCarCommentView* panel = nullptr;
  kit::Button* button = screen_->commentsButton();
  const kit::Point home = button->center();
  EXPECT_EQ(screen_->commentsNumberLabel()->text(), "2条新消息");

  ASSERT_FALSE(screen_->commentDotRedView()->isHidden());
  // The red dot is the button's too.
  kit::testing::tapAt(kit::testing::screenCenterOf(*screen_->commentDotRedView()));
  kit::ImageView* avatar = screen_->commentsAvatarView();
  ASSERT_NE(avatar, nullptr);
  panel = screen_->commentView();
  ASSERT_NE(panel, nullptr);
  // The panel fetches the conversation as the flight begins; its overlay goes with the answer.
  ASSERT_TRUE(env().runUntil([&] { return panel->request() && panel->request()->isFinished(); }));
  EXPECT_EQ(avatar->superview(), navigation().view());
  EXPECT_EQ(panel->superview(), navigation().view());
  EXPECT_TRUE(screen_->commentAvatarHolderView()->isHidden());
  EXPECT_FALSE(avatar->isHidden());
  EXPECT_EQ(button->alpha(), 0);
  EXPECT_EQ(button->center().y, home.y + 20);
  EXPECT_EQ(avatar->center(), (kit::Point{102.5, 124}));  // over the button's avatar, 20 points down
  EXPECT_TRUE(panel->isHidden());

  advance(300ms);  // the dip, then the rise to the panel's picture
  EXPECT_EQ(avatar->center(), (kit::Point{160, 124 - 71.5}));
  EXPECT_TRUE(panel->isHidden());
  advance(500ms);
  EXPECT_TRUE(avatar->isHidden());
  EXPECT_FALSE(panel->isHidden());
  EXPECT_EQ(screen_->commentsNumberLabel()->text(), "查看消息");
  EXPECT_TRUE(screen_->commentDotRedView()->isHidden());
  EXPECT_TRUE(screen_->commentBlurView()->isHidden());
  advance(200ms);  // the panel slides in; then the backdrop fades in below it
  EXPECT_FALSE(screen_->commentBlurView()->isHidden());
  EXPECT_EQ(navigation().view()->indexOfSubview(screen_->commentBlurView()) + 1,
            navigation().view()->indexOfSubview(avatar));
  EXPECT_LT(navigation().view()->indexOfSubview(avatar), navigation().view()->indexOfSubview(panel));

  ASSERT_TRUE(tap(panel->upperButton()));
  advance(200ms);  // the backdrop fades out
  EXPECT_TRUE(screen_->commentBlurView()->isHidden());
  EXPECT_FALSE(panel->isHidden());
  advance(200ms);  // the panel slides out
  EXPECT_TRUE(panel->isHidden());
  EXPECT_FALSE(avatar->isHidden());
  EXPECT_EQ(avatar->center(), (kit::Point{102.5, 124}));
  advance(500ms);
  EXPECT_EQ(button->alpha(), 1);
  EXPECT_EQ(button->center(), home);
  EXPECT_EQ(avatar->center(), (kit::Point{102.5, 104}));
  advance(300ms);
  EXPECT_TRUE(avatar->isHidden());
  EXPECT_FALSE(screen_->commentAvatarHolderView()->isHidden());
}

// The open conversation hides the status page: its countdown and text do not
// show through the conversation's body.
TEST_F(PXMoveCarStatusViewControllerTest, NothingOfTheStatusPageShowsThroughTheConversation) {
  server().reply(kStatus, statusAnswer({3, 100, 200}, 2));
  open();
  ASSERT_TRUE(tap(screen_->commentsButton()));
  advance(1500ms);  // flown in, slid in, the backdrop faded in
  PXMoveCarCommentView* panel = screen_->commentView();
  ASSERT_FALSE(panel->isHidden());
  ASSERT_FALSE(screen_->commentBlurView()->isHidden());
  kit::TableView* body = panel->tableView();
  const kit::Rect frame = body->convertRectToView(body->bounds(), nullptr);
  const kit::Image withPage = screenshot();
  screen_->baseView()->setHidden(true);
  const kit::Image withoutPage = screenshot();
  EXPECT_EQ(kit::testing::differingPixels(withPage, withoutPage, frame), 0)
      << "pixels of the conversation that change with the page behind it";
}

TEST_F(PXMoveCarStatusViewControllerTest, ACommentMessageOpensTheConversationAfterTheFirstAnswer) {
  server().reply(kStatus, statusAnswer({0}));
  open(/*commentMessage=*/true);
  EXPECT_EQ(screen_->commentsAvatarView(), nullptr);
  advance(200ms);
  EXPECT_EQ(screen_->commentsAvatarView(), nullptr);
  advance(100ms);
  ASSERT_NE(screen_->commentsAvatarView(), nullptr);
  EXPECT_FALSE(screen_->commentsAvatarView()->isHidden());
  advance(1s);
  ASSERT_NE(screen_->commentView(), nullptr);
  EXPECT_FALSE(screen_->commentView()->isHidden());
  // Later answers do not open it again.
  post(PXNotification::kMoveCarStatusRefresh);
  EXPECT_EQ(screen_->pendingDelayedWork(), 0u);
}

TEST_F(PXMoveCarStatusViewControllerTest, LeavingWithTheConversationOpenPutsTheButtonBack) {
  server().reply(kStatus, statusAnswer({0}));
  open();
  const kit::Rect home = screen_->commentsButton()->frame();
  ASSERT_TRUE(tap(screen_->commentsButton()));
  advance(1s);
  ASSERT_FALSE(screen_->commentView()->isHidden());
  EXPECT_EQ(overlays(), 3);

  navigation().pushViewController(std::make_unique<PXBaseViewController>(), false);
  env().runUntilIdle();
  EXPECT_EQ(overlays(), 0);
  EXPECT_EQ(screen_->commentView(), nullptr);
  EXPECT_FALSE(screen_->isPolling());
  navigation().popViewController(false);
  env().runUntilIdle();
  settle();
  EXPECT_EQ(screen_->commentsButton()->frame(), home);
  EXPECT_EQ(screen_->commentsButton()->alpha(), 1);
  EXPECT_FALSE(screen_->commentAvatarHolderView()->isHidden());
  EXPECT_TRUE(tap(screen_->commentsButton()));
}

TEST_F(PXMoveCarStatusViewControllerTest, NewMessagesMarkMoveCarMessagesRead) {
  PXDBManager::sharedInstance().setupDatabase();
  PXLiteStorage::sharedInstance().setUser_id("L1001");
  PXMessageHandler& handler = PXMessageHandler::sharedInstance();
  int64_t id = 0;
  for (int category : {4, 4, 3}) {
    PXPushMessage message;
    message.msg_id = ++id;
    message.category = static_cast<uint32_t>(category);
    message.message_user_id = "L1001";
    handler.saveMessage(message);
  }
  server().reply(kStatus, statusAnswer({0}));
  open();
  ASSERT_EQ(handler.queryUnreadCategoryMessageCount(4), 2);
  kit::NotificationCenter::defaultCenter().post(PXNotification::kNewMessage,
                                               kit::Value(kit::Dictionary{{"message_count", 3}}));
  env().runUntilIdle();
  EXPECT_EQ(handler.queryUnreadCategoryMessageCount(4), 0);
  EXPECT_EQ(handler.queryUnreadCategoryMessageCount(3), 1);
}

TEST_F(PXMoveCarStatusViewControllerTest, RequestsInFlightOutliveTheScreen) {
  server().reply(kStatus, statusAnswer({25}));
  open();
  // The container drops the page as soon as it hears of the give-up.
  host_.onGiveup = [&] {
    navigation().popViewController(false);
    screen_ = nullptr;
  };
  server().stall(kComplete);
  ASSERT_TRUE(tapAlertButton(0));
  env().runUntilIdle();
  EXPECT_EQ(topScreenAs<Screen>(), nullptr);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kComplete) == 1; }));
  server().release(kComplete);
  env().fastForwardBy(60s);
  EXPECT_EQ(polls(), 1u);
}

TEST_F(PXMoveCarStatusViewControllerTest, CountdownLooksRightAtTwoMoments) {
  replyCountdown(125, 300);
  server().reply(kStatus, statusAnswer({3, 125, 300, ""}));
  open();
  const kit::testing::GoldenResult start = kit::testing::matchesGolden(screenshot(), "movecar/status_countdown_start");
  EXPECT_TRUE(start) << start.message;
  advance(60s);
  EXPECT_EQ(shown(), "1分5秒");
  const kit::testing::GoldenResult later = kit::testing::matchesGolden(screenshot(), "movecar/status_countdown_later");
  EXPECT_TRUE(later) << later.message;
}

}  // namespace
