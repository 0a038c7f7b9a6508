#include "core/kit/QKView.h"

#include <gtest/gtest.h>

#include <numbers>

#include "kit/gui/Button.h"
#include "kit/gui/TableView.h"
#include "kit/gui/Window.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/TestEnvironment.h"

namespace {

class QKViewTest : public ::testing::Test {
 protected:
  kit::testing::TestEnvironment env_;
};

TEST_F(QKViewTest, GeometrySettersKeepWhatTheyDoNotName) {
  kit::View v({10, 20, 30, 40});
  QKView::setRight(v, 100);
  EXPECT_EQ(v.frame(), (kit::Rect{70, 20, 30, 40}));
  QKView::setBottom(v, 100);
  EXPECT_EQ(v.frame(), (kit::Rect{70, 60, 30, 40}));
  QKView::setWidth(v, 50);  // grows to the right, not from the centre
  EXPECT_EQ(v.frame(), (kit::Rect{70, 60, 50, 40}));
  QKView::setCenterX(v, 0);
  EXPECT_EQ(QKView::left(v), -25);
  EXPECT_EQ(QKView::centerY(v), 80);
  QKView::setSize(v, {4, 4});
  EXPECT_EQ(QKView::origin(v), (kit::Point{-25, 60}));
}

TEST_F(QKViewTest, MovingAViewKeepsItsPlaceButNeverIntoItself) {
  kit::View root({0, 0, 300, 300});
  auto* from = root.addSubview(std::make_unique<kit::View>(kit::Rect{10, 10, 100, 100}));
  auto* moved = from->addSubview(std::make_unique<kit::View>(kit::Rect{20, 20, 10, 10}));
  auto* to = root.addSubview(std::make_unique<kit::View>(kit::Rect{50, 50, 100, 100}));
  QKView::qk_addSubviewAndPreservePosition(*to, moved);
  EXPECT_EQ(moved->superview(), to);
  EXPECT_EQ(moved->convertPointToView({0, 0}, &root), (kit::Point{30, 30}));
  // Into a view inside it: it stays where it is (and is freed with its parent).
  auto* inner = moved->addSubview(std::make_unique<kit::View>(kit::Rect{1, 1, 2, 2}));
  QKView::qk_addSubviewAndPreservePosition(*inner, moved);
  EXPECT_EQ(moved->superview(), to);
  EXPECT_EQ(inner->superview(), moved);
}

TEST_F(QKViewTest, ScreenPositionsLessScrolling) {
  kit::View root({0, 0, 320, 568});
  auto* table = root.addSubview(std::make_unique<kit::TableView>(kit::Rect{0, 64, 320, 504}));
  auto* row = table->addSubview(std::make_unique<kit::View>(kit::Rect{0, 300, 320, 44}));
  auto* inner = row->addSubview(std::make_unique<kit::View>(kit::Rect{10, 5, 20, 20}));
  table->setContentSize({320, 2000});
  table->setContentOffset({0, 200});
  EXPECT_EQ(QKView::screenY(inner), 369);
  EXPECT_EQ(QKView::screenViewY(inner), 169);
  EXPECT_EQ(QKView::screenX(nullptr), 0);
  EXPECT_EQ(QKView::qk_offsetFromView(*inner, inner), (kit::Point{0, 0}));
  EXPECT_EQ(QKView::qk_offsetFromView(*inner, row), (kit::Point{10, 5}));
  kit::View stranger;
  EXPECT_EQ(QKView::qk_offsetFromView(*inner, &stranger), (kit::Point{10, 369}));
}

class SpecialButton : public kit::Button {};

TEST_F(QKViewTest, ClassSearches) {
  kit::View root;
  auto* box = root.addSubview(std::make_unique<kit::View>());
  auto* special = box->addSubview(std::make_unique<SpecialButton>());
  auto* plain = root.addSubview(std::make_unique<kit::Button>());
  EXPECT_EQ(QKView::qk_descendantOrSelfWithClass<kit::Button>(&root), special);  // depth first, subclasses count
  EXPECT_EQ(QKView::qk_descendantOrSelfWithClass<kit::View>(&root), &root);
  EXPECT_EQ(QKView::qk_subviewWithClassname(&root, "kit::Button"), plain);  // exact class only
  EXPECT_EQ(QKView::qk_subviewWithClassname(plain, "kit::Button"), nullptr);  // never the receiver
  EXPECT_EQ(QKView::qk_ancestorOrSelfWithClass<kit::Button>(special), special);
  QKView::qk_removeAllSubviews(root);
  EXPECT_TRUE(root.subviews().empty());
}

TEST_F(QKViewTest, TapAndLongPressBlocks) {
  kit::Window window;
  window.makeKeyAndVisible();
  auto* v = window.addSubview(std::make_unique<kit::View>(kit::Rect{0, 0, 100, 100}));
  std::vector<std::string> runs;
  QKView::qk_setTapActionWithBlock(*v, [&] { runs.push_back("first"); });
  QKView::qk_setTapActionWithBlock(*v, [&] { runs.push_back("second"); });
  EXPECT_EQ(v->gestureRecognizers().size(), 1u);
  kit::testing::tap(v);
  EXPECT_EQ(runs, (std::vector<std::string>{"second"}));

  QKView::qk_setLongPressActionWithBlock(*v, [&] { runs.push_back("press"); });
  kit::testing::longPress(v, env_, 1.0);
  EXPECT_EQ(runs, (std::vector<std::string>{"second", "press"}));  // once, not again on lifting
}

TEST_F(QKViewTest, AnimatedSettersAndAppearance) {
  kit::View v({0, 0, 10, 10});
  QKView::qk_setAlpha(v, 0.5f, 0);
  EXPECT_EQ(v.alpha(), 0.5f);
  EXPECT_TRUE(v.layer()->animationKeys().empty());
  QKView::qk_rotateToAngle(v, 0.5, 0.3);
  EXPECT_NEAR(v.transform().apply(kit::Point{1, 0}).y, 1, 1e-12);  // a quarter turn
  EXPECT_EQ(v.layer()->animationKeys().size(), 1u);
  env_.fastForwardBy(kit::seconds(0.3));
  EXPECT_TRUE(v.layer()->animationKeys().empty());

  QKView::qk_setRoundedCornersWithRadius(v, 5, 1, std::nullopt);
  EXPECT_TRUE(v.clipsToBounds());
  EXPECT_EQ(v.layer()->borderColor(), kit::Color::black());
  QKView::qk_addShadowWithColor(v, kit::Color::red(), 0.4f, 3, {0, 2});
  EXPECT_FALSE(v.clipsToBounds());
  QKView::qk_updateShadowPathToBounds(v, {0, 0, 10, 10}, 0.5);
  EXPECT_EQ(v.layer()->animation("shadowPath"), nullptr);  // no earlier path to animate from
  QKView::qk_updateShadowPathToBounds(v, {0, 0, 20, 20}, 0.5);
  EXPECT_NE(v.layer()->animation("shadowPath"), nullptr);
  QKView::qk_spinWithVelocity(v, 2, 3);
  EXPECT_NE(v.layer()->animation("spinAnimation"), nullptr);
  EXPECT_EQ(QKView::qk_snapshotImage(v).pixelWidth(), 10);
}

}  // namespace
