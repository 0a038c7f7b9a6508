#include "ui/messages/PXMessageBoxViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/PXNotification.h"
#include "core/db/PXDBManager.h"
#include "core/launch/PXFastLaunchService.h"
#include "core/launch/PXScreen.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/launch/PXWindow.h"
#include "core/messages/PXMessageScreen.h"
#include "core/messages/PXMessageHandler.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Time.h"
#include "kit/testing/GoldenImage.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/PXInterfaceKit.h"
#include "core/PXNotification.h"
#include "ui/messages/PXMessageBoxNoDataCell.h"
#include "ui/messages/PXMessageBoxTableViewCell.h"
#include "ui/messages/PXMessageCategoryCell.h"
#include "ui/messages/PXMessageCategoryViewController.h"

namespace {

constexpr char kEmptyReply[] = R"({"error":0,"message":"","data":[]})";

class PXMessageBoxViewControllerTest : public PXScreenTest {
 protected:
  PXMessageBoxViewControllerTest() {
    PXDBManager::sharedInstance().setupDatabase();
    PXDBManager::configInstance().setupDatabase();
    PXLiteStorage::sharedInstance().setUser_id("L1001");
    newMessages_ = kit::NotificationCenter::defaultCenter().addObserver(
        PXNotification::kNewMessage, [this](const kit::Notification&) { ++newMessagePosts_; });
  }

  void store(int64_t msgId, int category, int64_t ageSeconds, const std::string& content = "",
             const std::string& user = "L1001", bool read = false) {
    PXPushMessage m;
    m.msg_id = msgId;
    m.category = static_cast<uint32_t>(category);
    m.message_user_id = user;
    m.content = content.empty() ? "m" + std::to_string(msgId) : content;
    if (content == "<blank>") m.content = "  ";
    m.time = kit::Time::now().wholeSecondsSince1970() - ageSeconds;
    m.is_read = read ? 1 : 0;
    m.is_feedback = 1;
    PXMessageHandler::sharedInstance().saveMessage(m);
  }
  PXMessageBoxViewController* open(const std::string& reply = kEmptyReply) {
    server().reply("messages", reply);
    PXMessageBoxViewController* box = push(kit::ViewController::create<PXMessageBoxViewController>());
    EXPECT_TRUE(env().runUntil([&] { return box->request()->isFinished(); }));
    env().fastForwardBy(std::chrono::seconds(1));
    return box;
  }
  PXMessageBoxTableViewCell* row(PXMessageBoxViewController* box, int index) {
    return dynamic_cast<PXMessageBoxTableViewCell*>(box->tableView()->cellForRow({0, index}));
  }
  int tableRows(PXMessageBoxViewController* box) { return box->tableView()->numberOfRows(0); }

  kit::ObserverToken newMessages_;
  int newMessagePosts_ = 0;
};

TEST_F(PXMessageBoxViewControllerTest, OneRowPerCategoryNewestFirstWithUnreadDot) {
  store(1, 2, 600, "旧");
  store(2, 2, 500, "出行", "L1001", /*read=*/true);
  store(3, 4, 100, "<blank>", "L1001", /*read=*/true);
  store(4, 5, 50, "别人的", "L2002");
  PXMessageBoxViewController* box = open();
  ASSERT_EQ(tableRows(box), 2);
  EXPECT_EQ(row(box, 0)->categoryLabel()->text(), "便捷挪车");
  EXPECT_EQ(row(box, 0)->messageLabel()->text(), "这是一条消息");
  EXPECT_TRUE(row(box, 0)->messageSpotImageView()->isHidden());
  EXPECT_EQ(row(box, 1)->categoryLabel()->text(), "安全出行");
  EXPECT_EQ(row(box, 1)->messageLabel()->text(), "出行");
  EXPECT_FALSE(row(box, 1)->messageSpotImageView()->isHidden());  // message 1 is unread
  EXPECT_EQ(newMessagePosts_, 1);
}

TEST_F(PXMessageBoxViewControllerTest, EmptyBoxShowsNoRowBeforeTheAnswerAndTheEmptyRowAfter) {
  server().stall("messages");
  PXMessageBoxViewController* box = push(kit::ViewController::create<PXMessageBoxViewController>());
  EXPECT_EQ(tableRows(box), 0);
  server().reply("messages", kEmptyReply);
  server().release("messages");
  ASSERT_TRUE(env().runUntil([&] { return box->isEverLoaded(); }));
  ASSERT_EQ(tableRows(box), 1);
  auto* empty = dynamic_cast<PXMessageBoxNoDataCell*>(box->tableView()->cellForRow({0, 0}));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->titleLabel()->text(), "暂无消息");
  EXPECT_EQ(empty->frame().height, box->baseView()->frame().height);
}

TEST_F(PXMessageBoxViewControllerTest, PulledMessagesAreStoredAcknowledgedAndListed) {
  server().reply("common/ack", R"({"error":0,"message":"","data":{}})");
  PXMessageBoxViewController* box =
      open(R"({"error":0,"message":"","data":[{"msg_id":71,"msg_type":2017,"category":4,"content":"挪车"}]})");
  ASSERT_EQ(tableRows(box), 1);
  EXPECT_EQ(row(box, 0)->messageLabel()->text(), "挪车");
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("common/ack") == 1; }));
  EXPECT_THAT(server().lastRequest("common/ack").form, ::testing::Contains(::testing::Pair("msg_ids", "71")));
  ASSERT_TRUE(env().runUntil(
      [&] { return PXMessageHandler::sharedInstance().queryUnacknowledgedMessageIds().empty(); }));
}

TEST_F(PXMessageBoxViewControllerTest, AFailedLoadShowsWhatTheStoreHolds) {
  store(1, 2, 100);
  store(2, 4, 50);
  PXMessageBoxViewController* box = open();
  ASSERT_EQ(tableRows(box), 2);

  // While the pull runs the rows stay, and the table agrees with its list.
  server().stall("messages");
  box->getInfoFromServer(true);
  PXMessageHandler::sharedInstance().clearMessageCategory(4);  // changed meanwhile
  EXPECT_EQ(box->messageList().size(), 2u);
  server().reply("messages", R"({"error":60401,"message":"not ready"})");
  server().release("messages");
  ASSERT_TRUE(env().runUntil([&] { return box->request()->isFinished(); }));
  ASSERT_EQ(box->messageList().size(), 1u);
  EXPECT_EQ(tableRows(box), 1);
  EXPECT_EQ(row(box, 0)->categoryLabel()->text(), "安全出行");
  EXPECT_FALSE(box->dataErrorView() && !box->dataErrorView()->isHidden());  // a failed pull only ends

  // A failed first load shows the error page over the stored rows.
  box->getInfoFromServer(false);
  ASSERT_TRUE(env().runUntil([&] { return box->request()->isFinished(); }));
  env().fastForwardBy(std::chrono::seconds(1));
  EXPECT_EQ(tableRows(box), 1);
  ASSERT_NE(box->dataErrorView(), nullptr);
  EXPECT_FALSE(box->dataErrorView()->isHidden());
}

TEST_F(PXMessageBoxViewControllerTest, TappingARowMarksTheCategoryReadAndOpensItsList) {
  store(1, 4, 100);
  store(2, 4, 90);
  PXMessageBoxViewController* box = open();
  newMessagePosts_ = 0;
  ASSERT_TRUE(tap(row(box, 0)));
  EXPECT_EQ(PXMessageHandler::sharedInstance().queryUnreadCategoryMessageCount(4), 0);
  EXPECT_EQ(newMessagePosts_, 1);
  env().fastForwardBy(std::chrono::seconds(1));
  auto* list = topScreenAs<PXMessageCategoryViewController>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->title(), "便捷挪车");
  EXPECT_EQ(list->messageList().size(), 2u);
}

TEST_F(PXMessageBoxViewControllerTest, SwipeDeleteRemovesTheUsersCategoryAndUpdatesTheDot) {
  store(1, 2, 100);
  store(2, 2, 100, "x", "L2002");
  store(3, 4, 50);
  PXMessageBoxViewController* box = open();
  newMessagePosts_ = 0;
  ASSERT_TRUE(box->tableView()->showDeleteConfirmation({0, 1}));
  kit::Button* remove = row(box, 1)->deleteConfirmationButton();
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->currentTitle(), "删除");
  ASSERT_TRUE(tap(remove));
  EXPECT_EQ(tableRows(box), 1);
  EXPECT_EQ(PXMessageHandler::sharedInstance().queryUnreadCategoryMessageCount(2), 0);
  EXPECT_EQ(newMessagePosts_, 1);
  PXLiteStorage::sharedInstance().setUser_id("L2002");
  EXPECT_EQ(PXMessageHandler::sharedInstance().queryUnreadCategoryMessageCount(2), 1);
}

TEST_F(PXMessageBoxViewControllerTest, AnotherUserSigningInReloadsTheList) {
  store(1, 2, 100);
  store(2, 4, 100, "x", "L2002");
  store(3, 5, 100, "y", "L2002");
  PXMessageBoxViewController* box = open();
  ASSERT_EQ(tableRows(box), 1);
  PXLiteStorage::sharedInstance().setUser_id("L2002");
  kit::NotificationCenter::defaultCenter().post(PXNotification::kUserIdChange);
  ASSERT_TRUE(env().runUntil([&] { return box->request()->isFinished(); }));
  EXPECT_EQ(tableRows(box), 2);
}

TEST_F(PXMessageBoxViewControllerTest, AMessageStoredWhileTheBoxIsOpenIsListed) {
  store(1, 2, 100);
  PXMessageBoxViewController* box = open();
  ASSERT_EQ(tableRows(box), 1);
  store(2, 4, 10, "新消息");
  kit::NotificationCenter::defaultCenter().post(PXNotification::kNewMessage);
  ASSERT_EQ(tableRows(box), 2);
  EXPECT_EQ(row(box, 0)->messageLabel()->text(), "新消息");
}

class PXMessageCategoryViewControllerTest : public PXMessageBoxViewControllerTest {
 protected:
  PXMessageCategoryViewController* openCategory(int count) {
    for (int i = 1; i <= count; ++i) store(i, 4, 1000 - i);
    PXPushMessage selector;
    selector.category = 4;
    return push(kit::ViewController::create<PXMessageCategoryViewController>(selector));
  }
  void loadMore(PXMessageCategoryViewController* list) {
    ASSERT_NE(list->footView(), nullptr);
    list->loadMoreTableFooterDidTriggerLoadMore(*list->footView());
    env().fastForwardBy(std::chrono::seconds(1));
  }
};

TEST_F(PXMessageCategoryViewControllerTest, PagesOfTwentyUntilAShortPageRemovesTheFooter) {
  PXMessageCategoryViewController* list = openCategory(45);
  EXPECT_EQ(list->messageList().size(), 20u);
  EXPECT_EQ(list->messageList().front().msg_id, 45);
  loadMore(list);
  EXPECT_EQ(list->messageList().size(), 40u);
  EXPECT_NE(list->footView(), nullptr);
  loadMore(list);
  EXPECT_EQ(list->messageList().size(), 45u);
  EXPECT_EQ(list->messageList().back().msg_id, 1);
  EXPECT_EQ(list->footView(), nullptr);
}

TEST_F(PXMessageCategoryViewControllerTest, FooterGoesAtOnceWithoutMessagesAndAfterAnEmptyPage) {
  EXPECT_EQ(openCategory(0)->footView(), nullptr);
  navigation().popToRootViewController(false);
  PXMessageCategoryViewController* list = openCategory(20);
  EXPECT_NE(list->footView(), nullptr);
  loadMore(list);
  EXPECT_EQ(list->messageList().size(), 20u);
  EXPECT_EQ(list->footView(), nullptr);
}

TEST_F(PXMessageCategoryViewControllerTest, TappingAMessageMarksItRead) {
  PXMessageCategoryViewController* list = openCategory(2);
  auto* cell = dynamic_cast<PXMessageCategoryCell*>(list->tableView()->cellForRow({0, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->detailView()->isHidden());  // no screen is routed for it
  ASSERT_TRUE(tap(cell));
  EXPECT_EQ(PXMessageHandler::sharedInstance().queryUnreadCategoryMessageCount(4), 1);
  EXPECT_EQ(list->messageList()[0].is_read, 1);
}

TEST_F(PXMessageCategoryViewControllerTest, MessagesWithAScreenOfferTheirDetailLineAndOpenIt) {
  // The routed screen opens on the home stack.
  PXInterfaceKit::registerScreens();
  PXWindow launchWindow;
  PXFastLaunchService::sharedInstance().setWindow(&launchWindow);
  PXFastLaunchService::sharedInstance().initHomePage();
  PXNavigationStack* home = PXFastLaunchService::sharedInstance().homeNavi()->navigationStack();
  ASSERT_NE(home, nullptr);
  PXPushMessage result;
  result.msg_id = 9;
  result.msg_type = 2016;  // the own identity check's result opens its screen
  result.category = 4;
  result.message_user_id = "L1001";
  result.content = "认证成功";
  result.time = kit::Time::now().wholeSecondsSince1970();
  result.is_feedback = 1;
  PXMessageHandler::sharedInstance().saveMessage(result);
  PXMessageCategoryViewController* list = openCategory(1);
  ASSERT_EQ(list->messageList().size(), 2u);
  auto* routed = dynamic_cast<PXMessageCategoryCell*>(list->tableView()->cellForRow({0, 0}));
  auto* plain = dynamic_cast<PXMessageCategoryCell*>(list->tableView()->cellForRow({0, 1}));
  ASSERT_TRUE(routed && plain);
  EXPECT_FALSE(routed->detailView()->isHidden());
  EXPECT_TRUE(plain->detailView()->isHidden());
  ASSERT_TRUE(tap(plain));
  env().fastForwardBy(std::chrono::seconds(1));
  EXPECT_EQ(home->topScreen()->screenName(), PXScreenRegistry::kHome);
  ASSERT_TRUE(tap(routed));
  EXPECT_EQ(list->messageList()[0].is_read, 1);
  env().fastForwardBy(std::chrono::seconds(1));
  EXPECT_EQ(home->topScreen()->screenName(), PXMessageScreen::kMyIdentityRecognize);
}

// Routing refreshes the list on top with another category: the list and
// the name in the bar both follow.
TEST_F(PXMessageCategoryViewControllerTest, RefreshShowsTheNewCategoryUnderItsName) {
  store(100, 2, 10);
  PXMessageCategoryViewController* list = openCategory(3);
  PXMessageScreen& screen = *list;
  PXPushMessage trips;
  trips.category = 2;
  screen.setCategoryMessage(trips);
  EXPECT_EQ(list->messageList().size(), 3u);  // nothing changes before the refresh
  screen.refreshData();
  ASSERT_EQ(list->messageList().size(), 1u);
  EXPECT_EQ(list->messageList()[0].msg_id, 100);
  EXPECT_EQ(list->tableView()->numberOfRows(0), 1);
  auto* title = dynamic_cast<kit::Label*>(list->navigationItem().titleView());
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "安全出行");
}

}  // namespace

namespace {

TEST_F(PXMessageBoxViewControllerTest, MessageBoxLooksLikeTheGolden) {
  store(1, 4, 100, "您的车辆已被申请挪车，请尽快处理");
  store(2, 1, 3600 * 30, "欢迎使用", "L1001", /*read=*/true);
  open();
  env().fastForwardBy(std::chrono::seconds(1));
  const kit::testing::GoldenResult result = kit::testing::matchesGolden(screenshot(), "ui/message_box");
  EXPECT_TRUE(result) << result.message;
}

}  // namespace
