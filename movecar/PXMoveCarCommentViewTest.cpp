#include "movecar/PXMoveCarCommentView.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PXNotification.h"
#include "core/kit/PXTextMeasure.h"
#include "core/net/PXRequestKeeper.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/base/NotificationCenter.h"
#include "kit/gui/Animation.h"
#include "kit/gui/Keyboard.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "kit/testing/ViewTreeDump.h"
#include "movecar/PXMoveCarCommnetCell.h"
#include "testsupport/PXRequestTest.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/alerts/PXProgressOverlay.h"
#include "ui/base/PXBaseViewController.h"

// A plain screen that hosts the panel as the move-car status screen does: in
// its navigation controller's view, hidden until opened.
class PXCommentHostScreen : public PXBaseViewController, public PXMoveCarCommentViewDelegate {
 public:
  PXMoveCarCommentView* makePanel(std::optional<int64_t> status, const std::string& sid = "s1",
                                  const std::string& avatar = "") {
    auto made = std::make_unique<PXMoveCarCommentView>(kit::Screen::main().bounds(), 1, sid, status, avatar);
    made->delegate = hostWeak_.weakPtr();
    made->setHidden(true);
    panel = navigationController()->view()->addSubview(std::move(made));
    return panel;
  }
  void open() {
    panel->refreshView();
    panel->setHidden(false);
    panel->showViewAnimation();
  }

  void showViewAnimationFinished() override { events.push_back("shown"); }
  void hideViewAnimationStarted() override {
    events.push_back("closing");
    panel->hideViewAnimation();
  }
  void hideViewAnimaitonFinished() override {
    events.push_back("closed");
    panel->setHidden(true);
  }

  PXMoveCarCommentView* panel = nullptr;
  std::vector<std::string> events;

 private:
  kit::WeakPtrFactory<PXCommentHostScreen> hostWeak_{this};  // Last member.
};

namespace {

using namespace std::chrono_literals;
using Item = PXMoveCarCommentItem;
using ::testing::ElementsAre;

constexpr char kComments[] = "car/shift/comments";
constexpr char kComment[] = "car/shift/comment";
constexpr char kSent[] = R"({"error":0,"message":"","data":{}})";
constexpr char kRefused[] = R"({"error":60010,"message":"回复失败"})";

std::string answer(int sessionFlag, const std::string& comments = "") {
  return R"({"error":0,"message":"","data":{"session_flag":)" + std::to_string(sessionFlag) +
         R"(,"comments":[)" + comments + "]}}";
}
std::string entry(const std::string& content, int me) {
  return R"({"time":1700000000,"time_hr":"08:53","content":")" + content + R"(","me":)" + std::to_string(me) + "}";
}

class PXMoveCarCommentViewTest : public PXScreenTest {
 protected:
  PXMoveCarCommentViewTest() {
    PXLiteStorage::sharedInstance().setUser_id("L1001");
    server().reply(kComments, answer(1));
    server().reply(kComment, kSent);
    host_ = push(std::make_unique<PXCommentHostScreen>());
  }

  PXMoveCarCommentView* makePanel(std::optional<int64_t> status = 3, const std::string& sid = "s1") {
    return host_->makePanel(status, sid);
  }
  // Opens the panel and waits for the first fetch's answer and the end of the slide.
  PXMoveCarCommentView* openPanel(std::optional<int64_t> status = 3) {
    PXMoveCarCommentView* panel = host_->panel ? host_->panel : makePanel(status);
    host_->open();
    waitForFetch(panel);
    env().fastForwardBy(200ms);
    return panel;
  }
  void waitForFetch(PXMoveCarCommentView* panel) {
    ASSERT_TRUE(env().runUntil([&] { return panel->request() && panel->request()->isFinished(); }));
  }
  // Types a reply and presses the return key.
  void reply(PXMoveCarCommentView* panel, const std::string& text) {
    ASSERT_TRUE(typeText(panel->commentTextField(), text));
    kit::testing::pressReturn();
    env().runUntilIdle();
  }
  void waitForSends(PXMoveCarCommentView* panel) {
    ASSERT_TRUE(env().runUntil([&] { return panel->sendsInFlight() == 0; }));
  }
  PXMoveCarCommnetCell* row(PXMoveCarCommentView* panel, int index) {
    panel->tableView()->layoutIfNeeded();
    return dynamic_cast<PXMoveCarCommnetCell*>(panel->tableView()->cellForRow({0, index}));
  }
  std::vector<std::string> sentTexts() {
    std::vector<std::string> texts;
    for (const PXFakeAppServer::Request& r : server().requestsTo(kComment)) texts.push_back(r.formValue("text"));
    return texts;
  }

  PXCommentHostScreen* host_ = nullptr;
};

TEST_F(PXMoveCarCommentViewTest, OpeningFetchesWithTheOverlayAndOnceMoreThirtySecondsLater) {
  server().stall(kComments);
  PXMoveCarCommentView* panel = makePanel();
  EXPECT_EQ(panel->request(), nullptr);  // nothing before the owner opens it
  host_->open();
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kComments) == 1; }));
  EXPECT_EQ(server().lastRequest(kComments).queryParams,
            (std::vector<std::pair<std::string, std::string>>{{"sid", "s1"}}));
  ASSERT_NE(panel->progressHud(), nullptr);
  EXPECT_TRUE(panel->progressHud()->isShowing());
  EXPECT_EQ(panel->progressHud()->labelText(), "  加载中  ");
  server().release(kComments);
  waitForFetch(panel);
  EXPECT_FALSE(panel->progressHud()->isShowing());

  env().fastForwardBy(30s);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kComments) == 2; }));
  EXPECT_FALSE(panel->progressHud()->isShowing());
  server().release(kComments);
  waitForFetch(panel);
  const PXGenericRequest* second = panel->request();
  env().fastForwardBy(60s);
  EXPECT_EQ(panel->request(), second);  // no repeating timer
  EXPECT_EQ(panel->pendingFetchCount(), 0u);
}

TEST_F(PXMoveCarCommentViewTest, NoticesWhileShowingReplaceThePendingFetch) {
  // The move-car pushes and an activation of the application.
  const char* const kNotices[] = {PXNotification::kMoveCarComment, PXNotification::kMoveCarStatusRefresh,
                                  kit::ApplicationNotification::kDidBecomeActive};
  for (const char* notice : kNotices) {
    SCOPED_TRACE(notice);
    server().clearRequests();
    PXMoveCarCommentView* panel = openPanel();  // fetch at 0, the next due at 30
    env().fastForwardBy(10s);
    kit::NotificationCenter::defaultCenter().post(notice);
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kComments) == 2; }));
    waitForFetch(panel);
    const PXGenericRequest* atTen = panel->request();
    env().fastForwardBy(25s);  // 35: the fetch due at 30 was cancelled
    EXPECT_EQ(panel->request(), atTen);
    env().fastForwardBy(5s);  // 40
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kComments) == 3; }));
    waitForFetch(panel);
    const PXGenericRequest* atForty = panel->request();
    env().fastForwardBy(60s);
    EXPECT_EQ(panel->request(), atForty);
    // Closed, the panel ignores notices.
    ASSERT_TRUE(tap(panel->upperButton()));
    env().fastForwardBy(1s);
    kit::NotificationCenter::defaultCenter().post(notice);
    EXPECT_EQ(panel->request(), atForty);
  }
}

TEST_F(PXMoveCarCommentViewTest, NoticesBeforeTheSlideEndsOrWhileClosedFetchNothing) {
  PXMoveCarCommentView* panel = makePanel();
  kit::NotificationCenter::defaultCenter().post(PXNotification::kMoveCarComment);
  EXPECT_EQ(panel->request(), nullptr);

  host_->open();
  const PXGenericRequest* opening = panel->request();
  env().fastForwardBy(100ms);
  EXPECT_FALSE(panel->viewIsShowing());
  kit::NotificationCenter::defaultCenter().post(PXNotification::kMoveCarComment);
  EXPECT_EQ(panel->request(), opening);
  EXPECT_EQ(panel->pendingFetchCount(), 1u);
  env().fastForwardBy(100ms);
  EXPECT_TRUE(panel->viewIsShowing());
}

TEST_F(PXMoveCarCommentViewTest, SlidesInAndOutInAFifthOfASecondAndClosingCancelsThePendingFetch) {
  PXMoveCarCommentView* panel = makePanel();
  host_->open();
  kit::Animation* opacity = panel->downBackgroundView()->layer()->animation("opacity");
  kit::Animation* position = panel->downBackgroundView()->layer()->animation("position");
  ASSERT_NE(opacity, nullptr);
  ASSERT_NE(position, nullptr);
  EXPECT_EQ(position->duration, 0.2);
  EXPECT_EQ(position->timingFunction, kit::TimingFunction::kEaseOut);
  const auto* slide = dynamic_cast<kit::BasicAnimation*>(position);
  ASSERT_NE(slide, nullptr);
  EXPECT_EQ(std::get<kit::Point>(*slide->fromValue), (kit::Point{160, 80 + 244 + 244}));
  EXPECT_EQ(std::get<kit::Point>(*slide->toValue), (kit::Point{160, 80 + 244}));
  waitForFetch(panel);  // the loading overlay covers the close strip until then
  env().fastForwardBy(200ms);
  EXPECT_EQ(host_->events, (std::vector<std::string>{"shown"}));
  EXPECT_EQ(panel->pendingFetchCount(), 1u);

  ASSERT_TRUE(tap(panel->upperButton()));
  EXPECT_FALSE(panel->viewIsShowing());
  EXPECT_EQ(panel->pendingFetchCount(), 0u);
  position = panel->downBackgroundView()->layer()->animation("position");
  ASSERT_NE(position, nullptr);
  EXPECT_EQ(position->timingFunction, kit::TimingFunction::kEaseIn);
  env().fastForwardBy(199ms);
  EXPECT_EQ(host_->events, (std::vector<std::string>{"shown", "closing"}));
  env().fastForwardBy(1ms);
  EXPECT_EQ(host_->events, (std::vector<std::string>{"shown", "closing", "closed"}));
  EXPECT_TRUE(panel->isHidden());
}

TEST_F(PXMoveCarCommentViewTest, ATooLongReplyIsRefusedAndTheCounterTurnsRed) {
  PXMoveCarCommentView* panel = openPanel();
  kit::Label* counter = panel->commentTextNumberLabel();
  EXPECT_EQ(counter->text(), "16");
  // Counted in UTF-16 units: each of these faces is two.
  ASSERT_TRUE(typeText(panel->commentTextField(), "😀😀😀😀😀😀😀😀"));
  EXPECT_EQ(counter->text(), "0");
  EXPECT_EQ(counter->textColor(), kit::Color::white());
  ASSERT_TRUE(typeText(panel->commentTextField(), "好"));
  EXPECT_EQ(counter->text(), "-1");
  EXPECT_EQ(counter->textColor(), kit::Color::red());
  kit::testing::pressReturn();
  env().runUntilIdle();
  EXPECT_EQ(toast(), "  回复不能超过16个字  ");
  EXPECT_EQ(panel->sendsInFlight(), 0u);
  EXPECT_EQ(panel->commentTextField()->text(), "😀😀😀😀😀😀😀😀好");  // kept for editing
  EXPECT_TRUE(panel->dataArray().empty());

  kit::testing::pressDelete();
  kit::testing::pressReturn();
  env().runUntilIdle();
  EXPECT_EQ(panel->commentTextField()->text(), "");
  EXPECT_EQ(counter->text(), "16");
  waitForSends(panel);
  EXPECT_EQ(sentTexts(), (std::vector<std::string>{"😀😀😀😀😀😀😀😀"}));
  EXPECT_EQ(server().lastRequest(kComment).formValue("sid"), "s1");
  EXPECT_EQ(server().lastRequest(kComment).method, "POST");

  // The return key does nothing on an empty field; a typed line break sends
  // what is there, blanks too, and never enters the field.
  kit::testing::pressReturn();
  ASSERT_TRUE(typeText(panel->commentTextField(), "  \n"));
  waitForSends(panel);
  EXPECT_EQ(sentTexts(), (std::vector<std::string>{"😀😀😀😀😀😀😀😀", "  "}));
  EXPECT_EQ(panel->commentTextField()->text(), "");
}

TEST_F(PXMoveCarCommentViewTest, AReplyShowsTheSpinnerThenTheSentOrFailedLook) {
  PXMoveCarCommentView* panel = openPanel();
  server().stall(kComment);
  reply(panel, "马上到");
  ASSERT_EQ(panel->dataArray().size(), 1u);
  EXPECT_EQ(panel->dataArray()[0]->me, 1);
  EXPECT_EQ(panel->dataArray()[0]->send_status, Item::kSending);
  EXPECT_EQ(panel->pendingFetchCount(), 0u);  // a send cancels the pending fetch
  EXPECT_TRUE(row(panel, 0)->indicatorView()->isAnimating());
  EXPECT_FALSE(row(panel, 0)->indicatorView()->isHidden());
  EXPECT_TRUE(row(panel, 0)->sendFailedButton()->isHidden());

  server().release(kComment);
  waitForSends(panel);
  EXPECT_EQ(panel->dataArray()[0]->send_status, Item::kSent);
  EXPECT_TRUE(row(panel, 0)->indicatorView()->isHidden());
  EXPECT_TRUE(row(panel, 0)->sendFailedButton()->isHidden());
  EXPECT_EQ(panel->pendingFetchCount(), 1u);

  server().reply(kComment, kRefused);
  reply(panel, "在吗");
  waitForSends(panel);
  EXPECT_EQ(panel->dataArray()[1]->send_status, Item::kFailed);
  EXPECT_FALSE(row(panel, 1)->sendFailedButton()->isHidden());
  EXPECT_FALSE(row(panel, 1)->indicatorView()->isAnimating());
  ASSERT_EQ(panel->sendFailedArray().size(), 1u);
  EXPECT_EQ(panel->sendFailedArray()[0], panel->dataArray()[1]);
  EXPECT_EQ(toast(), "  回复失败  ");

  // 30 s after the answer the conversation is fetched again, the failed reply after the server's.
  server().reply(kComments, answer(1, entry("马上到", 1)));
  const size_t fetches = server().requestCount(kComments);
  env().fastForwardBy(30s);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kComments) == fetches + 1; }));
  waitForFetch(panel);
  ASSERT_EQ(panel->dataArray().size(), 2u);
  EXPECT_EQ(panel->dataArray()[0]->content, "马上到");
  EXPECT_EQ(panel->dataArray()[1]->content, "在吗");
  EXPECT_FALSE(row(panel, 1)->sendFailedButton()->isHidden());
}

TEST_F(PXMoveCarCommentViewTest, AFailedReplyIsSentAgainAfterTheConfirmation) {
  server().reply(kComment, kRefused);
  PXMoveCarCommentView* panel = openPanel();
  reply(panel, "在吗");
  waitForSends(panel);
  ASSERT_TRUE(tap(row(panel, 0)->sendFailedButton()));
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts().back()->message(), "确定重新发送吗？");
  EXPECT_EQ(alerts().back()->title(), "");
  EXPECT_EQ(alerts().back()->cancelTitle(), "取消");
  EXPECT_EQ(alerts().back()->otherTitles(), (std::vector<std::string>{"重新发送"}));
  ASSERT_TRUE(tapAlertButton(0));
  EXPECT_EQ(panel->sendsInFlight(), 0u);
  EXPECT_EQ(panel->dataArray()[0]->send_status, Item::kFailed);

  server().reply(kComment, kSent);
  server().stall(kComment);
  const int32_t writtenAt = panel->dataArray()[0]->time;
  env().fastForwardBy(90s);
  ASSERT_TRUE(tap(row(panel, 0)->sendFailedButton()));
  ASSERT_TRUE(tapAlertButton(1));
  EXPECT_EQ(panel->dataArray()[0]->send_status, Item::kSending);
  EXPECT_TRUE(row(panel, 0)->indicatorView()->isAnimating());
  EXPECT_EQ(panel->sendFailedArray().size(), 1u);  // until the answer
  server().release(kComment);
  waitForSends(panel);
  EXPECT_EQ(sentTexts(), (std::vector<std::string>{"在吗", "在吗"}));
  EXPECT_EQ(panel->dataArray()[0]->send_status, Item::kSent);
  EXPECT_EQ(panel->dataArray()[0]->time, writtenAt);
  EXPECT_TRUE(panel->sendFailedArray().empty());
}

TEST_F(PXMoveCarCommentViewTest, RepliesSentInQuickSuccessionAllGoOutAndEachResolvesItself) {
  PXMoveCarCommentView* panel = openPanel();
  server().stall(kComment);
  reply(panel, "第一句");
  reply(panel, "第二句");
  reply(panel, "第三句");
  EXPECT_EQ(panel->sendsInFlight(), 3u);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kComment) == 3; }));
  // The second is refused, the others go through, each by its own answer.
  server().replyOnce(kComment, PXFakeAppServer::Reply::json(kSent));
  server().replyOnce(kComment, PXFakeAppServer::Reply::json(kRefused));
  server().replyOnce(kComment, PXFakeAppServer::Reply::json(kSent));
  server().release(kComment);
  waitForSends(panel);
  std::vector<std::string> texts = sentTexts();
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"第一句", "第三句", "第二句"}));
  int sent = 0;
  int failed = 0;
  for (const auto& item : panel->dataArray()) {
    sent += item->send_status == Item::kSent;
    failed += item->send_status == Item::kFailed;
  }
  EXPECT_EQ(sent, 2);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(panel->sendFailedArray().size(), 1u);
}

// A fetch that answers while replies are on their way rebuilds the list from
// the server's replies: those it does not have yet stay, being sent, and one
// refused afterwards keeps its row to be sent again; one the server already
// lists is not shown twice.
TEST_F(PXMoveCarCommentViewTest, AFetchAnsweredWhileRepliesAreOnTheirWayKeepsThem) {
  PXMoveCarCommentView* panel = openPanel();
  server().replyBy(kComment, [](const PXFakeAppServer::Request& r) {
    return PXFakeAppServer::Reply::json(r.formValue("text") == "在吗" ? kRefused : kSent);
  });
  server().stall(kComment);
  reply(panel, "马上到");
  reply(panel, "在吗");
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kComment) == 2; }));

  server().reply(kComments, answer(1, entry("好的", 0) + "," + entry("马上到", 1)));
  kit::NotificationCenter::defaultCenter().post(PXNotification::kMoveCarComment);
  waitForFetch(panel);
  std::vector<std::string> shown;
  for (const auto& item : panel->dataArray()) shown.push_back(item->content.value_or(""));
  EXPECT_EQ(shown, (std::vector<std::string>{"好的", "马上到", "在吗"}));
  ASSERT_EQ(panel->dataArray().size(), 3u);
  EXPECT_EQ(panel->dataArray()[2]->send_status, Item::kSending);

  server().release(kComment);
  waitForSends(panel);
  ASSERT_EQ(panel->dataArray().size(), 3u);
  EXPECT_EQ(panel->dataArray()[2]->send_status, Item::kFailed);
  EXPECT_FALSE(row(panel, 2)->sendFailedButton()->isHidden());
  ASSERT_EQ(panel->sendFailedArray().size(), 1u);
  EXPECT_EQ(panel->sendFailedArray()[0]->content, "在吗");
}

TEST_F(PXMoveCarCommentViewTest, StoredRepliesComeBackAsFailedAfterTheServersOnes) {
  // Two replies fail, a third is still on its way when the screen goes away.
  server().reply(kComment, kRefused);
  PXMoveCarCommentView* panel = openPanel();
  reply(panel, "一");
  reply(panel, "二");
  waitForSends(panel);
  server().stall(kComment);
  reply(panel, "三");
  panel->saveFailedCommentWhenDisappear();
  panel->cancleObserver();
  panel->removeFromSuperview();
  host_->panel = nullptr;
  server().release(kComment);
  ASSERT_TRUE(env().runUntil([] { return PXRequestKeeper::sharedInstance().pendingCount() == 0; }));

  server().reply(kComments, answer(1, entry("你好", 0) + "," + entry("一", 1)));
  PXMoveCarCommentView* again = makePanel();
  ASSERT_EQ(again->sendFailedArray().size(), 3u);
  EXPECT_TRUE(again->dataArray().empty());  // not before the first fetch
  host_->open();
  waitForFetch(again);
  std::vector<std::string> contents;
  for (const auto& item : again->dataArray()) contents.push_back(item->content.value_or("?"));
  EXPECT_EQ(contents, (std::vector<std::string>{"你好", "一", "一", "二", "三"}));
  for (int i = 2; i < 5; ++i) {
    EXPECT_EQ(again->dataArray()[i]->send_status, Item::kFailed) << i;
    EXPECT_FALSE(row(again, i)->sendFailedButton()->isHidden()) << i;
  }

  // Another request's replies replace these in the store.
  PXLiteStorage::sharedInstance().setMoveCarCommentFailedData(kit::Value::Array{Item().encodeWithCoder()}, "s2");
  EXPECT_FALSE(PXLiteStorage::sharedInstance().getMoveCarCommentFailedData("s1"));
  EXPECT_EQ(PXLiteStorage::sharedInstance().getMoveCarLastSid(), "s2");
}

// Unsent words are their writer's: a panel for the same request opened while
// someone else is signed in shows none of them (nor any an older version kept
// without its writer), and keeps them when it stores its own.
TEST_F(PXMoveCarCommentViewTest, UnsentRepliesShowOnlyToThePersonWhoWroteThem) {
  server().reply(kComment, kRefused);
  const auto close = [&](PXMoveCarCommentView* panel) {
    panel->saveFailedCommentWhenDisappear();
    panel->cancleObserver();
    panel->removeFromSuperview();
    host_->panel = nullptr;
  };
  const auto unsent = [](PXMoveCarCommentView* panel) {
    std::vector<std::string> texts;
    for (const auto& item : panel->dataArray()) {
      if (item->send_status != Item::kSent) texts.push_back(item->content.value_or("?"));
    }
    return texts;
  };
  Item older;
  older.content = "旧版本的话";
  older.me = 1;
  PXLiteStorage::sharedInstance().setMoveCarCommentFailedData(kit::Value::Array{older.encodeWithCoder()}, "s1");
  PXMoveCarCommentView* panel = openPanel();
  EXPECT_TRUE(panel->sendFailedArray().empty());
  reply(panel, "甲的话");
  waitForSends(panel);
  close(panel);

  struct Case {
    std::optional<std::string> signedIn;
    std::vector<std::string> shown;
    const char* writes;  // null: writes nothing
  };
  const Case cases[] = {
      {"L2002", {}, "乙的话"},
      {std::nullopt, {}, nullptr},
      {"L1001", {"甲的话"}, nullptr},
      {"L2002", {"乙的话"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signedIn.value_or("nobody"));
    PXLiteStorage::sharedInstance().setUser_id(c.signedIn);
    panel = openPanel();
    EXPECT_EQ(unsent(panel), c.shown);
    EXPECT_EQ(panel->sendFailedArray().size(), c.shown.size());
    if (c.writes) {
      reply(panel, c.writes);
      waitForSends(panel);
    }
    close(panel);
  }
  EXPECT_THAT(sentTexts(), ElementsAre("甲的话", "乙的话"));
}

TEST_F(PXMoveCarCommentViewTest, RepliesStillOnTheirWayShowAsSendingInAConversationReopenedBeforeTheirAnswer) {
  // The server takes "一" and refuses "二", once they are let through.
  server().replyBy(kComment, [](const PXFakeAppServer::Request& r) {
    return PXFakeAppServer::Reply::json(r.formValue("text") == "一" ? kSent : kRefused);
  });
  PXMoveCarCommentView* panel = openPanel();
  server().stall(kComment);
  reply(panel, "一");
  reply(panel, "二");
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kComment) == 2; }));
  panel->saveFailedCommentWhenDisappear();
  panel->cancleObserver();
  panel->removeFromSuperview();
  host_->panel = nullptr;

  PXMoveCarCommentView* again = openPanel();
  ASSERT_EQ(again->dataArray().size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(again->dataArray()[i]->send_status, Item::kSending) << i;
    EXPECT_TRUE(row(again, i)->sendFailedButton()->isHidden()) << i;
    EXPECT_TRUE(row(again, i)->indicatorView()->isAnimating()) << i;
  }

  server().release(kComment);
  ASSERT_TRUE(env().runUntil([] { return PXRequestKeeper::sharedInstance().pendingCount() == 0; }));
  EXPECT_EQ(again->dataArray()[0]->send_status, Item::kSent);
  EXPECT_TRUE(row(again, 0)->sendFailedButton()->isHidden());
  EXPECT_EQ(again->dataArray()[1]->send_status, Item::kFailed);
  EXPECT_FALSE(row(again, 1)->sendFailedButton()->isHidden());
  ASSERT_EQ(again->sendFailedArray().size(), 1u);
  EXPECT_EQ(again->sendFailedArray()[0]->content, "二");
  const std::optional<kit::Value> stored = PXLiteStorage::sharedInstance().getMoveCarCommentFailedData("s1");
  ASSERT_TRUE(stored && stored->isArray());
  ASSERT_EQ(stored->asArray().size(), 1u);
  EXPECT_EQ(Item::initWithCoder(stored->asArray()[0]).content, "二");
  EXPECT_EQ(sentTexts().size(), 2u);  // each went out once
}

TEST_F(PXMoveCarCommentViewTest, InputStateFollowsTheRequestsStatusAtCreation) {
  struct Case {
    std::optional<int64_t> status;
    bool inputShown;
    const char* footer;  // null: no footer
  };
  const Case kCases[] = {
      {-1, false, "正在联系车主..."},    {std::nullopt, false, "正在联系车主..."},
      {0, false, "正在联系车主..."},     {1, false, "正在联系车主..."},
      {22, false, "正在联系车主..."},    {26, false, "正在联系车主..."},
      {3, true, nullptr},                {4, true, nullptr},
      {14, true, nullptr},               {5, false, "挪车已完成，本次通话结束"},
      {15, false, "挪车已完成，本次通话结束"}, {25, false, "挪车已完成，本次通话结束"},
      {4294967299, true, nullptr},  // read as a 32-bit number: 3
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.status ? std::to_string(*c.status) : "none");
    PXMoveCarCommentView panel(kit::Screen::main().bounds(), 1, "s1", c.status, "");
    EXPECT_EQ(panel.inputView() && !panel.inputView()->isHidden(), c.inputShown);
    if (c.footer) {
      ASSERT_NE(panel.tableView()->tableFooterView(), nullptr);
      EXPECT_EQ(panel.footStatusLabel()->text(), c.footer);
      EXPECT_EQ(panel.tableView()->frame(), kit::Rect(0, 9, 320, 568 - 89));
    } else {
      EXPECT_EQ(panel.tableView()->tableFooterView(), nullptr);
      EXPECT_EQ(panel.tableView()->frame(), kit::Rect(0, 9, 320, 568 - 144));
      EXPECT_EQ(panel.inputView()->frame(), kit::Rect(0, 568 - 135, 320, 55));
    }
  }
}

TEST_F(PXMoveCarCommentViewTest, InputStateFollowsTheFetchedConversation) {
  struct Case {
    std::optional<int64_t> creationStatus;
    int sessionFlag;
    bool inputShown;
    std::string footer;
  };
  const Case kCases[] = {
      {3, 0, false, "正在联系车主..."},
      {0, 1, true, ""},
      {3, 2, false, "挪车已完成，本次通话结束"},
      {5, 3, false, "挪车已完成，本次通话结束"},  // the footer keeps its text
      {3, 3, false, ""},                          // it never had one
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sessionFlag);
    PXMoveCarCommentView panel(kit::Screen::main().bounds(), 1, "s1", c.creationStatus, "");
    panel.showInputViewWithStatus(std::nullopt, c.sessionFlag);
    EXPECT_EQ(panel.inputView() && !panel.inputView()->isHidden(), c.inputShown);
    if (c.inputShown) {
      EXPECT_EQ(panel.tableView()->tableFooterView(), nullptr);
    } else {
      ASSERT_NE(panel.tableView()->tableFooterView(), nullptr);
      EXPECT_EQ(panel.footStatusLabel()->text(), c.footer);
    }
  }
}

TEST_F(PXMoveCarCommentViewTest, AnEmptyConversationShowsTheHintUnlessItHasEnded) {
  server().reply(kComments, answer(1));
  PXMoveCarCommentView* panel = openPanel(0);
  ASSERT_NE(panel->tableView()->tableHeaderView(), nullptr);
  EXPECT_NE(kit::testing::findViewWithText(panel->tableView()->tableHeaderView(), "联系成功后，您可以给车主捎句话哦。"),
            nullptr);
  EXPECT_FALSE(panel->inputView()->isHidden());

  server().reply(kComments, answer(2));
  panel->getCommentInfo(false);
  waitForFetch(panel);
  EXPECT_EQ(panel->tableView()->tableHeaderView(), nullptr);
  EXPECT_TRUE(panel->inputView()->isHidden());
  EXPECT_EQ(panel->footStatusLabel()->text(), "挪车已完成，本次通话结束");

  // A failed fetch over an empty list says why; over replies it says nothing.
  server().reply(kComments, R"({"error":60020,"message":"查询失败"})");
  panel->getCommentInfo(false);
  waitForFetch(panel);
  EXPECT_EQ(toast(), "  查询失败  ");
}

TEST_F(PXMoveCarCommentViewTest, TheKeyboardLiftsTheBarAndATapOnTheListLowersIt) {
  PXMoveCarCommentView* panel = openPanel();
  const double keyboard = kit::Keyboard::shared().height();
  ASSERT_TRUE(typeText(panel->commentTextField(), "好"));
  EXPECT_EQ(panel->keyBoardOriginY(), 568 - 80 - keyboard);
  EXPECT_EQ(panel->inputView()->frame().y, 568 - 80 - keyboard - 55);
  EXPECT_EQ(panel->tableView()->frame().height, 488 - 69 - keyboard);
  ASSERT_NE(panel->tapRecognizer(), nullptr);
  EXPECT_EQ(panel->tapRecognizer()->view(), panel->tableView());
  EXPECT_TRUE(panel->tapRecognizer()->isEnabled());

  ASSERT_TRUE(tap(panel->tableView()));
  EXPECT_FALSE(panel->commentTextField()->isFirstResponder());
  EXPECT_EQ(panel->keyBoardOriginY(), 0);
  EXPECT_EQ(panel->inputView()->frame().y, 488 - 55);
  EXPECT_EQ(panel->tableView()->frame().height, 488 - 64);
  EXPECT_FALSE(panel->tapRecognizer()->isEnabled());
}

TEST_F(PXMoveCarCommentViewTest, RowsAreLaidOutBySideAndState) {
  PXLiteStorage::sharedInstance().setMoveCarCommentFailedData(
      kit::Value::Array{[] {
        Item failed;
        failed.content = "刚才没发出去";
        failed.me = 1;
        failed.writer = "L1001";
        return failed.encodeWithCoder();
      }()},
      "s1");
  server().reply(kComments,
                 answer(1, entry("马上到", 0) + "," +
                               entry("我在楼下的停车场入口，车停在第三排靠近电梯口的位置", 0) + "," +
                               entry("好的，谢谢", 1)));
  PXMoveCarCommentView* panel = openPanel();
  server().stall(kComment);
  panel->commentTextField()->setText("在吗");  // without the keyboard, which would shorten the list
  panel->sendCommentData();
  panel->layoutIfNeeded();
  const kit::testing::GoldenResult tree =
      kit::testing::matchesGoldenText(kit::testing::dumpViewTree(*panel->tableView()), "movecar/comment_rows");
  EXPECT_TRUE(tree) << tree.message;

  PXMoveCarCommnetCell* other = row(panel, 0);
  EXPECT_EQ(other->frame().height, 23 + 45);  // a short reply is as high as the picture
  EXPECT_EQ(other->avatarImageView()->frame(), kit::Rect(15, 23, 45, 45));
  EXPECT_EQ(other->leftTextBGImageView()->frame().x, 58);
  EXPECT_TRUE(other->rightTextBGImageView()->isHidden());
  PXMoveCarCommnetCell* longer = row(panel, 1);
  EXPECT_EQ(longer->frame().height, 10 + longer->leftTextBGImageView()->frame().height);
  EXPECT_GT(longer->frame().height, 10 + 45);
  for (int i : {2, 3, 4}) {
    SCOPED_TRACE(i);
    PXMoveCarCommnetCell* own = row(panel, i);
    const kit::Rect bubble = own->rightTextBGImageView()->frame();
    EXPECT_EQ(bubble.maxX(), 320 - 15);  // at W - t.width - 52, t.width + 37 wide
    EXPECT_EQ(own->rightTextLabel()->frame().x, 9);
    EXPECT_EQ(own->indicatorView()->frame().x, bubble.x - 30);
    EXPECT_EQ(own->indicatorView()->frame().midY(), bubble.midY());
    EXPECT_EQ(own->sendFailedButton()->frame(), kit::Rect(bubble.x - 55, 10, 50, bubble.height));
    EXPECT_TRUE(own->leftTextBGImageView()->isHidden());
    EXPECT_TRUE(own->avatarImageView()->isHidden());
  }
  EXPECT_FALSE(row(panel, 3)->sendFailedButton()->isHidden());
  EXPECT_FALSE(row(panel, 4)->indicatorView()->isHidden());

  // Each green bubble is one even colour from its top to its bottom: no seam of the dark
  // backdrop where its stretched middle meets its caps.
  const kit::Image shot = screenshot(2);
  for (int i : {2, 3, 4}) {
    SCOPED_TRACE(i);
    const kit::ImageView* bubble = row(panel, i)->rightTextBGImageView();
    const kit::Rect r = bubble->convertRectToView(bubble->bounds(), nullptr);
    const int x = static_cast<int>((r.x + 4) * 2);
    const uint32_t body = shot.bitmap()->straightPixel(x, static_cast<int>(r.midY() * 2));
    int seams = 0;
    for (int y = static_cast<int>((r.y + 7) * 2); y < static_cast<int>((r.maxY() - 7) * 2); ++y) {
      if (shot.bitmap()->straightPixel(x, y) != body) ++seams;
    }
    EXPECT_EQ(seams, 0);
  }

  // Rows are made anew on every reload; the ones the list parks do not pile up.
  for (int i = 0; i < 4; ++i) {
    panel->tableView()->reloadData();
    panel->layoutIfNeeded();
  }
  EXPECT_LE(panel->tableView()->reusableCellCountForTesting(PXMoveCarCommnetCell::kIdentifier), 5u);
}

TEST_F(PXMoveCarCommentViewTest, TheHeaderShowsThePartysPictureInADrawnRing) {
  const std::string url = replyPicture("avatar.png", 90, 90, 0xFF00FF00);
  PXMoveCarCommentView panel(kit::Screen::main().bounds(), 2, "s1", 3, url);
  EXPECT_EQ(panel.avatarImageView()->frame(), kit::Rect(137.5, 30, 45, 45));
  EXPECT_TRUE(panel.avatarImageView()->image().isSameObject(kit::Image::named("login_avatar_female")));
  ASSERT_TRUE(env().runUntil([&] { return !panel.avatarImageView()->isLoadingImage(); }));
  EXPECT_EQ(panel.avatarImageView()->image().pixelWidth(), 90);
  auto* ring = kit::testing::findView<kit::ImageView>(
      &panel, [](kit::ImageView& v) { return v.frame() == kit::Rect(134.5, 27, 51, 51); });
  ASSERT_NE(ring, nullptr);
  const kit::Image& drawn = ring->image();
  const double s = drawn.scale();
  EXPECT_EQ(drawn.bitmap()->straightPixel(static_cast<int>(25.5 * s), static_cast<int>(1.5 * s)), 0xFFFFFFFFu);
  EXPECT_EQ(drawn.bitmap()->straightPixel(static_cast<int>(25.5 * s), static_cast<int>(25.5 * s)) >> 24, 0u);
}

// A restart of the application between saving and the next panel: the
// replies come back from the settings file.
class PXMoveCarCommentViewRestartTest : public PXRequestTest {
 protected:
  void reconnect() {
    kit::testing::FakeReachabilityProvider::install();
    PXFastServiceNetWorkState::sharedInstance().addNetWorkListener();
    PXLiteStorage::sharedInstance().setDomain_server(server().baseUrl());
  }
};

TEST_F(PXMoveCarCommentViewRestartTest, StoredRepliesSurviveARestart) {
  server().reply(kComment, kRefused);
  server().reply(kComments, answer(1, entry("你好", 0)));
  PXLiteStorage::sharedInstance().setUser_id("L1001");
  PXLiteStorage::sharedInstance().synchronize();
  {
    PXMoveCarCommentView panel(kit::Screen::main().bounds(), 1, "s1", 3, "");
    panel.commentTextField()->setText("没发出去");
    panel.sendCommentData();
    ASSERT_TRUE(env().runUntil([&] { return panel.sendsInFlight() == 0; }));
    panel.saveFailedCommentWhenDisappear();
  }
  env().restartContext();
  reconnect();
  PXMoveCarCommentView panel(kit::Screen::main().bounds(), 1, "s1", 3, "");
  panel.refreshView();
  ASSERT_TRUE(env().runUntil([&] { return panel.request()->isFinished(); }));
  ASSERT_EQ(panel.dataArray().size(), 2u);
  EXPECT_EQ(panel.dataArray()[0]->content, "你好");
  EXPECT_EQ(panel.dataArray()[1]->content, "没发出去");
  EXPECT_EQ(panel.dataArray()[1]->me, 1);
  EXPECT_EQ(panel.dataArray()[1]->send_status, Item::kFailed);
}

}  // namespace
