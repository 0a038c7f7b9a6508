#include "ui/alerts/PXProgressOverlay.h"

#include <gtest/gtest.h>

#include "kit/gui/Painter.h"
#include "kit/gui/Label.h"
#include "kit/gui/Renderer.h"
#include "kit/testing/TestEnvironment.h"

namespace {

using namespace std::chrono_literals;

TEST(PXProgressOverlayTest, InsetsShrinkTheFrameUnlessTheyDoNotFit) {
  struct Case {
    const char* name;
    double top, bottom, left, right;
    kit::Rect expected;
  };
  const Case kCases[] = {
      {"top bar", 64, 0, 0, 0, {0, 64, 320, 416}},
      {"top too large", 500, 0, 0, 0, {0, 0, 320, 480}},
      {"negative ignored", -10, -5, 0, 0, {0, 0, 320, 480}},
      {"all four", 64, 16, 10, 20, {10, 64, 290, 400}},
      {"bottom checked against what is left", 400, 80, 0, 0, {0, 400, 320, 80}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PXProgressOverlay::frameWithInsets({0, 0, 320, 480}, c.top, c.bottom, c.left, c.right), c.expected);
  }
}

TEST(PXProgressOverlayTest, ExclusiveViewsAreLockedWhileShownAndFreedAtOnceOnADelayedHide) {
  kit::testing::TestEnvironment env;
  kit::View root(kit::Rect{0, 0, 320, 480});
  auto* outside = root.addSubview(std::make_unique<kit::View>(kit::Rect{0, 0, 320, 64}));
  auto* overlay = root.addSubview(std::make_unique<PXProgressOverlay>(root, 64, 0, 0, 0, std::vector<kit::View*>{outside}));

  overlay->show(true);
  EXPECT_FALSE(outside->isUserInteractionEnabled());
  EXPECT_TRUE(overlay->isPictureTurning());

  overlay->hide(true, 2);
  EXPECT_TRUE(outside->isUserInteractionEnabled());
  EXPECT_TRUE(overlay->stopAnimaiton());
  env.fastForwardBy(1900ms);
  EXPECT_TRUE(overlay->isShowing());
  env.fastForwardBy(100ms + kit::seconds(PXProgressOverlay::kFadeDuration));
  EXPECT_FALSE(overlay->isShowing());
  EXPECT_TRUE(overlay->isHidden());
}

TEST(PXProgressOverlayTest, PictureTurnsAgainWhenTheAppBecomesActiveOnlyWhileShown) {
  kit::testing::TestEnvironment env;
  kit::View root(kit::Rect{0, 0, 320, 480});
  PXProgressOverlay* overlay = PXProgressOverlay::showHUDAddedTo(root, false);
  auto becomeActive = [&] {
    // Layer animations stop in the background.
    overlay->imageViewEx()->layer()->removeAllAnimations();
    kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kDidBecomeActive);
  };
  becomeActive();
  EXPECT_TRUE(overlay->isPictureTurning());
  overlay->hide(false);
  becomeActive();
  EXPECT_FALSE(overlay->isPictureTurning());
  // Shown again: the same views, turning again.
  kit::View* holder = overlay->customViewEx();
  overlay->show(false);
  EXPECT_EQ(overlay->customViewEx(), holder);
  EXPECT_TRUE(overlay->isPictureTurning());
}

TEST(PXProgressOverlayTest, TextOnlyModeShowsTheTextAlone) {
  kit::testing::TestEnvironment env;
  kit::View root(kit::Rect{0, 0, 320, 480});
  auto* overlay = root.addSubview(std::make_unique<PXProgressOverlay>(root, 0, 0, 0, 0, std::vector<kit::View*>{}));
  overlay->setMode(PXProgressOverlay::Mode::kText);
  overlay->setLabelText("无效的验证码");
  overlay->show(false);
  EXPECT_EQ(overlay->customViewEx(), nullptr);
  EXPECT_FALSE(overlay->isPictureTurning());
  const kit::View* box = overlay->subviews().front().get();
  const kit::View* label = box->subviews().front().get();
  // The box holds the text with its margins and nothing above it.
  EXPECT_EQ(box->frame().height, label->frame().height + 40);
  EXPECT_EQ(label->frame().y, 20);

  // A picture made by an earlier show is hidden and stops turning.
  PXProgressOverlay* loading = PXProgressOverlay::showHUDAddedTo(root, false);
  ASSERT_TRUE(loading->isPictureTurning());
  loading->setMode(PXProgressOverlay::Mode::kText);
  loading->show(false);
  EXPECT_TRUE(loading->customViewEx()->isHidden());
  EXPECT_FALSE(loading->isPictureTurning());
}

TEST(PXProgressOverlayTest, HidingAllOverlaysOfAViewTakesThemOutOfIt) {
  kit::testing::TestEnvironment env;
  kit::View root(kit::Rect{0, 0, 320, 480});
  EXPECT_FALSE(PXProgressOverlay::hideAllHUDsForView(root, false));

  auto* other = root.addSubview(std::make_unique<kit::View>());
  PXProgressOverlay* shown = PXProgressOverlay::showHUDAddedTo(root, true);
  PXProgressOverlay* second = PXProgressOverlay::showHUDAddedTo(root, true);
  second->hide(false);  // already hidden: taken out all the same
  auto* inner = other->addSubview(
      std::make_unique<PXProgressOverlay>(*other, 0, 0, 0, 0, std::vector<kit::View*>{}));
  inner->show(false);

  EXPECT_TRUE(PXProgressOverlay::hideAllHUDsForView(root, false));
  EXPECT_FALSE(shown->isShowing());
  env.runUntilIdle();
  ASSERT_EQ(root.subviews().size(), 1u);
  EXPECT_EQ(root.subviews()[0].get(), other);
  EXPECT_TRUE(inner->isShowing());  // only the view's own overlays

  // Animated: out of the view once faded.
  shown = PXProgressOverlay::showHUDAddedTo(root, true);
  EXPECT_TRUE(PXProgressOverlay::hideAllHUDsForView(root, true));
  env.runUntilIdle();
  EXPECT_EQ(root.subviews().size(), 2u);
  env.fastForwardBy(kit::seconds(PXProgressOverlay::kFadeDuration));
  EXPECT_EQ(root.subviews().size(), 1u);
}

// Whatever lies under the box (a button's label, a dark or a light page) does
// not show through it or its text.
TEST(PXProgressOverlayTest, NothingShowsThroughTheBox) {
  kit::testing::TestEnvironment env;
  kit::View root(kit::Rect{0, 0, 320, 480});
  auto* behind = root.addSubview(std::make_unique<kit::Label>(kit::Rect{0, 200, 320, 80}));
  behind->setText("查询 查询 查询 查询");
  behind->setFont(kit::Font::system(30));
  behind->setTextColor(kit::Color::white());
  auto* overlay = root.addSubview(std::make_unique<PXProgressOverlay>(root, 0, 0, 0, 0, std::vector<kit::View*>{}));
  overlay->setLabelText("  校验中  ");
  overlay->show(false);
  root.layoutIfNeeded();
  const kit::View* box = overlay->subviews().front().get();
  const kit::Rect r = box->convertRectToView(box->bounds(), &root);
  kit::Image shots[2];
  for (int i = 0; i < 2; ++i) {
    root.setBackgroundColor(i ? kit::Color::fromARGB(0xFF35C284) : kit::Color::black());
    kit::ImageContext context(root.bounds().size(), 1);
    kit::Renderer::renderView(context.painter(), root);
    shots[i] = context.image();
  }
  int differing = 0;
  for (int y = static_cast<int>(r.y) + 3; y < static_cast<int>(r.maxY()) - 3; ++y) {
    for (int x = static_cast<int>(r.x) + 3; x < static_cast<int>(r.maxX()) - 3; ++x) {
      if (shots[0].bitmap()->pixel(x, y) != shots[1].bitmap()->pixel(x, y)) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
