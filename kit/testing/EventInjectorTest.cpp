#include "kit/testing/EventInjector.h"

#include <gtest/gtest.h>

#include "kit/gui/Button.h"
#include "kit/gui/Label.h"
#include "kit/gui/TextField.h"
#include "kit/gui/Window.h"
#include "kit/testing/TestEnvironment.h"

namespace kit::testing {
namespace {

class EventInjectorTest : public ::testing::Test {
 protected:
  TestEnvironment env_;  // First: made first, destroyed last.
};

TEST_F(EventInjectorTest, FindsViewsByTextTagNameAndClassFrontWindowFirst) {
  Window back;
  back.makeKeyAndVisible();
  auto* title = back.addSubview(std::make_unique<Label>(Rect{0, 0, 100, 20}));
  title->setText("温馨提示");
  auto* ok = back.addSubview(std::make_unique<Button>(Rect{0, 30, 100, 40}));
  ok->setTitle("确定", ControlState::kNormal);
  ok->setTag(7);
  auto* field = back.addSubview(std::make_unique<TextField>(Rect{0, 80, 100, 30}));
  field->setText("13800138000");
  field->setName("phone");

  Window front;
  front.setWindowLevel(Window::kLevelAlert);
  auto* alertButton = front.addSubview(std::make_unique<Button>(Rect{0, 0, 50, 50}));
  alertButton->setTitle("确定", ControlState::kNormal);
  front.setHidden(false);

  // A button's own title label is not a match of its own: the button is.
  EXPECT_EQ(findViewWithText(&back, "确定"), ok);
  EXPECT_EQ(findViewWithText(nullptr, "确定"), alertButton);
  EXPECT_EQ(findViewWithText(nullptr, "温馨提示"), title);
  EXPECT_EQ(findViewWithText(nullptr, "13800138000"), field);
  EXPECT_EQ(findViewWithText(nullptr, "取消"), nullptr);
  EXPECT_EQ(findViewWithTag(nullptr, 7), ok);
  EXPECT_EQ(findViewWithName(nullptr, "phone"), field);
  EXPECT_EQ(findView<TextField>(nullptr), field);
  EXPECT_EQ(findView<Button>(&back, [](Button& b) { return b.tag() == 7; }), ok);
  EXPECT_EQ(findViews(nullptr, [](View& v) { return dynamic_cast<Button*>(&v) != nullptr; }).size(), 2u);

  front.setHidden(true);
  EXPECT_EQ(findViewWithText(nullptr, "确定"), ok);
}

TEST_F(EventInjectorTest, ReachabilityFollowsWhatATouchWouldHit) {
  Window window;
  window.makeKeyAndVisible();
  auto* button = window.addSubview(std::make_unique<Button>(Rect{10, 10, 100, 40}));
  EXPECT_TRUE(isReachable(*button));

  auto* cover = window.addSubview(std::make_unique<View>(Rect{0, 0, 200, 30}));
  EXPECT_TRUE(isReachable(*button));  // the centre (60, 30) lies just outside the cover
  cover->setFrame({0, 0, 200, 31});
  EXPECT_FALSE(isReachable(*button));
  cover->setUserInteractionEnabled(false);  // touches pass through it
  EXPECT_TRUE(isReachable(*button));

  button->setEnabled(false);
  EXPECT_FALSE(isReachable(*button));
  button->setEnabled(true);
  window.setHidden(true);
  EXPECT_FALSE(isReachable(*button));
  EXPECT_FALSE(tap(button));
}

}  // namespace
}  // namespace kit::testing
