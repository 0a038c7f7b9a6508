#include "ui/intro/PXGuideViewController.h"

#include <gtest/gtest.h>

#include "kit/gui/Button.h"
#include "kit/gui/Controls.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Layer.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/intro/PXGuideViewDelegate.h"
#include "ui/intro/PXGuideViewNoAnimationCell.h"

namespace {

class CompleteRecorder : public PXGuideViewDelegate {
 public:
  void loadingGuideViewComplete() override { ++completed; }
  int completed = 0;
  kit::WeakPtrFactory<PXGuideViewDelegate> weakFactory{this};
};

class PXGuideViewControllerTest : public PXScreenTest {
 protected:
  PXGuideViewController* open(bool fromSetting = false) {
    auto screen = std::make_unique<PXGuideViewController>();
    screen->isFromSetting = fromSetting;
    PXGuideViewController* guide = push(std::move(screen));
    navigation().setNavigationBarHidden(true);
    return guide;
  }
  void scrollTo(PXGuideViewController* guide, double x) { guide->gridView()->setContentOffset({x, 0}); }
  static size_t animations(kit::View* v) { return v->layer()->animationKeys().size(); }
};

TEST_F(PXGuideViewControllerTest, LaysOutPictureStripDotsAndPages) {
  PXGuideViewController* guide = open();
  EXPECT_EQ(PXGuideViewNoAnimationCell::pictureBox(), (kit::Size{260, 325}));
  EXPECT_EQ(guide->cloudImageView()->frame(), kit::Rect(0, (568 - 325) / 2.0 - 54, 320, 22));
  EXPECT_EQ(guide->pageControl()->frame(), kit::Rect(0, 325 + (568 - 325) / 2.0 + 30, 320, 8));
  EXPECT_EQ(guide->pageControl()->numberOfPages(), 4);
  EXPECT_EQ(guide->cancelButton(), nullptr);
  EXPECT_EQ(guide->currentPage(), 0u);  // reported on appearing

  auto* cell = dynamic_cast<PXGuideViewNoAnimationCell*>(guide->gridView()->cellForItem({0, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->contentImageView()->frame(), kit::Rect(30, (568 - 325) / 2.0, 260, 325));
  EXPECT_FALSE(cell->contentImageView()->image().isNull());
  const kit::Image first = cell->contentImageView()->image();
  cell->setImageWithIndex(7);  // outside 0..3: the picture stays
  EXPECT_TRUE(cell->contentImageView()->image().isSameObject(first));
  EXPECT_EQ(cell->index(), 7);

  // Leaving takes the pages and dots off the screen for good.
  push(std::make_unique<kit::ViewController>());
  navigation().popViewController(false);
  env().runUntilIdle();
  EXPECT_EQ(guide->gridView()->superview(), nullptr);
  EXPECT_EQ(guide->pageControl()->superview(), nullptr);
}

TEST_F(PXGuideViewControllerTest, PageFollowsTheScrollOffset) {
  PXGuideViewController* guide = open();
  struct Case {
    double x;
    uint64_t page;
  };
  for (const Case c : {Case{320 * 2, 2}, Case{0, 0}, Case{159, 0}, Case{160, 1}, Case{-20, 0}, Case{320 + 161, 2}}) {
    SCOPED_TRACE(c.x);
    scrollTo(guide, c.x);
    EXPECT_EQ(guide->currentPage(), c.page);
    EXPECT_EQ(guide->pageControl()->currentPage(), static_cast<int>(c.page));
  }
}

TEST_F(PXGuideViewControllerTest, StartButtonSlidesInOnTheLastPageAndPulsesUntilLeft) {
  PXGuideViewController* guide = open();
  EXPECT_EQ(guide->startButton(), nullptr);
  scrollTo(guide, 3 * 320);
  kit::Button* button = guide->startButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->frame(), kit::Rect(0, 568 - 55, 320, 55));
  EXPECT_EQ(guide->arrowOpacity()->frame().x, guide->arrowNormal()->frame().maxX() - 2);
  EXPECT_EQ(animations(guide->arrowOpacity()), 0u);

  // The slide ends at 0.3 s; then the arrows take turns, 0.3 s each.
  env().fastForwardBy(kit::seconds(0.31));
  EXPECT_EQ(animations(guide->arrowOpacity()), 1u);
  EXPECT_EQ(animations(guide->arrowNormal()), 0u);
  env().fastForwardBy(kit::seconds(0.3));
  EXPECT_EQ(animations(guide->arrowOpacity()), 0u);
  EXPECT_EQ(animations(guide->arrowNormal()), 1u);
  env().fastForwardBy(kit::seconds(2.4));  // a few rounds later it still pulses
  EXPECT_EQ(animations(guide->arrowOpacity()) + animations(guide->arrowNormal()), 1u);

  guide->setCurrentPage(3);  // the same page touches nothing
  EXPECT_EQ(animations(button), 0u);

  // Leaving ends the pulse when the slide down has finished: the removed arrow animation starts no next one.
  scrollTo(guide, 2 * 320);
  EXPECT_EQ(button->frame().y, 568);
  env().fastForwardBy(kit::seconds(0.5));
  EXPECT_EQ(animations(guide->arrowOpacity()) + animations(guide->arrowNormal()), 0u);
  env().fastForwardBy(kit::seconds(3));
  EXPECT_EQ(animations(guide->arrowOpacity()) + animations(guide->arrowNormal()), 0u);

  // Back again: the same button slides in once more.
  scrollTo(guide, 3 * 320);
  EXPECT_EQ(guide->startButton(), button);
  EXPECT_EQ(animations(button), 1u);
  EXPECT_EQ(button->frame().y, 568 - 55);
}

TEST_F(PXGuideViewControllerTest, StartButtonTellsTheDelegateWhenThereIsOne) {
  PXGuideViewController* guide = open();
  scrollTo(guide, 3 * 320);
  env().fastForwardBy(kit::seconds(0.3));
  ASSERT_TRUE(tap(guide->startButton()));  // no delegate: nothing
  CompleteRecorder recorder;
  guide->delegate = recorder.weakFactory.weakPtr();
  ASSERT_TRUE(tap(guide->startButton()));
  EXPECT_EQ(recorder.completed, 1);
}

TEST_F(PXGuideViewControllerTest, FromTheSettingsACloseButtonPopsTheScreen) {
  push(std::make_unique<kit::ViewController>());
  PXGuideViewController* guide = open(/*fromSetting=*/true);
  ASSERT_NE(guide->cancelButton(), nullptr);
  EXPECT_EQ(guide->cancelButton()->frame(), kit::Rect(320 - 55, 20, 40, 40));
  ASSERT_TRUE(tap(guide->cancelButton()));
  env().fastForwardBy(kit::seconds(1));
  EXPECT_EQ(topScreenAs<PXGuideViewController>(), nullptr);
}

}  // namespace
