#include "ui/base/PXNavigationBarButton.h"

#include <gtest/gtest.h>

#include "kit/gui/Window.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/TestEnvironment.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/base/PXNavigationBarView.h"

namespace {

using Side = PXNavigationBarButton::Side;

TEST(PXNavigationBarButtonTest, WrapperEnlargesSmallButtonsAndShiftsThemTowardsTheEdge) {
  struct Case {
    const char* name;
    Side side;
    kit::Size button;
    kit::Rect expectedInner;
    kit::Size expectedWrapper;
  };
  const Case kCases[] = {
      {"small right button grows to 40", Side::kRight, {30, 30}, {12, 0, 40, 40}, {40, 40}},
      {"wide right button", Side::kRight, {50, 40}, {17, 0, 50, 40}, {55, 40}},
      {"left button", Side::kLeft, {40, 40}, {-6, 0, 40, 40}, {40, 40}},
      {"wide left button", Side::kLeft, {60, 30}, {-16, 0, 60, 40}, {70, 40}},
  };
  kit::testing::TestEnvironment env;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto wrapper = PXNavigationBarButton::create(
        c.side, std::make_unique<kit::Button>(kit::Rect{0, 0, c.button.width, c.button.height}));
    EXPECT_EQ(wrapper->button()->frame(), c.expectedInner);
    EXPECT_EQ(wrapper->frame().size(), c.expectedWrapper);
  }
  EXPECT_EQ(PXNavigationBarButton::create(Side::kLeft, nullptr), nullptr);
  EXPECT_EQ(PXNavigationBarView::create(Side::kLeft, nullptr), nullptr);
  // An empty view gets the minimum size too.
  auto view = PXNavigationBarView::create(Side::kRight, std::make_unique<kit::View>());
  EXPECT_EQ(view->innerView()->frame(), kit::Rect(12, 0, 40, 40));
}

TEST(PXNavigationBarButtonTest, RightTitleButtonStaysWithinItsWrapperWhilePicturesMoveOut) {
  kit::testing::TestEnvironment env;
  auto titled = std::make_unique<kit::Button>(kit::Rect{0, 0, 60, 28});
  titled->setTitle("删除驾照", kit::ControlState::kNormal);
  auto wrapper = PXNavigationBarButton::create(Side::kRight, std::move(titled));
  // The bar puts the wrapper's right edge near the screen's; a title past it
  // would be cut off.
  EXPECT_EQ(wrapper->button()->frame(), kit::Rect(10, 0, 60, 40));
  EXPECT_EQ(wrapper->frame().size(), (kit::Size{70, 40}));
  EXPECT_LE(wrapper->button()->frame().maxX(), wrapper->frame().width);

  auto pictured = std::make_unique<kit::Button>(kit::Rect{0, 0, 40, 40});
  pictured->setTitle("添加", kit::ControlState::kNormal);
  pictured->setImage(kit::Image::filled({20, 20}, kit::Color::red()), kit::ControlState::kNormal);
  wrapper = PXNavigationBarButton::create(Side::kRight, std::move(pictured));
  EXPECT_EQ(wrapper->button()->frame(), kit::Rect(12, 0, 40, 40));
}

TEST(PXNavigationBarButtonTest, TapOnTheWrapperFiresTheInnerButtonOnlyWhenEnabled) {
  kit::testing::TestEnvironment env;
  kit::Window window(kit::Rect{0, 0, 320, 568});
  window.makeKeyAndVisible();
  int presses = 0;
  auto button = std::make_unique<kit::Button>(kit::Rect{0, 0, 30, 30});
  button->addAction(kit::ControlEvent::kTouchUpInside, [&](kit::Control&) { ++presses; });
  auto* wrapper = window.addSubview(PXNavigationBarButton::create(Side::kLeft, std::move(button)));
  wrapper->setFrame({100, 100, wrapper->frame().width, wrapper->frame().height});

  EXPECT_TRUE(kit::testing::tap(wrapper));
  env.runUntilIdle();
  EXPECT_EQ(presses, 1);

  wrapper->button()->setEnabled(false);
  kit::testing::tap(wrapper);
  env.runUntilIdle();
  EXPECT_EQ(presses, 1);

  wrapper->setEnabled(true);  // the state goes to both
  EXPECT_TRUE(wrapper->button()->isEnabled());
  kit::testing::tap(wrapper);
  env.runUntilIdle();
  EXPECT_EQ(presses, 2);
}

TEST(PXNavigationBarButtonTest, ButtonFromImageInfosTakesTheNormalImageSize) {
  kit::testing::TestEnvironment env;
  EXPECT_EQ(PXBaseViewController::buttonWithImageInfos({}), nullptr);
  const kit::Image normal = kit::Image::filled({24, 18}, kit::Color::red());
  const kit::Image pressed = kit::Image::filled({24, 18}, kit::Color::blue());
  auto button = PXBaseViewController::buttonWithImageInfos(
      {{kit::ControlState::kNormal, normal}, {kit::ControlState::kHighlighted, pressed}});
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->frame(), kit::Rect(0, 0, 24, 18));
  EXPECT_TRUE(button->imageForState(kit::ControlState::kHighlighted).isSameObject(pressed));
  // A name without a picture is skipped; the size falls back to 40 x 40.
  auto unnamed = PXBaseViewController::buttonWithImageInfos({{kit::ControlState::kNormal, std::string("no_such_image")}});
  EXPECT_EQ(unnamed->frame(), kit::Rect(0, 0, 40, 40));
  EXPECT_TRUE(unnamed->imageForState(kit::ControlState::kNormal).isNull());
}

}  // namespace
