#include "core/launch/PXFastLaunchService.h"

#include <gtest/gtest.h>

#include "core/launch/PXScreenRegistry.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/UserDefaults.h"
#include "kit/testing/TestEnvironment.h"

namespace {

// Counts the screens alive, so a test sees stacks being released.
int g_liveScreens = 0;

class CountedScreen final : public PXScreen {
 public:
  explicit CountedScreen(std::string name) : name_(std::move(name)) { ++g_liveScreens; }
  ~CountedScreen() override { --g_liveScreens; }
  std::string screenName() const override { return name_; }

 private:
  std::string name_;
};

class PXFastLaunchServiceTest : public ::testing::Test {
 protected:
  PXFastLaunchServiceTest() { startProcess(); }

  // A launch of the application on the current home folder.
  void startProcess() {
    PXScreenRegistry& registry = PXScreenRegistry::sharedInstance();
    for (const char* name : {PXScreenRegistry::kLaunchGuide, PXScreenRegistry::kHome}) {
      registry.registerScreen(name, [name](const kit::Value&) { return std::make_unique<CountedScreen>(name); });
    }
    registry.registerScreen(PXScreenRegistry::kLogin, [this](const kit::Value& options) {
      loginOptions_ = options;
      return std::make_unique<CountedScreen>(PXScreenRegistry::kLogin);
    });
    launch().setWindow(&window_);
    launch().clearAlertViews = [this] { ++alertClears_; };
  }
  void restart() {
    env_.restartContext();
    env_.runUntilIdle();
    window_ = PXWindow();
    startProcess();
  }
  void signIn(const char* userId, const char* token, bool kicked) {
    PXLiteStorage::sharedInstance().setUser_id(userId ? PXLiteStorage::Text(userId) : std::nullopt);
    PXLiteStorage::sharedInstance().setToken(token ? PXLiteStorage::Text(token) : std::nullopt);
    PXLiteStorage::sharedInstance().setIs_user_kicked(kicked);
  }
  PXFastLaunchService& launch() { return PXFastLaunchService::sharedInstance(); }
  std::string root() const { return window_.rootViewController() ? window_.rootViewController()->describe() : ""; }

  kit::testing::TestEnvironment env_;
  PXWindow window_;
  kit::Value loginOptions_;
  int alertClears_ = 0;
};

TEST_F(PXFastLaunchServiceTest, FirstLaunchShowsTheGuideOnce) {
  launch().launchStartPageVC();
  EXPECT_EQ(root(), "PXLaunchGuideRootController");
  EXPECT_TRUE(window_.isKeyAndVisible());
  EXPECT_TRUE(kit::UserDefaults::standard().boolForKey(PXFastLaunchService::kFirstLoadKey));

  // Left before the guide's end: the mark was flushed before it showed.
  restart();
  launch().launchStartPageVC();
  EXPECT_EQ(root(), "PXNavigationController > PXLoginViewController");
  EXPECT_EQ(loginOptions_, (kit::Value{{"isFromHome", true}}));
}

TEST_F(PXFastLaunchServiceTest, LaunchChoice) {
  struct Case {
    const char* name;
    bool guideSeen;
    const char* userId;
    const char* token;
    bool kicked;
    const char* root;
  };
  const Case kCases[] = {
      {"first launch, signed in", false, "L1", "tok", false, "PXLaunchGuideRootController"},
      {"signed in", true, "L1", "tok", false, "PXNavigationController > PXHomeViewController"},
      {"empty texts count as present", true, "", "", false, "PXNavigationController > PXHomeViewController"},
      {"kicked", true, "L1", "tok", true, "PXNavigationController > PXLoginViewController"},
      {"no token", true, "L1", nullptr, false, "PXNavigationController > PXLoginViewController"},
      {"signed out", true, nullptr, nullptr, false, "PXNavigationController > PXLoginViewController"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    restart();
    kit::UserDefaults::standard().removeObject(PXFastLaunchService::kFirstLoadKey);
    if (c.guideSeen) kit::UserDefaults::standard().setBool(PXFastLaunchService::kFirstLoadKey, true);
    signIn(c.userId, c.token, c.kicked);
    launch().launchStartPageVC();
    EXPECT_EQ(root(), c.root);
  }
}

TEST_F(PXFastLaunchServiceTest, GuideEndGoesHomeOrToSignIn) {
  launch().launchStartPageVC();
  launch().loadingGuideViewComplete();
  EXPECT_EQ(root(), "PXNavigationController > PXLoginViewController");
  env_.runUntilIdle();
  EXPECT_EQ(g_liveScreens, 1);  // the guide went with its button's event

  signIn("L1", "tok", false);
  launch().loadingGuideViewComplete();
  EXPECT_EQ(root(), "PXNavigationController > PXHomeViewController");
  EXPECT_EQ(alertClears_, 0);
}

TEST_F(PXFastLaunchServiceTest, SwitchingBetweenTheStacks) {
  kit::UserDefaults::standard().setBool(PXFastLaunchService::kFirstLoadKey, true);
  launch().launchStartPageVC();
  PXScreen* firstLogin = launch().loginNavi();
  ASSERT_NE(firstLogin, nullptr);

  // Already on the sign-in stack: it is kept, twice.
  launch().initLoginPage();
  launch().initLoginPage();
  EXPECT_EQ(launch().loginNavi(), firstLogin);
  EXPECT_EQ(alertClears_, 0);

  // Signed in: home becomes the root and the sign-in stack stays held.
  launch().initHomePage();
  EXPECT_EQ(window_.rootViewController(), launch().homeNavi());
  EXPECT_EQ(launch().loginNavi(), firstLogin);

  // Sign-in lost: a new sign-in stack, alerts cleared, no home stack.
  launch().initLoginPage();
  EXPECT_NE(launch().loginNavi(), firstLogin);
  EXPECT_EQ(window_.rootViewController(), launch().loginNavi());
  EXPECT_EQ(launch().homeNavi(), nullptr);
  EXPECT_EQ(alertClears_, 1);
  env_.runUntilIdle();
  EXPECT_EQ(g_liveScreens, 1);  // only the new sign-in screen is left
}

TEST_F(PXFastLaunchServiceTest, UnregisteredScreensArePlaceholders) {
  restart();
  PXScreenRegistry::sharedInstance().registerScreen(PXScreenRegistry::kLogin, nullptr);
  std::unique_ptr<PXScreen> screen = PXScreenRegistry::sharedInstance().create("PXMessageBoxViewController");
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->screenName(), "PXMessageBoxViewController");
  EXPECT_EQ(PXScreenRegistry::sharedInstance().create(PXScreenRegistry::kLogin)->screenName(),
            PXScreenRegistry::kLogin);
}

}  // namespace
