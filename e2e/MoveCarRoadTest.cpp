// A move-car request composed into the application: from home's button
// through the form, its pickers and the status page's polls to the thanks,
// the conversation across a restart, giving up, and the 30-minute question.

#include "core/move/PXMoveContext.h"
#include "e2e/TollanEndToEndFixture.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/services/testing/FakeLocationService.h"
#include "kit/testing/EventInjector.h"
#include "movecar/PXMoveCarCommentItem.h"
#include "movecar/PXMoveCarCommentView.h"
#include "movecar/PXMoveCarStatusViewController.h"
#include "movecar/PXMoveCarViewController.h"
#include "movecar/PXSelectAddressViewController.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/province/PXPlateProvinceList.h"
#include "ui/province/PXSelectProvinceViewController.h"
#include "ui/views/PXPickerSheetView.h"

namespace {

using namespace tollan_e2e;
using namespace std::chrono_literals;
using Container = PXMoveCarAndStatusViewController;

constexpr char kState[] = "user/status/shift";
constexpr char kApply[] = "car/shift/apply";
constexpr char kStatus[] = "v2/car/shift/status";
constexpr char kPress[] = "car/shift/press";
constexpr char kComplete[] = "car/shift/complete";
constexpr char kComments[] = "car/shift/comments";
constexpr char kComment[] = "car/shift/comment";

std::string envelope(const std::string& data) { return R"({"error":0,"message":"","data":)" + data + "}"; }

// A poll's answer about request R1 (or `sid`).
std::string statusAnswer(int status, std::optional<int> time = std::nullopt, std::optional<int> total = std::nullopt,
                         const std::string& carNo = "皖A12345", const std::string& sid = "R1") {
  std::string shift = R"({"sid":")" + sid + R"(","car_no":")" + carNo + R"(","status":)" + std::to_string(status) +
                      R"(,"desc":"状态)" + std::to_string(status) + "\"";
  if (time) shift += R"(,"estimated_time":)" + std::to_string(*time);
  if (total) shift += R"(,"estimated_total":)" + std::to_string(*total);
  return envelope(R"({"shift":)" + shift + R"(},"talk":{"comments_new_count":0,"avatar":""}})");
}

bool idle(const PXGenericRequest* request) { return !request || request->isFinished(); }

class MoveCarRoadTest : public TollanEndToEndTest {
 protected:
  MoveCarRoadTest() : TollanEndToEndTest(Platform{.fakeMap = true}) {
    installPosition();
    server_.reply(kComplete, Reply::envelope(0));
    server_.reply(kPress, Reply::envelope(0));
    server_.reply(kComment, Reply::envelope(0));
    server_.reply(kComments, envelope(R"({"session_flag":1,"comments":[]})"));
  }
  // A position near Hefei; again after each restart.
  void installPosition() {
    location_ = &kit::testing::FakeLocationService::install();
    kit::Location fix;
    fix.coordinate = {31.82, 117.22};
    fix.horizontalAccuracy = 10;
    PXMoveContext::sharedInstance().setLocation(fix);
    PXLiteStorage::sharedInstance().setCity_name("合肥市");
  }

  Container* container() const { return topOfHomeAs<Container>(); }
  // Waits (real time) for the container's and its pages' requests in flight.
  void waitForRequests() {
    ASSERT_TRUE(env_.runUntil([&] {
      env_.runUntilIdle();
      Container* c = container();
      if (!c) return true;
      return idle(c->request()) && idle(c->handleRequest()) &&
             (!c->statusVC() || (idle(c->statusVC()->request()) && idle(c->statusVC()->retryRequest()))) &&
             (!c->moveCarVC() || idle(c->moveCarVC()->request()));
    }));
    settle();
  }
  // Moves virtual time in small steps, each request answered as it goes.
  void advance(kit::TimeDelta delta) {
    const kit::TimeTicks end = kit::TimeTicks::now() + delta;
    while (kit::TimeTicks::now() < end) {
      env_.fastForwardBy(std::min<kit::TimeDelta>(100ms, end - kit::TimeTicks::now()));
      waitForRequests();
    }
  }
  // Home's "便捷挪车", as the user taps it.
  Container* openFromHome() {
    kit::Button* moveCar = homeButton(101);
    if (!moveCar || !kit::testing::tap(moveCar)) return nullptr;
    pass();
    waitForRequests();
    return container();
  }
  // A signed-in start whose state names request R1 as running, counting
  // down; home's button opens its status page.
  Container* startWithARunningRequest() {
    seedSignedInUser();
    server_.reply(kState, envelope(R"({"times":3,"last":{"sid":"R1","status":3}})"));
    server_.reply(kStatus, statusAnswer(3, 125, 300));
    launch();
    return openFromHome();
  }
  // Fills the form as a person does: blue on the kind wheel, "皖" in the
  // prefix picker, the number, the first place the address picker's nearby
  // search offers, a message; then confirms, and waits for the status page's
  // first poll.
  void fillAndSendTheForm(Container* c) {
    PXMoveCarViewController* form = c->moveCarVC();
    ASSERT_NE(form, nullptr);
    // The kind on the wheel.
    ASSERT_TRUE(kit::testing::tap(form->carTypeButton()));
    env_.fastForwardBy(300ms);
    ASSERT_TRUE(form->pickerSheet() && form->pickerSheet()->isOpen());
    form->pickerSheet()->pickerView()->selectRow(1, /*animated=*/false);  // blue
    ASSERT_TRUE(kit::testing::tap(form->pickerSheet()->confirmButton()));
    env_.fastForwardBy(300ms);
    // The prefix from the prefix picker, presented by the container.
    ASSERT_TRUE(kit::testing::tap(form->provinceButton()));
    env_.fastForwardBy(400ms);
    auto* prefixStack = dynamic_cast<kit::NavigationController*>(c->presentedViewController());
    ASSERT_NE(prefixStack, nullptr);
    auto* prefixes = dynamic_cast<PXSelectProvinceViewController*>(prefixStack->rootViewController());
    ASSERT_NE(prefixes, nullptr);
    int wan = 0;
    while (plateProvinceList()[static_cast<size_t>(wan)].simple != "皖") ++wan;
    ASSERT_TRUE(kit::testing::tap(prefixes->scrollView()->viewWithTag(PXSelectProvinceViewController::kFirstTag + wan)));
    env_.fastForwardBy(400ms);
    EXPECT_EQ(c->presentedViewController(), nullptr);
    // The number.
    ASSERT_TRUE(kit::testing::typeText(form->carNumberTextField(), "A12345"));
    // The place from the address picker's nearby search.
    const size_t geoCodesBefore = map_->reverseGeoCodes().size();
    ASSERT_TRUE(kit::testing::tap(form->locationButton()));
    env_.fastForwardBy(400ms);
    auto* placeStack = dynamic_cast<kit::NavigationController*>(c->presentedViewController());
    ASSERT_NE(placeStack, nullptr);
    auto* places = dynamic_cast<PXSelectAddressViewController*>(placeStack->rootViewController());
    ASSERT_NE(places, nullptr);
    ASSERT_GT(map_->reverseGeoCodes().size(), geoCodesBefore);
    for (size_t i = geoCodesBefore; i < map_->reverseGeoCodes().size(); ++i) {
      map_->answerReverseGeoCode(i, {{{"天鹅湖", "合肥市蜀山区", {31.8265, 117.2381}, "合肥市"}}});
    }
    env_.fastForwardBy(1s);
    ASSERT_TRUE(kit::testing::tap(places->tableView()->cellForRow({0, 0})));
    env_.fastForwardBy(1s);
    EXPECT_EQ(c->presentedViewController(), nullptr);
    EXPECT_EQ(form->locationInfoLabel()->text(), "在天鹅湖");
    // A message.
    ASSERT_TRUE(kit::testing::typeText(form->extraWordTextField(), "麻烦挪一下"));
    settle();

    // Confirmed, the request is created and the status page follows it.
    ASSERT_TRUE(form->confirmButton()->isEnabled());
    const size_t polls = server_.requestCount(kStatus);
    ASSERT_TRUE(kit::testing::tap(form->confirmButton()));
    EXPECT_EQ(alertMessage(), "确认向 皖A12345(蓝色车牌)发起挪车请求吗？");
    ASSERT_TRUE(tapAlertButton(1));
    ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount(kStatus) > polls; }));
    waitForRequests();
  }
  // Taps the navigation bar's right button: share on the form, give-up on the status page.
  bool tapRightButton(Container* c) {
    const bool hit = kit::testing::tap(c->navigationItem().rightBarButtonItem()->customView());
    settle();
    return hit;
  }
  // The conversation of the status page, opened with its button.
  PXMoveCarCommentView* openConversation(PXMoveCarStatusViewController* status) {
    if (!kit::testing::tap(status->commentsButton())) return nullptr;
    advance(1s);
    EXPECT_TRUE(env_.runUntil([&] { return status->commentView() && idle(status->commentView()->request()); }));
    advance(500ms);
    return status->commentView();
  }
  void reply(PXMoveCarCommentView* panel, const std::string& text) {
    ASSERT_TRUE(kit::testing::typeText(panel->commentTextField(), text));
    kit::testing::pressReturn();
    env_.runUntilIdle();
    ASSERT_TRUE(env_.runUntil([&] { return panel->sendsInFlight() == 0; }));
  }
  std::vector<std::pair<std::string, std::string>> completions() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& r : server_.requestsTo(kComplete)) out.emplace_back(r.formValue("sid"), r.formValue("succ"));
    return out;
  }
  static std::string toast() { return PXFastServiceAlertView::sharedInstance().visibleText(); }

  kit::testing::FakeLocationService* location_ = nullptr;
};

TEST_F(MoveCarRoadTest, ARequestMadeOnTheFormRunsThroughItsStatusesToTheThanks) {
  seedSignedInUser();
  server_.reply(kState, envelope(R"({"times":3,"attest_status":false,"tips":"周末请文明挪车"})"));
  server_.reply(kApply, envelope(R"({"sid":"R1"})"));
  server_.replyOnce(kStatus, Reply::json(statusAnswer(0)));
  server_.replyOnce(kStatus, Reply::json(statusAnswer(3, 125, 300)));
  // Later answers carry no plate: the page keeps counting down on its own.
  server_.reply(kStatus, statusAnswer(3, 125, 300, " "));
  launch();
  Container* c = openFromHome();
  ASSERT_NE(c, nullptr);
  PXMoveCarViewController* form = c->moveCarVC();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(c->title(), Container::kFormTitle);
  EXPECT_TRUE(alerts().empty()) << alertMessage();

  ASSERT_NO_FATAL_FAILURE(fillAndSendTheForm(c));
  const PXFakeAppServer::Request apply = server_.lastRequest(kApply);
  EXPECT_EQ(apply.formValue("carno"), "皖A12345");
  EXPECT_EQ(apply.formValue("type"), "1");
  EXPECT_NE(apply.formValue("pos").find("天鹅湖"), std::string::npos) << apply.formValue("pos");
  EXPECT_EQ(apply.formValue("comment"), "麻烦挪一下");
  PXMoveCarStatusViewController* status = c->statusVC();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(c->title(), Container::kStatusTitle);
  EXPECT_EQ(server_.lastRequest(kStatus).queryValue("sid"), "R1");
  EXPECT_EQ(status->statusDescLabel()->text(), "状态0");

  // The owner answers: a countdown of 125 of 300 seconds.
  advance(30s);
  advance(2s);
  EXPECT_EQ(status->timeLeftLabel()->displayText().text, "2分5秒");
  advance(60s);
  EXPECT_EQ(status->timeLeftLabel()->displayText().text, "1分5秒");
  // The time is gone: the question and the urge button.
  advance(67s);
  EXPECT_TRUE(status->isEverFinishRefreshTime());
  ASSERT_FALSE(status->retryButton()->isHidden());
  ASSERT_TRUE(kit::testing::tap(status->retryButton()));
  EXPECT_EQ(alertMessage(), PXMoveCarStatusViewController::kRetryQuestion);
  server_.replyOnce(kStatus, Reply::json(statusAnswer(4)));
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount(kPress) == 1; }));
  advance(1s);
  EXPECT_EQ(server_.lastRequest(kPress).formValue("sid"), "R1");
  EXPECT_EQ(status->statusDescLabel()->text(), PXMoveCarStatusViewController::kUrgedText);

  // "太好了，对方挪车了": the request ends, the container leaves, the user is thanked.
  EXPECT_EQ(status->finishButton()->currentTitle(), PXMoveCarStatusViewController::kFinishTitle);
  ASSERT_TRUE(kit::testing::tap(status->finishButton()));
  ASSERT_TRUE(env_.runUntil([&] {
    settle();
    return homeStackSize() == 1;
  }));
  EXPECT_EQ(completions(), (std::vector<std::pair<std::string, std::string>>{{"R1", "1"}}));
  EXPECT_EQ(toast(), std::string("  ") + PXMoveCarStatusViewController::kThanksText + "  ");
}

TEST_F(MoveCarRoadTest, AFailedReplyComesBackInTheSameRequestsConversationAfterARestart) {
  Container* c = startWithARunningRequest();
  ASSERT_TRUE(c && c->statusVC());
  PXMoveCarCommentView* panel = openConversation(c->statusVC());
  ASSERT_NE(panel, nullptr);
  reply(panel, "马上到");
  server_.reply(kComment, R"({"error":60010,"message":"回复失败"})");
  reply(panel, "在吗");
  ASSERT_EQ(panel->dataArray().size(), 2u);
  EXPECT_EQ(panel->dataArray()[0]->send_status, PXMoveCarCommentItem::kSent);
  EXPECT_EQ(panel->dataArray()[1]->send_status, PXMoveCarCommentItem::kFailed);
  EXPECT_EQ(server_.requestsTo(kComment).front().formValue("sid"), "R1");

  // Away from the screen, then a new start of the application.
  PXFastLaunchService::sharedInstance().homeNavi()->navigationStack()->popScreen(false);
  advance(1s);
  ASSERT_EQ(homeStackSize(), 1u);
  restart();
  installPosition();
  server_.reply(kComments,
                envelope(R"({"session_flag":1,"comments":[{"time":1700000000,"time_hr":"08:53","content":"马上到","me":1}]})"));
  launch();
  c = openFromHome();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->statusVC(), nullptr);
  panel = openConversation(c->statusVC());
  ASSERT_NE(panel, nullptr);
  std::vector<std::string> contents;
  for (const auto& item : panel->dataArray()) contents.push_back(item->content.value_or("?"));
  EXPECT_EQ(contents, (std::vector<std::string>{"马上到", "在吗"}));
  ASSERT_EQ(panel->dataArray().size(), 2u);
  EXPECT_EQ(panel->dataArray()[1]->send_status, PXMoveCarCommentItem::kFailed);
  EXPECT_EQ(server_.lastRequest(kComments).queryValue("sid"), "R1");
}

// Unsent words are their writer's. A reply that did not reach the server is
// kept past its writer's sign-out (signed in elsewhere) and a restart; when
// the server tells the next person about the same request, its conversation
// on their screen holds none of those words, and closing it keeps them; the
// writer finds them again once signed in again.
// Unsent replies are their writer's: the next person neither sees them nor,
// by keeping unsent words of their own for their own request, removes them.
TEST_F(MoveCarRoadTest, AnUnsentReplyShowsOnlyToThePersonWhoWroteIt) {
  Container* c = startWithARunningRequest();
  ASSERT_TRUE(c && c->statusVC());
  PXMoveCarCommentView* panel = openConversation(c->statusVC());
  ASSERT_NE(panel, nullptr);
  server_.reply(kComment, R"({"error":60010,"message":"回复失败"})");
  reply(panel, "甲没发出去的话");
  const auto leave = [&] {
    PXFastLaunchService::sharedInstance().homeNavi()->navigationStack()->popScreen(false);
    advance(1s);
    ASSERT_EQ(homeStackSize(), 1u);
  };
  const auto contents = [](PXMoveCarCommentView* shown) {
    std::vector<std::string> texts;
    for (const auto& item : shown->dataArray()) texts.push_back(item->content.value_or("?"));
    return texts;
  };
  const auto open = [&]() -> PXMoveCarCommentView* {
    Container* opened = openFromHome();
    return opened && opened->statusVC() ? openConversation(opened->statusVC()) : nullptr;
  };
  ASSERT_NO_FATAL_FAILURE(leave());
  server_.reply("common/smscode", Reply::envelope(0));
  ASSERT_NO_FATAL_FAILURE(signedInElsewhere(91, "abcTOKEN"));
  restart();
  installPosition();
  launch();
  ASSERT_EQ(firstPage(), kSignInRoot);
  server_.reply("v2/user/login", userReply("L2002", "tk-B", "13700000002"));
  ASSERT_NO_FATAL_FAILURE(signInOnThePage("13700000002", "1234"));
  ASSERT_TRUE(reachesFirstPage(kHomeRoot));
  PXMoveCarCommentView* seen = open();
  ASSERT_NE(seen, nullptr);
  EXPECT_THAT(contents(seen), ElementsAre());
  EXPECT_EQ(server_.lastRequest(kComments).header("uid"), "L2002");
  ASSERT_NO_FATAL_FAILURE(leave());

  // The next person's own request, and an unsent reply of theirs kept as they leave it.
  server_.reply(kState, envelope(R"({"times":1,"last":{"sid":"R2","status":3}})"));
  server_.reply(kStatus, statusAnswer(3, 125, 300, "皖B54321", "R2"));
  PXMoveCarCommentView* theirs = open();
  ASSERT_NE(theirs, nullptr);
  ASSERT_NO_FATAL_FAILURE(reply(theirs, "乙没发出去的话"));
  ASSERT_NO_FATAL_FAILURE(leave());
  ASSERT_TRUE(PXLiteStorage::sharedInstance().getMoveCarCommentFailedData("R2"));

  ASSERT_NO_FATAL_FAILURE(signedInElsewhere(92, "tk-B"));
  server_.reply("v2/user/login", userReply(kUserId, "tk-A2", "13800138000"));
  server_.reply(kState, envelope(R"({"times":3,"last":{"sid":"R1","status":3}})"));
  server_.reply(kStatus, statusAnswer(3, 125, 300));
  ASSERT_NO_FATAL_FAILURE(signInOnThePage("13800138000", "8642"));
  ASSERT_TRUE(reachesFirstPage(kHomeRoot));
  PXMoveCarCommentView* again = open();
  ASSERT_NE(again, nullptr);
  EXPECT_THAT(contents(again), ElementsAre("甲没发出去的话"));
  EXPECT_EQ(server_.requestsTo(kComment).front().formValue("sid"), "R1");
  EXPECT_EQ(server_.requestCount(kComment), 2u);
}

TEST_F(MoveCarRoadTest, GivingUpShowsTheFormAndALaterThirtyMinuteReportAsksThenFetchesTheState) {
  Container* c = startWithARunningRequest();
  ASSERT_TRUE(c && c->statusVC());
  ASSERT_TRUE(tapRightButton(c));
  EXPECT_EQ(alertMessage(), "要取消挪车吗？");
  ASSERT_TRUE(tapAlertButton(1));
  waitForRequests();
  EXPECT_EQ(completions(), (std::vector<std::pair<std::string, std::string>>{{"R1", "0"}}));
  EXPECT_NE(c->moveCarVC(), nullptr);
  EXPECT_EQ(c->statusVC(), nullptr);
  EXPECT_EQ(c->title(), Container::kFormTitle);

  // Another visit finds the request running; a later poll says 30 minutes have gone.
  PXFastLaunchService::sharedInstance().homeNavi()->navigationStack()->popScreen(false);
  advance(1s);
  c = openFromHome();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->statusVC(), nullptr);
  server_.replyOnce(kStatus, Reply::json(statusAnswer(25)));
  advance(31s);
  EXPECT_NE(c->moveCarVC(), nullptr);
  EXPECT_EQ(c->statusVC(), nullptr);
  EXPECT_EQ(alertMessage(), PXMoveCarStatusViewController::kOutOfTimeQuestion);
  const size_t states = server_.requestCount(kState);
  ASSERT_TRUE(tapAlertButton(1));  // "嗯，已经挪了"
  waitForRequests();
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount(kState) == states + 1; }));
  EXPECT_EQ(completions().back(), (std::pair<std::string, std::string>{"R1", "1"}));
}

// The demo's replies run a request as a person meets it in the demo: a
// notice on the form, contacting, a countdown falling poll by poll to the
// time-gone question, the urge, and the thanks.
// The demo's replies follow what the user sent: the typed plate, the form's
// message and the replies in the conversation, the urge at the next poll.
TEST_F(MoveCarRoadTest, TheDemoRepliesRunARequestThroughItsStatusesToTheThanks) {
  ASSERT_NO_FATAL_FAILURE(loadDemoReplies());
  seedSignedInUser();
  launch();
  Container* c = openFromHome();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->moveCarVC(), nullptr);
  EXPECT_TRUE(alerts().empty()) << alertMessage();
  ASSERT_NO_FATAL_FAILURE(fillAndSendTheForm(c));
  PXMoveCarStatusViewController* status = c->statusVC();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->statusDescLabel()->text(), "正在联系该车主");
  EXPECT_EQ(status->commentsNumberLabel()->text(), PXMoveCarStatusViewController::kNoNewCommentsText);

  advance(32s);
  EXPECT_EQ(status->timeLeftLabel()->displayText().text, "2分0秒");
  EXPECT_EQ(status->commentsNumberLabel()->text(), "1条新消息");

  // The conversation holds the form's message, the owner's answer and a reply
  // sent here, which is still there when the conversation opens again.
  PXMoveCarCommentView* panel = openConversation(status);
  ASSERT_NE(panel, nullptr);
  auto contents = [&] {
    std::vector<std::string> texts;
    for (const auto& item : panel->dataArray()) texts.push_back(item->content.value_or("?"));
    return texts;
  };
  EXPECT_EQ(contents(), (std::vector<std::string>{"麻烦挪一下", "好的，马上到"}));
  reply(panel, "谢谢，我在车旁等");
  ASSERT_TRUE(kit::testing::tap(panel->upperButton()));
  advance(2s);
  ASSERT_FALSE(panel->viewIsShowing());
  panel = openConversation(status);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(contents(), (std::vector<std::string>{"麻烦挪一下", "好的，马上到", "谢谢，我在车旁等"}));
  ASSERT_TRUE(kit::testing::tap(panel->upperButton()));

  // Read, the mark stays away at the next polls; the countdown is the announced two minutes.
  advance(100s);
  EXPECT_EQ(status->commentsNumberLabel()->text(), PXMoveCarStatusViewController::kNoNewCommentsText);
  advance(25s);
  EXPECT_TRUE(status->isEverFinishRefreshTime());
  EXPECT_EQ(status->statusDescLabel()->text(), "2分钟过去了\n皖A12345来了吗？");
  ASSERT_FALSE(status->retryButton()->isHidden());
  ASSERT_TRUE(kit::testing::tap(status->retryButton()));
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount(kPress) == 1; }));
  const size_t polls = server_.requestCount(kStatus);
  advance(1s);
  // The poll went out within that second; on a loaded machine it may still be on its way.
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount(kStatus) > polls; })) << "an urge polls at once";
  waitForRequests();
  // The next poll answers as urged.
  EXPECT_EQ(status->statusDescLabel()->text(), PXMoveCarStatusViewController::kUrgedText);
  ASSERT_TRUE(kit::testing::tap(status->finishButton()));
  ASSERT_TRUE(env_.runUntil([&] {
    settle();
    return homeStackSize() == 1;
  }));
  EXPECT_EQ(toast(), std::string("  ") + PXMoveCarStatusViewController::kThanksText + "  ");
  // The thanks stay two seconds, the least a toast stays, then fade.
  advance(1s);
  EXPECT_EQ(toast(), std::string("  ") + PXMoveCarStatusViewController::kThanksText + "  ");
  advance(1s);
  EXPECT_EQ(toast(), "");

  // Each request gets a ticket of its own, so a second one runs from the start too.
  advance(5s);
  c = openFromHome();
  ASSERT_NE(c, nullptr);
  ASSERT_NO_FATAL_FAILURE(fillAndSendTheForm(c));
  status = c->statusVC();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->statusDescLabel()->text(), "正在联系该车主");
  advance(32s);
  EXPECT_EQ(status->timeLeftLabel()->displayText().text, "2分0秒");
  EXPECT_EQ(status->commentsNumberLabel()->text(), "1条新消息");
}

// The demo's new-reply message, handed to the app while the status page is in
// front: the page asks the server at once and shows its answer. The demo's
// owner sends nothing new, so the mark stays as it was, and a countdown under
// way moves on to the server's next canned time.
TEST_F(MoveCarRoadTest, TheDemosReplyMessageInFrontPollsAtOnceAndShowsTheServersAnswer) {
  ASSERT_NO_FATAL_FAILURE(loadDemoReplies());
  seedSignedInUser();
  launch();
  Container* c = openFromHome();
  ASSERT_NE(c, nullptr);
  ASSERT_NO_FATAL_FAILURE(fillAndSendTheForm(c));
  PXMoveCarStatusViewController* status = c->statusVC();
  ASSERT_NE(status, nullptr);
  advance(32s);
  ASSERT_EQ(status->timeLeftLabel()->displayText().text, "2分0秒");
  ASSERT_EQ(status->commentsNumberLabel()->text(), "1条新消息");

  const std::optional<std::string> file =
      kit::readFile(std::string(TOLLAN_DEMO_REPLIES) + "/../demo-pushes/movecar-reply.json");
  ASSERT_TRUE(file);
  const std::optional<kit::Value> payload = kit::Json::parse(*file);
  ASSERT_TRUE(payload && payload->isDictionary());
  const size_t polls = server_.requestCount(kStatus);
  push_->deliverPayload(*payload);
  // The handler takes the message a tenth of a second later.
  ASSERT_TRUE(runUntilWithTime([&] { return server_.requestCount(kStatus) == polls + 1; }));
  waitForRequests();
  advance(1s);
  EXPECT_EQ(server_.requestCount(kStatus), polls + 1) << "one poll, at once";
  EXPECT_EQ(c->statusVC(), status) << "the page stays in front";
  EXPECT_EQ(status->commentsNumberLabel()->text(), "1条新消息");
  EXPECT_EQ(status->timeLeftLabel()->displayText().text.rfind("1分", 0), 0u) << status->timeLeftLabel()->displayText().text;
  EXPECT_TRUE(alerts().empty());
}

}  // namespace
