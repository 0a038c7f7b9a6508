#include "ui/base/PXScreenWindowBridge.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/launch/PXWindow.h"
#include "kit/gui/Application.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXPlaceholderViewController.h"
#include "ui/base/PXViewControllerScreen.h"

namespace {

class PXScreenWindowBridgeTest : public PXScreenTest {
 protected:
  PXScreenWindowBridgeTest() { source_.makeKeyAndVisible(); }

  static std::unique_ptr<PXViewControllerScreen> screenNamed(const std::string& name) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXPlaceholderViewController>(name));
  }
  static bool isLive(const kit::Window* window) {
    const std::vector<kit::Window*>& all = kit::Application::shared().allWindows();
    return std::find(all.begin(), all.end(), window) != all.end();
  }
  // The visible windows of the normal level.
  static std::vector<kit::Window*> normalWindows() {
    std::vector<kit::Window*> shown;
    for (kit::Window* window : kit::Application::shared().windows()) {
      if (window->windowLevel() == kit::Window::kLevelNormal) shown.push_back(window);
    }
    return shown;
  }
  void showRoot(PXScreen* root) {
    source_.setRootViewController(root);
    bridge_.update();
    env().runUntilIdle();
  }

  PXWindow source_;
  PXScreenWindowBridge bridge_{source_};
};

TEST_F(PXScreenWindowBridgeTest, ShowsTheRootsOwnWindowAndOnlyIt) {
  kit::Window alert;
  alert.setWindowLevel(kit::Window::kLevelAlert);
  alert.makeKeyAndVisible();
  std::unique_ptr<PXViewControllerScreen> guide = screenNamed("PXGuide");
  std::unique_ptr<PXViewControllerScreen> signIn = screenNamed("PXSignIn");
  kit::ViewController* guideController = guide->controller();
  EXPECT_EQ(guide->window(), nullptr);  // made on first show

  showRoot(guide.get());
  ASSERT_NE(guide->window(), nullptr);
  // The window owns the controller now; the screen still answers it.
  EXPECT_EQ(guide->window()->rootViewController(), guideController);
  EXPECT_EQ(guide->controller(), guideController);
  EXPECT_EQ(guide->takeController(), nullptr);
  EXPECT_TRUE(guideController->isVisible());
  EXPECT_TRUE(guide->window()->isKeyWindow());
  // The test's own window is of the normal level too: it goes; the alert stays.
  EXPECT_EQ(normalWindows(), std::vector<kit::Window*>{guide->window()});
  EXPECT_FALSE(alert.isHidden());

  // Switching and switching back: the same windows come and go.
  showRoot(signIn.get());
  EXPECT_EQ(normalWindows(), std::vector<kit::Window*>{signIn->window()});
  EXPECT_FALSE(guideController->isVisible());
  showRoot(guide.get());
  EXPECT_EQ(normalWindows(), std::vector<kit::Window*>{guide->window()});
  EXPECT_FALSE(alert.isHidden());

  // Unchanged, an update touches nothing: a window shown meanwhile stays.
  signIn->show();
  bridge_.update();
  EXPECT_EQ(normalWindows().size(), 2u);

  // A screen's window lives and dies with it.
  const kit::Window* guideWindow = guide->window();
  source_.setRootViewController(signIn.get());
  guide.reset();
  EXPECT_FALSE(isLive(guideWindow));
  bridge_.update();
  EXPECT_EQ(normalWindows(), std::vector<kit::Window*>{signIn->window()});
}

TEST_F(PXScreenWindowBridgeTest, ARootDestroyedAfterShowingIsNeverTouched) {
  auto first = screenNamed("PXFirst");
  showRoot(first.get());
  // The launch service drops the root, then the screen goes.
  source_.setRootViewController(nullptr);
  first.reset();
  bridge_.update();
  EXPECT_TRUE(normalWindows().empty());
  // A new screen, possibly where the old one lived, is a new root.
  auto next = screenNamed("PXNext");
  showRoot(next.get());
  EXPECT_EQ(normalWindows(), std::vector<kit::Window*>{next->window()});
}

TEST_F(PXScreenWindowBridgeTest, ARootWithoutWindowGetsAPlaceholderPageNamingIt) {
  PXPlaceholderNavigationController stack(std::make_unique<PXPlaceholderScreen>("PXLoginViewController", kit::Value()));
  showRoot(&stack);
  kit::Window* placeholder = bridge_.placeholderWindow();
  ASSERT_NE(placeholder, nullptr);
  auto* page = dynamic_cast<PXPlaceholderViewController*>(placeholder->rootViewController());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->screenName(), "PXNavigationController > PXLoginViewController");
  EXPECT_EQ(normalWindows(), std::vector<kit::Window*>{placeholder});

  auto real = screenNamed("PXReal");
  showRoot(real.get());
  EXPECT_EQ(bridge_.placeholderWindow(), nullptr);
  EXPECT_EQ(normalWindows(), std::vector<kit::Window*>{real->window()});
}

TEST_F(PXScreenWindowBridgeTest, NothingShowsBeforeTheSourceIsVisible) {
  PXWindow hidden;
  PXScreenWindowBridge bridge(hidden);
  auto screen = screenNamed("PXEarly");
  hidden.setRootViewController(screen.get());
  bridge.update();
  EXPECT_EQ(screen->window(), nullptr);
  hidden.makeKeyAndVisible();
  bridge.update();
  ASSERT_NE(screen->window(), nullptr);
  EXPECT_FALSE(screen->window()->isHidden());
}

}  // namespace
