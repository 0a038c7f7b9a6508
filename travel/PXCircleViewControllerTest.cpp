#include "travel/PXCircleViewController.h"

#include <gtest/gtest.h>

#include <set>

#include "core/PXNotification.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/NotificationCenter.h"
#include "kit/gui/ImageLoader.h"
#include "kit/gui/Screen.h"
#include "kit/net/testing/FakeReachability.h"
#include "kit/testing/EventInjector.h"
#include "testsupport/PXFakeAppServer.h"
#include "testsupport/screen/PXScreenTest.h"
#include "travel/PXInviteHolderViewController.h"
#include "travel/PXPhoneCall.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/base/PXViewControllerScreen.h"

namespace {

using namespace std::chrono_literals;

std::string member(int id, const std::string& name, int targetStatus = 2) {
  return R"({"user_info":{"uid":")" + std::to_string(id) + R"(","user_name":")" + name +
         R"(","user_phone":"1380013800)" + std::to_string(id % 10) + R"(","gender":1},"relation":{"target_status":)" +
         std::to_string(targetStatus) + "}}";
}

std::string listReply(const std::vector<std::string>& members) {
  std::string data;
  for (const std::string& m : members) data += (data.empty() ? "" : ",") + m;
  return R"({"error":0,"message":"","data":[)" + data + "]}";
}

class PXCircleViewControllerTest : public PXScreenTest {
 protected:
  PXCircleViewControllerTest() { push(kit::ViewController::create<PXBaseViewController>()); }

  PXCircleViewController* open(const std::string& reply) {
    server().reply("user/targets", reply);
    PXCircleViewController* screen = push(kit::ViewController::create<PXCircleViewController>());
    waitForLoad(screen);
    return screen;
  }
  void waitForLoad(PXCircleViewController* screen) {
    ASSERT_TRUE(env().runUntil([&] { return !screen->isLoading(); }));
    env().fastForwardBy(1s);
  }
  // The cell as drawn: laid out, as it is once on screen.
  PXCircleUserGridCell* cell(PXCircleViewController* screen, int row) {
    auto* found = dynamic_cast<PXCircleUserGridCell*>(screen->gridView()->cellForItem({0, row}));
    if (found) found->layoutIfNeeded();
    return found;
  }
  // "确定" on the removal of the member at `row` (long press, delete button),
  // its answer held until released.
  void stopWatchingHeld(PXCircleViewController* screen, int row, const std::string& id) {
    ASSERT_TRUE(kit::testing::longPress(cell(screen, row), env()));
    env().fastForwardBy(1s);
    ASSERT_TRUE(tap(cell(screen, row)->deleteButton()));
    server().stall("guardian/quit/" + id);
    server().reply("guardian/quit/" + id, R"({"error":0,"message":"","data":{}})");
    ASSERT_TRUE(tapAlertButton(1));
  }
  std::vector<std::string> memberIds(PXCircleViewController* screen) {
    std::vector<std::string> ids;
    for (const PXUserRelation& m : screen->userList()) ids.push_back(m.user_info ? m.user_info->user_id : "?");
    return ids;
  }
};

TEST_F(PXCircleViewControllerTest, LoadsTheMembersOrShowsTheEmptyView) {
  struct Case {
    const char* name;
    std::string reply;
    size_t members;
    bool empty;
    bool errorPage;
  };
  const Case kCases[] = {
      {"three members", listReply({member(1, "甲"), member(2, "乙"), member(3, "丙")}), 3, false, false},
      {"empty array", listReply({}), 0, true, false},
      {"data not an array", R"({"error":0,"message":"","data":{"a":1}})", 0, true, false},
      {"server error", R"({"error":500,"message":"x","data":{}})", 0, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PXCircleViewController* screen = open(c.reply);
    EXPECT_EQ(screen->userList().size(), c.members);
    EXPECT_EQ(screen->gridView()->numberOfItems(0), static_cast<int>(c.members));
    EXPECT_EQ(!screen->noDataView()->isHidden(), c.empty);
    EXPECT_EQ(screen->dataErrorView() && !screen->dataErrorView()->isHidden(), c.errorPage);
    EXPECT_FALSE(screen->progressHuds()->isShowing());
    if (c.members) {
      EXPECT_EQ(screen->gridView()->frameForItem({0, 1}).size(), (kit::Size{320.0 / 3, 130}));
      EXPECT_EQ(cell(screen, 1)->userNameLabel()->text(), "乙");
    }
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXCircleViewControllerTest, AReloadedListReusesTheMemberCells) {
  PXCircleViewController* screen = open(listReply({member(1, "甲"), member(2, "乙"), member(3, "丙")}));
  const std::set<PXCircleUserGridCell*> before{cell(screen, 0), cell(screen, 1), cell(screen, 2)};
  ASSERT_EQ(before.count(nullptr), 0u);
  screen->gridView()->reloadData();
  const std::set<PXCircleUserGridCell*> after{cell(screen, 0), cell(screen, 1), cell(screen, 2)};
  EXPECT_EQ(after, before);
  EXPECT_EQ(cell(screen, 2)->userNameLabel()->text(), "丙");
}

TEST_F(PXCircleViewControllerTest, DeleteModeFollowsLongPressesAndTaps) {
  PXCircleViewController* screen = open(listReply({member(1, "甲"), member(2, "乙"), member(3, "丙")}));
  ASSERT_TRUE(kit::testing::longPress(cell(screen, 0), env()));
  env().fastForwardBy(1s);
  EXPECT_TRUE(screen->isEdit());
  EXPECT_FALSE(cell(screen, 0)->deleteButton()->isHidden());
  EXPECT_EQ(cell(screen, 1)->alpha(), 0.3f);
  // A second long press moves the delete button.
  ASSERT_TRUE(kit::testing::longPress(cell(screen, 2), env()));
  env().fastForwardBy(1s);
  EXPECT_TRUE(cell(screen, 0)->deleteButton()->isHidden());
  EXPECT_FALSE(cell(screen, 2)->deleteButton()->isHidden());
  EXPECT_EQ(cell(screen, 0)->alpha(), 0.3f);
  // A tap only leaves delete mode; the next one opens the card.
  ASSERT_TRUE(tap(cell(screen, 1)));
  env().fastForwardBy(1s);
  EXPECT_FALSE(screen->isEdit());
  EXPECT_EQ(screen->popAlertView(), nullptr);
  EXPECT_EQ(cell(screen, 0)->alpha(), 1.0f);
  EXPECT_TRUE(cell(screen, 2)->deleteButton()->isHidden());
  ASSERT_TRUE(tap(cell(screen, 1)));
  ASSERT_NE(screen->popAlertView(), nullptr);
  EXPECT_TRUE(screen->popAlertView()->isShown());
}

// A circle of two fills a third of the screen: the grid still follows a pull,
// whose release refreshes it; a pull that fails keeps the members shown, and
// their cells go on opening their cards.
TEST_F(PXCircleViewControllerTest, AShortCircleIsPulledToRefreshAndAFailedPullKeepsItsMembers) {
  PXCircleViewController* screen = open(listReply({member(1, "甲"), member(2, "乙")}));
  ASSERT_LT(screen->gridView()->contentSize().height, screen->gridView()->bounds().height);
  struct Pull {
    const char* name;
    std::string reply;
    std::vector<std::string> membersAfter;
  };
  const Pull kPulls[] = {
      {"answered", listReply({member(1, "甲"), member(2, "乙"), member(3, "丙")}), {"1", "2", "3"}},
      {"failed", R"({"error":500,"message":"x","data":{}})", {"1", "2", "3"}},
  };
  size_t loads = server().requestCount("user/targets");
  for (const Pull& pull : kPulls) {
    SCOPED_TRACE(pull.name);
    server().reply("user/targets", pull.reply);
    kit::testing::drag(screen->gridView(), {0, 120}, /*release=*/false, 12);
    env().runUntilIdle();
    EXPECT_LT(screen->gridView()->contentOffset().y, -65) << "the grid follows the finger";
    kit::testing::releaseTouch();
    env().runUntilIdle();
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount("user/targets") == loads + 1; }));
    ++loads;
    waitForLoad(screen);
    EXPECT_EQ(memberIds(screen), pull.membersAfter);
    EXPECT_EQ(screen->gridView()->numberOfItems(0), static_cast<int>(pull.membersAfter.size()));
    EXPECT_TRUE(screen->noDataView()->isHidden());
    EXPECT_FALSE(screen->dataErrorView() && !screen->dataErrorView()->isHidden());
  }
  ASSERT_TRUE(tap(cell(screen, 2)));
  ASSERT_NE(screen->popAlertView(), nullptr);
  EXPECT_EQ(screen->popAlertView()->userRelation().user_info->user_id, "3");
}

// The removal mode is left by a tap on any member, the long-pressed one too.
TEST_F(PXCircleViewControllerTest, ATapOnTheLongPressedMemberLeavesDeleteMode) {
  PXCircleViewController* screen = open(listReply({member(1, "甲"), member(2, "乙")}));
  ASSERT_TRUE(kit::testing::longPress(cell(screen, 0), env()));
  env().fastForwardBy(1s);
  ASSERT_TRUE(screen->isEdit());
  ASSERT_TRUE(tap(cell(screen, 0)->userNameLabel()));
  env().fastForwardBy(1s);
  EXPECT_FALSE(screen->isEdit());
  EXPECT_TRUE(cell(screen, 0)->deleteButton()->isHidden());
  EXPECT_EQ(cell(screen, 1)->alpha(), 1.0f);
  EXPECT_EQ(screen->popAlertView(), nullptr);
}

TEST_F(PXCircleViewControllerTest, RemovesTheMemberWhoseIdWasSentEvenAfterAReload) {
  PXCircleViewController* screen = open(listReply({member(1, "甲"), member(2, "乙"), member(3, "丙")}));
  ASSERT_TRUE(kit::testing::longPress(cell(screen, 1), env()));
  env().fastForwardBy(1s);
  ASSERT_TRUE(tap(cell(screen, 1)->deleteButton()));
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0]->message(), PXCircleViewController::kRemoveQuestion);

  server().stall("guardian/quit/2");
  server().reply("guardian/quit/2", R"({"error":0,"message":"","data":{}})");
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("guardian/quit/2") == 1; }));
  EXPECT_EQ(server().lastRequest("guardian/quit/2").formValue("target_id"), "2");
  EXPECT_FALSE(server().lastRequest("guardian/quit/2").formValue("pos").empty());

  // Another user signs in meanwhile: the list comes back in another order, and
  // row 1, where the removed member stood, now holds someone else.
  server().reply("user/targets", listReply({member(2, "乙"), member(4, "丁"), member(1, "甲")}));
  kit::NotificationCenter::defaultCenter().post(PXNotification::kUserIdChange);
  waitForLoad(screen);
  server().release("guardian/quit/2");
  ASSERT_TRUE(env().runUntil([&] { return !screen->isRemoving(); }));
  EXPECT_EQ(memberIds(screen), (std::vector<std::string>{"4", "1"}));
}

// What the circle shows is its person's: a change of person empties it at
// once, a load or a removal of theirs answered later touches nothing, and the
// next person's circle loads when their sign-in ends.
TEST_F(PXCircleViewControllerTest, AChangeOfPersonEmptiesTheCircleUntilTheNextPersonsLoads) {
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  store.setToken("tk-A");
  store.setUser_id("L1001");
  PXCircleViewController* screen = open(listReply({member(1, "甲"), member(2, "乙"), member(3, "丙")}));
  ASSERT_NO_FATAL_FAILURE(stopWatchingHeld(screen, 1, "2"));
  server().stall("user/targets");
  screen->refresh();
  ASSERT_TRUE(env().runUntil([&] { return server().heldRequests() == 2; }));

  store.endSignIn();
  EXPECT_TRUE(screen->userList().empty());
  EXPECT_EQ(screen->gridView()->numberOfItems(0), 0);
  EXPECT_FALSE(screen->isLoading());
  EXPECT_FALSE(screen->isEdit());
  server().release("user/targets");
  ASSERT_TRUE(env().waitForReplies());
  EXPECT_TRUE(screen->userList().empty());

  // The next person signs in: their circle loads, and the first person's
  // removal, answered now, removes nobody from it.
  store.setToken("tk-B");
  store.setUser_id("L2002");
  server().reply("user/targets", listReply({member(2, "乙"), member(4, "丁")}));
  kit::NotificationCenter::defaultCenter().post(PXNotification::kUserIdChange);
  waitForLoad(screen);
  EXPECT_EQ(server().lastRequest("user/targets").header("uid"), "L2002");
  server().release("guardian/quit/2");
  ASSERT_TRUE(env().waitForReplies());
  env().runUntilIdle();
  EXPECT_EQ(memberIds(screen), (std::vector<std::string>{"2", "4"}));
  EXPECT_FALSE(screen->progressHuds()->isShowing());
}

// Each answer is handled by the request it answers; the screen ends that
// request after its callbacks, and the next load or removal still goes out.
TEST_F(PXCircleViewControllerTest, AfterEachAnswerTheNextRequestGoesOut) {
  PXCircleViewController* screen = open(R"({"error":500,"message":"x","data":{}})");
  ASSERT_TRUE(screen->dataErrorView() && !screen->dataErrorView()->isHidden());
  server().reply("user/targets", listReply({member(1, "甲"), member(2, "乙")}));
  ASSERT_TRUE(tap(screen->dataErrorView()->button()));
  waitForLoad(screen);
  EXPECT_EQ(server().requestCount("user/targets"), 2u);
  EXPECT_EQ(memberIds(screen), (std::vector<std::string>{"1", "2"}));

  const auto removeFirst = [&] {
    ASSERT_TRUE(kit::testing::longPress(cell(screen, 0), env()));
    env().fastForwardBy(1s);
    ASSERT_TRUE(tap(cell(screen, 0)->deleteButton()));
    ASSERT_TRUE(tapAlertButton(1));
    ASSERT_TRUE(env().runUntil([&] { return !screen->isRemoving(); }));
  };
  server().reply("guardian/quit/1", R"({"error":1,"message":"稍后再试","data":{}})");
  ASSERT_NO_FATAL_FAILURE(removeFirst());
  EXPECT_EQ(toast(), "  稍后再试  ");
  env().fastForwardBy(5s);
  EXPECT_EQ(memberIds(screen), (std::vector<std::string>{"1", "2"}));
  server().reply("guardian/quit/1", R"({"error":0,"message":"","data":{}})");
  ASSERT_NO_FATAL_FAILURE(removeFirst());
  EXPECT_EQ(server().requestCount("guardian/quit/1"), 2u);
  EXPECT_EQ(memberIds(screen), (std::vector<std::string>{"2"}));
}

TEST_F(PXCircleViewControllerTest, AStopWatchingOutlivesTheScreen) {
  PXCircleViewController* screen = open(listReply({member(1, "甲")}));
  ASSERT_NO_FATAL_FAILURE(stopWatchingHeld(screen, 0, "1"));
  navigation().popViewController(false);
  env().runUntilIdle();
  EXPECT_TRUE(outlivesItsScreen("guardian/quit/1"));
}

TEST_F(PXCircleViewControllerTest, WithoutNetworkTheDeleteButtonOnlySaysSo) {
  PXCircleViewController* screen = open(listReply({member(1, "甲")}));
  ASSERT_TRUE(kit::testing::longPress(cell(screen, 0), env()));
  env().fastForwardBy(1s);
  network().setStatus(kit::NetworkStatus::kNotReachable);
  env().runUntilIdle();
  ASSERT_TRUE(tap(cell(screen, 0)->deleteButton()));
  EXPECT_TRUE(alerts().empty());
  EXPECT_FALSE(PXFastServiceAlertView::sharedInstance().visibleText().empty());
}

TEST_F(PXCircleViewControllerTest, TheCardOpensTripsAndCalls) {
  std::vector<kit::Value> opened;
  PXScreenRegistry::sharedInstance().registerScreen(
      PXCircleViewController::kTrackListScreen, [&](const kit::Value& options) {
        opened.push_back(options);
        return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXBaseViewController>());
      });
  PXCircleViewController* screen = open(listReply({member(1, "甲", 1), member(2, "乙", 2)}));
  ASSERT_TRUE(tap(cell(screen, 0)));
  EXPECT_EQ(screen->popAlertView()->trackButton()->currentTitle(), PXCirclePopAlertView::kFollowTitle);
  EXPECT_EQ(screen->popAlertView()->backgroundView()->frame().width, 280);
  // Cannot dial on this machine.
  ASSERT_TRUE(tap(screen->popAlertView()->phoneButton()));
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0]->message(), "不好意思，电话功能暂时不可用。");
  ASSERT_TRUE(tapAlertButton(0));
  kit::Application::shared().setCanOpenSchemeForTesting("tel", true);
  ASSERT_TRUE(tap(screen->popAlertView()->phoneButton()));
  EXPECT_EQ(kit::Application::shared().openedURLs().back(), "tel:13800138001");
  // A tap outside hides the card.
  kit::testing::tapAt({5, 5});
  env().runUntilIdle();
  EXPECT_FALSE(screen->popAlertView()->isShown());

  ASSERT_TRUE(tap(cell(screen, 1)));
  EXPECT_EQ(screen->popAlertView()->trackButton()->currentTitle(), PXCirclePopAlertView::kTrackTitle);
  ASSERT_TRUE(tap(screen->popAlertView()->trackButton()));
  env().fastForwardBy(1s);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["userId"].asString(), "2");
  // Leaving the circle closes the card.
  EXPECT_EQ(screen->popAlertView(), nullptr);
}

TEST_F(PXCircleViewControllerTest, AddFriendOpensTheAddFriendScreen) {
  PXCircleViewController* screen = open(listReply({}));
  ASSERT_TRUE(tap(screen->addFriendsControl()));
  env().fastForwardBy(1s);
  EXPECT_NE(topScreenAs<PXInviteHolderViewController>(), nullptr);
}

TEST(PXCirclePopAlertViewTest, IsNarrowerThanTheScreenByTwentyPixelsAScalePoint) {
  // 414 wide at scale 3: 414 - 60 = 354.
  kit::testing::TestEnvironment env;
  kit::Screen::main().configure(kit::Size{414, 736}, 3);
  PXUserRelation member;
  member.user_info.emplace();
  PXCirclePopAlertView card(member);
  card.show();
  EXPECT_EQ(card.backgroundView()->frame().width, 354);
  EXPECT_EQ(card.targetUserNameLabel()->text(), "");
  EXPECT_EQ(card.phoneLabel()->text(), "");
}

TEST(PXCirclePopAlertViewTest, ALongNameWrapsOntoASecondLine) {
  kit::testing::TestEnvironment env;
  PXUserRelation member;
  member.user_info.emplace();
  member.user_info->user_name = "欧阳长名字的用户王小明欧阳长名字的用户王小明";
  PXCirclePopAlertView card(member);
  card.show();
  const kit::Label* name = card.targetUserNameLabel();
  const kit::Size needed = name->sizeThatFits({name->frame().width, 1e6});
  EXPECT_GT(needed.height, 1.5 * name->font().lineHeight());
  EXPECT_LE(needed.height, name->frame().height);
}

TEST(PXCircleUserGridCellTest, ShowsPlaceholdersAndHidesTheDeleteButtonOnlyAfterAFinishedShrink) {
  kit::testing::TestEnvironment env;
  PXCircleUserGridCell cell;
  cell.setFrame(kit::Rect(0, 0, 106, 130));
  PXUser user;
  user.gender = 0;
  cell.setData(user);
  EXPECT_EQ(cell.userNameLabel()->text(), "昵称");
  EXPECT_EQ(cell.phoneLabel()->text(), "手机号");
  // Gender 0 (not 1) is shown as female; 1 as male.
  const auto shows = [](const kit::ImageView* view, const char* name) {
    return view->image().isSameObject(kit::Image::named(name));
  };
  EXPECT_TRUE(shows(cell.genderImageView(), "invite_gender_female"));
  EXPECT_TRUE(shows(cell.avatarUserImageView(), "login_avatar_female"));
  user.gender = 1;
  cell.setData(user);
  EXPECT_TRUE(shows(cell.genderImageView(), "invite_gender_male"));
  EXPECT_TRUE(shows(cell.avatarUserImageView(), "login_avatar_male"));
  cell.setEdit(true);
  env.fastForwardBy(100ms);
  cell.setEdit(false);
  env.fastForwardBy(100ms);
  cell.setEdit(true);  // the shrink is interrupted
  env.fastForwardBy(1s);
  EXPECT_FALSE(cell.deleteButton()->isHidden());
  cell.setEdit(false);
  env.fastForwardBy(1s);
  EXPECT_TRUE(cell.deleteButton()->isHidden());
}

// A cell set at once for someone without an avatar shows their placeholder,
// never the avatar of the person it showed before, wherever that avatar was
// still coming from.
TEST(PXCircleUserGridCellTest, AReusedCellNeverShowsTheAvatarOfItsLastUse) {
  kit::testing::TestEnvironment env;
  PXFakeAppServer server;
  const std::vector<uint8_t> png = kit::Image::filled({8, 8}, kit::Color::fromARGB(0xFFFF0000)).pngData();
  server.reply("avatars/a.png", PXFakeAppServer::Reply::raw({png.begin(), png.end()}, "image/png"));
  PXUser a;
  a.gender = 1;
  a.avatar = server.baseUrl() + "avatars/a.png";
  PXUser b;  // no avatar
  b.gender = 0;
  const kit::Image bPlaceholder = kit::Image::named("login_avatar_female");
  const auto avatarOf = [](PXCircleUserGridCell& cell) { return cell.avatarUserImageView(); };
  for (const bool fromDisk : {false, true}) {
    SCOPED_TRACE(fromDisk ? "from the disk cache" : "from the network");
    // The network case leaves the avatar on disk; only memory is cleared.
    kit::ImageLoader::sharedInstance().clearMemoryCache();
    if (!fromDisk) server.stall("avatars/a.png");
    const size_t requests = server.requestCount("avatars/a.png");
    PXCircleUserGridCell cell;
    cell.setFrame(kit::Rect(0, 0, 106, 130));
    cell.setData(a);
    ASSERT_TRUE(avatarOf(cell)->isLoadingImage());
    if (!fromDisk) ASSERT_TRUE(env.runUntil([&] { return server.requestCount("avatars/a.png") == requests + 1; }));
    cell.setData(b);
    EXPECT_FALSE(avatarOf(cell)->isLoadingImage());
    server.release("avatars/a.png");

    // Another cell shows A's avatar from the same source, after the load the first one dropped.
    PXCircleUserGridCell other;
    other.setFrame(kit::Rect(0, 0, 106, 130));
    other.setData(a);
    ASSERT_TRUE(env.runUntil([&] { return !avatarOf(other)->isLoadingImage(); }));
    ASSERT_EQ(avatarOf(other)->image().bitmap()->straightPixel(0, 0), 0xFFFF0000u);
    env.runUntilIdle();
    EXPECT_TRUE(avatarOf(cell)->image().isSameObject(bPlaceholder));
  }
}

}  // namespace
