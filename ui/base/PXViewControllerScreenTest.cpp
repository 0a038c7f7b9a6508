#include "ui/base/PXViewControllerScreen.h"

#include <gtest/gtest.h>

#include "core/messages/PXMessageScreen.h"
#include "kit/gui/NavigationController.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXPlaceholderViewController.h"

namespace {

// A feature screen that answers message routing.
class RefreshingScreen final : public PXPlaceholderViewController, public PXMessageScreen {
 public:
  RefreshingScreen() : PXPlaceholderViewController("PXTrack") {}
  void refreshByPushMessage() override { ++refreshes; }
  int refreshes = 0;
};

class PXViewControllerScreenTest : public PXScreenTest {
 protected:
  static std::unique_ptr<PXScreen> screenNamed(const std::string& name) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXPlaceholderViewController>(name));
  }
};

// Routing opens feature screens on the home stack: it must see the real
// navigation controller as a stack, push onto it and find what is on top.
TEST_F(PXViewControllerScreenTest, ANavigationScreenIsTheStackRoutingPushesOnto) {
  std::unique_ptr<PXScreen> home = PXViewControllerScreen::navigationWithRoot(screenNamed("PXHome"));
  auto* screen = static_cast<PXViewControllerScreen*>(home.get());
  screen->show();
  PXNavigationStack* stack = home->navigationStack();
  ASSERT_NE(stack, nullptr);
  ASSERT_NE(stack->topScreen(), nullptr);
  EXPECT_EQ(stack->topScreen()->screenName(), "PXHome");

  // A screen of a subsystem not built yet arrives as a placeholder screen.
  stack->pushScreen(std::make_unique<PXPlaceholderScreen>("PXIdentityResult", kit::Value()), /*animated=*/true);
  env().runUntilIdle();
  auto* navigation = dynamic_cast<kit::NavigationController*>(screen->controller());
  ASSERT_NE(navigation, nullptr);
  EXPECT_EQ(navigation->viewControllers().size(), 2u);
  EXPECT_EQ(stack->topScreen()->screenName(), "PXIdentityResult");
  stack->pushScreen(screenNamed("PXTrack"), /*animated=*/false);
  EXPECT_EQ(stack->topScreen()->screenName(), "PXTrack");

  stack->popScreen(/*animated=*/false);
  stack->popScreen(/*animated=*/false);
  EXPECT_EQ(stack->topScreen()->screenName(), "PXHome");
  stack->popScreen(/*animated=*/false);  // the root stays
  EXPECT_EQ(navigation->viewControllers().size(), 1u);

  // A screen that is not a navigation controller is no stack.
  EXPECT_EQ(screenNamed("PXGuide")->navigationStack(), nullptr);
}

// Routing speaks to the feature screen on top: the stack's top screen and
// the screen a push hands back must reach the controller itself.
TEST_F(PXViewControllerScreenTest, TopAndPushedScreensAnswerForTheirControllers) {
  std::unique_ptr<PXScreen> home = PXViewControllerScreen::navigationWithRoot(screenNamed("PXHome"));
  static_cast<PXViewControllerScreen*>(home.get())->show();
  PXNavigationStack* stack = home->navigationStack();
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->topScreen()->messageScreen(), nullptr);  // the root answers nothing

  auto track = kit::ViewController::create<RefreshingScreen>();
  RefreshingScreen* controller = track.get();
  PXScreen* pushed = stack->pushScreen(std::make_unique<PXViewControllerScreen>(std::move(track)), true);
  ASSERT_NE(pushed, nullptr);
  EXPECT_EQ(pushed->screenName(), "PXTrack");
  ASSERT_EQ(pushed->messageScreen(), controller);
  ASSERT_EQ(stack->topScreen()->messageScreen(), controller);
  stack->topScreen()->messageScreen()->refreshByPushMessage();
  EXPECT_EQ(controller->refreshes, 1);

  // A placeholder pushed over it answers nothing; once popped, the screen below answers again.
  pushed = stack->pushScreen(std::make_unique<PXPlaceholderScreen>("PXOther", kit::Value()), false);
  EXPECT_EQ(pushed->screenName(), "PXOther");
  EXPECT_EQ(stack->topScreen()->messageScreen(), nullptr);
  stack->popScreen(false);
  env().runUntilIdle();
  EXPECT_EQ(stack->topScreen()->messageScreen(), controller);

  // No screen, nothing pushed.
  EXPECT_EQ(stack->pushScreen(nullptr, false), nullptr);
}

}  // namespace
