#include "vehicles/PXMyDriveLicenseViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/kit/KFExtension.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/net/testing/FakeReachability.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/alerts/PXProgressOverlay.h"
#include "ui/base/PXBaseViewController.h"

namespace {

using ::testing::Contains;
using ::testing::Pair;
using namespace std::chrono_literals;

constexpr char kNotReady[] = R"({"error":60401,"message":"处理中"})";
constexpr char kNoLicence[] = R"({"error":6050,"message":"未绑定驾照"})";
constexpr char kStarted[] = R"({"error":0,"message":"","data":{"sid":"q-1"}})";
constexpr char kDone[] = R"({"error":0,"message":"","data":{}})";
constexpr char kLicence[] = R"({"info":{"xm":"张三","dabh":"340100","jszh":"320102198001011238","syjf":9},
  "list":[{"hphm":"皖A1","deduct_score":3,"deduct_reason":"闯红灯"}]})";

std::string ok(const std::string& data) { return R"({"error":0,"message":"","data":)" + data + "}"; }

class PXMyDriveLicenseViewControllerTest : public PXScreenTest {
 protected:
  PXMyDriveLicenseViewControllerTest() {
    store().setUser_id("L1001");
    push(kit::ViewController::create<PXBaseViewController>());
    server().reply("user/driver/info", kStarted);
    server().reply("user/driver/info/result", ok(kLicence));
    server().reply("driver/bind", ok(R"({"sid":"b-1"})"));
    server().reply("driver/bind/result", kDone);
    server().reply("driver/unbind", kDone);
  }
  static PXLiteStorage& store() { return PXLiteStorage::sharedInstance(); }
  PXMyDriveLicenseViewController* open() { return push(kit::ViewController::create<PXMyDriveLicenseViewController>()); }
  void cacheLicence() {
    store().setMyDriveLicenseInfo(PXJSONModel::fromJSONString<PXDriveLicenseInfo>(kLicence)->toDictionary().asDictionary());
  }
  static bool overlayShowing(PXMyDriveLicenseViewController* screen) {
    return screen->progressHuds() && screen->progressHuds()->isShowing();
  }
  static std::string overlayText(PXMyDriveLicenseViewController* screen) {
    return screen->progressHuds() ? trim(screen->progressHuds()->labelText()) : "";
  }
  static bool errorPageShowing(PXMyDriveLicenseViewController* screen) {
    return screen->dataErrorView() && screen->dataErrorView()->superview() && !screen->dataErrorView()->isHidden();
  }
  std::string toast() { return trim(PXFastServiceAlertView::sharedInstance().visibleText()); }
  bool tapRight(PXMyDriveLicenseViewController* screen) {
    return tap(screen->navigationItem().rightBarButtonItem()->customView());
  }
  // Types valid numbers into the panel and presses "添加".
  bool submit(PXMyDriveLicenseViewController* screen) {
    if (!screen->inputView()) return false;
    screen->inputView()->archiveTextField()->setText("340100");
    screen->inputView()->driveLicenseTextField()->setText("320102 1980 0101 1238");
    return tapRight(screen);
  }
  size_t sent() {
    size_t n = 0;
    for (const char* path : {"user/driver/info", "user/driver/info/result", "driver/bind", "driver/bind/result",
                             "driver/unbind"}) {
      n += server().requestCount(path);
    }
    return n;
  }
};

TEST_F(PXMyDriveLicenseViewControllerTest, CachedLicenceShowsAtOnceAndStaysOffline) {
  cacheLicence();
  network().setStatus(kit::NetworkStatus::kNotReachable);
  PXMyDriveLicenseViewController* screen = open();
  ASSERT_NE(screen->myLicenseView(), nullptr);
  EXPECT_EQ(screen->myLicenseView()->licenseInfo().info->xm, "张三");
  EXPECT_FALSE(errorPageShowing(screen));
  EXPECT_FALSE(overlayShowing(screen));
  env().fastForwardBy(5s);
  EXPECT_EQ(sent(), 0u);
  EXPECT_NE(screen->myLicenseView(), nullptr);
  EXPECT_EQ(screen->inputView(), nullptr);
  EXPECT_EQ(screen->rightButton()->currentTitle(), "解绑");
  EXPECT_TRUE(screen->rightButton()->isEnabled());
}

TEST_F(PXMyDriveLicenseViewControllerTest, OfflineWithoutCacheShowsTheErrorPageAndItsRetry) {
  network().setStatus(kit::NetworkStatus::kNotReachable);
  PXMyDriveLicenseViewController* screen = open();
  EXPECT_TRUE(errorPageShowing(screen));
  EXPECT_EQ(screen->myLicenseView(), nullptr);
  EXPECT_EQ(screen->inputView(), nullptr);
  ASSERT_TRUE(tap(screen->dataErrorView()->button()));
  EXPECT_EQ(toast(), "您的网络不通，请稍后重试！");
  env().fastForwardBy(5s);
  EXPECT_EQ(sent(), 0u);

  network().setStatus(kit::NetworkStatus::kReachableViaWiFi);
  ASSERT_TRUE(tap(screen->dataErrorView()->button()));
  EXPECT_EQ(overlayText(screen), "加载中");
  ASSERT_TRUE(env().runUntil([&] { return screen->myLicenseView() != nullptr; }));
}

// The licence cached for one user is not shown to the next one on this phone.
TEST_F(PXMyDriveLicenseViewControllerTest, AnotherUsersCachedLicenceIsNotShown) {
  cacheLicence();
  store().setUser_id("L2002");
  network().setStatus(kit::NetworkStatus::kNotReachable);
  PXMyDriveLicenseViewController* screen = open();
  EXPECT_TRUE(errorPageShowing(screen));
  EXPECT_EQ(screen->myLicenseView(), nullptr);
  store().setUser_id("L1001");
  EXPECT_FALSE(store().getMyDriveLicenseInfo()) << "the other user's licence stays on the phone";
}

TEST_F(PXMyDriveLicenseViewControllerTest, UserWithoutLicenceGetsTheEmptyPanel) {
  cacheLicence();
  store().setUser_id("L2002");
  server().reply("user/driver/info", kNoLicence);
  PXMyDriveLicenseViewController* screen = open();
  EXPECT_EQ(overlayText(screen), "加载中");
  EXPECT_TRUE(overlayShowing(screen));
  ASSERT_TRUE(env().runUntil([&] { return screen->inputView() != nullptr; }));
  env().fastForwardBy(1s);
  EXPECT_FALSE(overlayShowing(screen));
  EXPECT_EQ(screen->rightButton()->currentTitle(), "添加");
  EXPECT_EQ(screen->inputView()->driveLicenseTextField()->text(), "");
  EXPECT_EQ(toast(), "");
  store().setUser_id("L1001");
  EXPECT_FALSE(store().getMyDriveLicenseInfo());
  EXPECT_EQ(server().requestCount("user/driver/info/result"), 0u);
}

TEST_F(PXMyDriveLicenseViewControllerTest, BindingAsksUntilTheLicenceIsThere) {
  server().reply("user/driver/info", kNoLicence);
  PXMyDriveLicenseViewController* screen = open();
  ASSERT_TRUE(env().runUntil([&] { return screen->inputView() != nullptr; }));
  server().replyOnce("driver/bind/result", PXFakeAppServer::Reply::json(kNotReady));
  // The licence takes two more asks to appear after the binding.
  server().replyOnce("user/driver/info", PXFakeAppServer::Reply::json(kNoLicence));
  server().replyOnce("user/driver/info", PXFakeAppServer::Reply::json(kNoLicence));
  server().replyOnce("user/driver/info", PXFakeAppServer::Reply::json(kStarted));
  server().replyOnce("user/driver/info/result", PXFakeAppServer::Reply::json(kNotReady));

  ASSERT_TRUE(submit(screen));
  EXPECT_EQ(overlayText(screen), "添加中");
  EXPECT_FALSE(screen->rightButton()->isEnabled());
  ASSERT_TRUE(env().runUntil([&] { return screen->isWaitingToAskAgain(); }));
  const auto bind = server().lastRequest("driver/bind");
  EXPECT_EQ(bind.method, "POST");
  EXPECT_THAT(bind.form, Contains(Pair("jszh", "320102198001011238")));
  EXPECT_THAT(bind.form, Contains(Pair("dabh", "340100")));
  EXPECT_THAT(server().lastRequest("driver/bind/result").queryParams, Contains(Pair("sid", "b-1")));
  EXPECT_EQ(store().getLicenseNumber(), "320102198001011238");
  EXPECT_EQ(store().getLicenseArchiveNumber(), "340100");

  // Each wait is 3 s: bind result, then 6050 twice, then a result not ready.
  const size_t before = server().requestCount("user/driver/info");
  for (int wait = 0; wait < 4; ++wait) {
    const size_t count = sent();
    env().fastForwardBy(2900ms);
    EXPECT_EQ(sent(), count) << "asked again before 3 s";
    env().fastForwardBy(100ms);
    ASSERT_TRUE(env().runUntil([&] { return sent() > count && (screen->isWaitingToAskAgain() || screen->myLicenseView()); }));
    EXPECT_TRUE(overlayShowing(screen));
  }
  EXPECT_EQ(server().requestCount("driver/bind/result"), 2u);
  EXPECT_EQ(server().requestCount("user/driver/info"), before + 3);
  ASSERT_TRUE(env().runUntil([&] { return screen->myLicenseView() != nullptr; }));
  EXPECT_EQ(screen->inputView(), nullptr);
  EXPECT_EQ(screen->rightButton()->currentTitle(), "解绑");
  EXPECT_TRUE(screen->rightButton()->isEnabled());
  EXPECT_THAT(server().lastRequest("user/driver/info/result").queryParams, Contains(Pair("force_update", "1")));
  EXPECT_TRUE(store().getMyDriveLicenseInfo());
  env().fastForwardBy(1s);
  EXPECT_FALSE(overlayShowing(screen));
}

TEST_F(PXMyDriveLicenseViewControllerTest, BindingFailuresGiveTheButtonBack) {
  struct Case {
    const char* bind;
    const char* result;
    const char* toast;
  };
  const Case kCases[] = {
      {R"({"error":50001,"message":"档案编号有误"})", kDone, "档案编号有误"},
      {R"({"error":0,"message":"","data":{"sid":""}})", kDone, ""},
      {R"({"error":0,"message":"","data":{"sid":"b-1"}})", R"({"error":60402,"message":"绑定失败"})", "绑定失败"},
  };
  server().reply("user/driver/info", kNoLicence);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bind);
    server().reply("driver/bind", c.bind);
    server().reply("driver/bind/result", c.result);
    PXMyDriveLicenseViewController* screen = open();
    ASSERT_TRUE(env().runUntil([&] { return screen->inputView() != nullptr; }));
    ASSERT_TRUE(submit(screen));
    ASSERT_TRUE(env().runUntil([&] { return screen->rightButton()->isEnabled(); }));
    EXPECT_FALSE(overlayShowing(screen));
    EXPECT_EQ(toast(), c.toast);
    EXPECT_NE(screen->inputView(), nullptr);
    navigation().popViewController(false);
    env().fastForwardBy(5s);
  }
}

// Every way off the stack ends the re-asks.
TEST_F(PXMyDriveLicenseViewControllerTest, LeavingStopsEveryRetry) {
  enum class Exit { kBack, kPop, kStackReplaced };
  struct Case {
    const char* name;
    Exit exit;
    const char* waitingOn;
  };
  const Case kCases[] = {
      {"back while the binding is checked", Exit::kBack, "driver/bind/result"},
      {"back while the licence is asked for", Exit::kBack, "user/driver/info"},
      {"a pop from elsewhere", Exit::kPop, "user/driver/info/result"},
      {"a sign-in loss replaces the stack", Exit::kStackReplaced, "user/driver/info"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().reply("user/driver/info", kNoLicence);
    server().reply("driver/bind/result", kDone);
    server().reply("user/driver/info/result", ok(kLicence));
    PXMyDriveLicenseViewController* screen = open();
    ASSERT_TRUE(env().runUntil([&] { return screen->inputView() != nullptr; }));
    const std::string path = c.waitingOn;
    if (path == "driver/bind/result") server().reply(path, kNotReady);
    if (path == "user/driver/info") server().reply(path, R"({"error":500,"message":"忙"})");
    if (path == "user/driver/info/result") {
      server().reply("user/driver/info", kStarted);
      server().reply(path, kNotReady);
    }
    ASSERT_TRUE(submit(screen));
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(path) > 0 && screen->isWaitingToAskAgain(); }));
    const size_t count = sent();
    switch (c.exit) {
      case Exit::kBack: ASSERT_TRUE(tap(screen->navigationItem().leftBarButtonItem()->customView())); break;
      case Exit::kPop: navigation().popViewController(false); break;
      case Exit::kStackReplaced: {
        std::vector<std::unique_ptr<kit::ViewController>> stack;
        stack.push_back(kit::ViewController::create<PXBaseViewController>());
        navigation().setViewControllers(std::move(stack), false);
        break;
      }
    }
    env().fastForwardBy(30s);
    EXPECT_EQ(sent(), count);
    server().clearRequests();
  }
}

// A binding or an unbinding the user leaves behind still reaches the server;
// its answer finds no screen, so nothing follows it.
TEST_F(PXMyDriveLicenseViewControllerTest, LeavingDoesNotTakeBackABindingOrAnUnbinding) {
  for (const char* path : {"driver/bind", "driver/unbind"}) {
    SCOPED_TRACE(path);
    const bool bind = std::string(path) == "driver/bind";
    server().clearRequests();
    server().reply("user/driver/info", bind ? kNoLicence : kStarted);
    PXMyDriveLicenseViewController* screen = open();
    ASSERT_TRUE(env().runUntil([&] { return bind ? screen->inputView() != nullptr : screen->myLicenseView() != nullptr; }));
    env().fastForwardBy(1s);
    server().stall(path);
    if (bind) {
      ASSERT_TRUE(submit(screen));
    } else {
      ASSERT_TRUE(tapRight(screen));
      ASSERT_TRUE(tapAlertButton(1));
    }
    navigation().popViewController(false);
    env().runUntilIdle();
    ASSERT_TRUE(outlivesItsScreen(path));
    env().fastForwardBy(5s);
    EXPECT_EQ(server().requestCount("driver/bind/result"), 0u);
  }
}

TEST_F(PXMyDriveLicenseViewControllerTest, ResultWithoutLicenceShowsThePanelAndIsCached) {
  server().reply("user/driver/info/result", ok(R"({"list":[]})"));
  PXMyDriveLicenseViewController* screen = open();
  ASSERT_TRUE(env().runUntil([&] { return screen->inputView() != nullptr; }));
  EXPECT_EQ(screen->myLicenseView(), nullptr);
  EXPECT_TRUE(store().getMyDriveLicenseInfo());
  EXPECT_TRUE(screen->rightButton()->isEnabled());
}

TEST_F(PXMyDriveLicenseViewControllerTest, NewerResultRebuildsTheCard) {
  cacheLicence();
  server().reply("user/driver/info/result", ok(R"({"info":{"xm":"李四","syjf":12},"list":[]})"));
  PXMyDriveLicenseViewController* screen = open();
  ASSERT_NE(screen->myLicenseView(), nullptr);
  EXPECT_FALSE(overlayShowing(screen)) << "a cached licence is asked for quietly";
  ASSERT_TRUE(env().runUntil([&] { return screen->myLicenseView()->licenseInfo().info->xm == "李四"; }));
  size_t cards = 0;
  for (const auto& child : screen->baseView()->subviews()) cards += dynamic_cast<PXMyDriveLicenseView*>(child.get()) != nullptr;
  EXPECT_EQ(cards, 1u);
  EXPECT_EQ(PXJSONModel::fromValue<PXDriveLicenseInfo>(kit::Value(*store().getMyDriveLicenseInfo()))->info->xm, "李四");
}

TEST_F(PXMyDriveLicenseViewControllerTest, UnbindingAsksFirstAndKeepsTheStoredNumbers) {
  cacheLicence();
  store().setLicenseNumber("320102198001011238");
  store().setlicenseArchiveNumber("340100");
  PXMyDriveLicenseViewController* screen = open();
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("user/driver/info/result") == 1; }));
  env().fastForwardBy(1s);

  ASSERT_TRUE(tapRight(screen));
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts().back()->messageLabel()->text(), "确定解绑吗?");
  ASSERT_TRUE(tapAlertButton(0));
  env().fastForwardBy(1s);
  EXPECT_EQ(server().requestCount("driver/unbind"), 0u);
  EXPECT_NE(screen->myLicenseView(), nullptr);

  ASSERT_TRUE(tapRight(screen));
  ASSERT_TRUE(tapAlertButton(1));
  EXPECT_EQ(overlayText(screen), "解绑中");
  ASSERT_TRUE(env().runUntil([&] { return screen->inputView() != nullptr; }));
  EXPECT_EQ(server().requestCount("driver/unbind"), 1u);
  EXPECT_EQ(screen->myLicenseView(), nullptr);
  EXPECT_EQ(screen->inputView()->archiveTextField()->text(), "");
  EXPECT_EQ(screen->inputView()->driveLicenseTextField()->text(), "");
  EXPECT_EQ(screen->rightButton()->currentTitle(), "添加");
  EXPECT_FALSE(store().getMyDriveLicenseInfo());
  EXPECT_EQ(store().getLicenseNumber(), "320102198001011238");
  EXPECT_EQ(store().getLicenseArchiveNumber(), "340100");
}

TEST_F(PXMyDriveLicenseViewControllerTest, UnbindingFailureKeepsTheCard) {
  cacheLicence();
  server().reply("driver/unbind", R"({"error":50002,"message":"解绑失败"})");
  PXMyDriveLicenseViewController* screen = open();
  ASSERT_TRUE(tapRight(screen));
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_TRUE(env().runUntil([&] { return toast() == "解绑失败"; }));
  EXPECT_NE(screen->myLicenseView(), nullptr);
  EXPECT_TRUE(store().getMyDriveLicenseInfo());
}

TEST_F(PXMyDriveLicenseViewControllerTest, RightButtonBeforeAnyFaceAsksToUnbindAndOnThePanelSubmits) {
  server().stall("user/driver/info");
  PXMyDriveLicenseViewController* screen = open();
  EXPECT_EQ(screen->rightButton()->currentTitle(), "");
  ASSERT_TRUE(tapRight(screen));
  ASSERT_EQ(alerts().size(), 1u);
  ASSERT_TRUE(tapAlertButton(0));
  server().release("user/driver/info");
  server().reply("user/driver/info", kNoLicence);
  navigation().popViewController(false);
  env().fastForwardBy(1s);

  screen = open();
  ASSERT_TRUE(env().runUntil([&] { return screen->inputView() != nullptr; }));
  ASSERT_TRUE(tapRight(screen));
  EXPECT_EQ(toast(), "驾驶证号不能为空");
  EXPECT_EQ(server().requestCount("driver/bind"), 0u);
  EXPECT_TRUE(alerts().empty());
}

TEST_F(PXMyDriveLicenseViewControllerTest, SamplePicturesOpenOverTheBar) {
  server().reply("user/driver/info", kNoLicence);
  PXMyDriveLicenseViewController* screen = open();
  ASSERT_TRUE(env().runUntil([&] { return screen->inputView() != nullptr; }));
  ASSERT_TRUE(tap(screen->inputView()->archiveTipsButton()));
  ASSERT_NE(screen->tipsShadowView(), nullptr);
  EXPECT_EQ(screen->tipsShadowView()->superview(), navigation().view());
  EXPECT_TRUE(screen->tipsShadowView()->isOpen());
  const double top = screen->inputView()->archiveTipsButton()->frame().y;
  EXPECT_EQ(screen->tipsShadowView()->sourceRect(), (kit::Rect{320 - 52, top + 89, 28, 9}));
  env().fastForwardBy(1s);
  ASSERT_TRUE(tap(screen->tipsShadowView()));
  env().fastForwardBy(1s);
  EXPECT_FALSE(screen->tipsShadowView()->isOpen());
  ASSERT_TRUE(tap(screen->inputView()->tipsButton()));
  EXPECT_TRUE(screen->tipsShadowView()->isOpen());
  // The shade lives in the stack's view; it goes with the screen.
  navigation().popViewController(false);
  env().fastForwardBy(1s);
  for (const auto& child : navigation().view()->subviews()) {
    EXPECT_EQ(dynamic_cast<PXTipsCardView*>(child.get()), nullptr);
  }
}

}  // namespace
