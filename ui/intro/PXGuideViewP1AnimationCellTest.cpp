#include "ui/intro/PXGuideViewP1AnimationCell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "kit/gui/Animation.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageLibrary.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Layer.h"
#include "kit/gui/Window.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/TestEnvironment.h"
#include "ui/intro/PXGuideViewP2AnimationDelegate.h"

namespace {

class StartRecorder : public PXGuideViewP2AnimationDelegate {
 public:
  void didStartHomeVC() override { ++started; }
  int started = 0;
  kit::WeakPtrFactory<PXGuideViewP2AnimationDelegate> weakFactory{this};
};

class PXGuideViewP1AnimationCellTest : public ::testing::Test {
 protected:
  PXGuideViewP1AnimationCellTest() {
    window_.makeKeyAndVisible();
    cell_ = window_.addSubview(std::make_unique<PXGuideViewP1AnimationCell>("p1"));
  }
  // Moves virtual time in small steps until `done`; false when 30 s pass first.
  bool advanceUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 600 && !done(); ++i) env_.fastForwardBy(kit::seconds(0.05));
    return done();
  }
  bool anyAnimating() const {
    for (const auto& l : cell_->layer()->sublayers()) {
      if (!l->animationKeys().empty()) return true;
    }
    return false;
  }

  kit::testing::TestEnvironment env_;
  kit::Window window_{kit::Rect{0, 0, 320, 568}};
  PXGuideViewP1AnimationCell* cell_ = nullptr;
};

TEST_F(PXGuideViewP1AnimationCellTest, ChainRunsFromThePhoneToTheBobbingPictures) {
  cell_->readyAnimations();
  EXPECT_TRUE(cell_->phoneLayer()->isHidden());
  EXPECT_TRUE(cell_->imageLayer(1)->isHidden());
  EXPECT_EQ(cell_->startButton()->center().x, 320 - 72);
  cell_->startAnimations();
  EXPECT_FALSE(cell_->phoneLayer()->isHidden());
  EXPECT_TRUE(cell_->startPointLayer()->isHidden());

  ASSERT_TRUE(advanceUntil([&] { return !cell_->startPointLayer()->isHidden(); }));
  EXPECT_TRUE(cell_->lineLayer()->isHidden());
  ASSERT_TRUE(advanceUntil([&] { return !cell_->lineLayer()->isHidden(); }));
  EXPECT_TRUE(cell_->endPointLayer()->isHidden());  // the route takes 2 s to draw
  env_.fastForwardBy(kit::seconds(1.9));
  EXPECT_TRUE(cell_->endPointLayer()->isHidden());
  ASSERT_TRUE(advanceUntil([&] { return !cell_->endPointLayer()->isHidden(); }));

  // The pictures spring up one after the other, 0.1 s apart.
  ASSERT_TRUE(advanceUntil([&] { return !cell_->imageLayer(1)->isHidden(); }));
  EXPECT_TRUE(cell_->imageLayer(2)->isHidden());
  env_.fastForwardBy(kit::seconds(0.45));
  EXPECT_FALSE(cell_->imageLayer(5)->isHidden());
  EXPECT_TRUE(cell_->imageLayer(6)->isHidden());
  ASSERT_TRUE(advanceUntil([&] { return !cell_->imageLayer(10)->isHidden(); }));

  // Then they bob for good.
  ASSERT_TRUE(advanceUntil([&] {
    kit::Layer* last = cell_->imageLayer(10);
    const std::vector<std::string> keys = last->animationKeys();
    const kit::Animation* bob = keys.empty() ? nullptr : last->animation(keys.front());
    return bob != nullptr && std::isinf(bob->activeDuration());
  }));
  env_.fastForwardBy(kit::seconds(60));
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(cell_->imageLayer(i)->animationKeys().size(), 1u) << i;

  cell_->reverseAnimations();
  EXPECT_FALSE(anyAnimating());
}

TEST_F(PXGuideViewP1AnimationCellTest, ReverseWhileTheRouteDrawsKeepsTheFinishMarkerAway) {
  cell_->readyAnimations();
  cell_->startAnimations();
  ASSERT_TRUE(advanceUntil([&] { return !cell_->lineLayer()->isHidden(); }));
  cell_->reverseAnimations();
  env_.fastForwardBy(kit::seconds(20));
  EXPECT_TRUE(cell_->endPointLayer()->isHidden());
  EXPECT_FALSE(anyAnimating());
}

TEST_F(PXGuideViewP1AnimationCellTest, ReverseWhilePicturesSpringUpLeavesTheRestHidden) {
  cell_->readyAnimations();
  cell_->startAnimations();
  ASSERT_TRUE(advanceUntil([&] { return !cell_->imageLayer(3)->isHidden(); }));
  cell_->reverseAnimations();
  env_.fastForwardBy(kit::seconds(5));
  EXPECT_FALSE(cell_->imageLayer(1)->isHidden());
  EXPECT_TRUE(cell_->imageLayer(4)->isHidden());
  EXPECT_TRUE(cell_->imageLayer(10)->isHidden());
}

TEST_F(PXGuideViewP1AnimationCellTest, ArrowsBlinkInFourLooksUntilStopped) {
  auto shows = [&](kit::ImageView* v, const char* name) {
    return v->image().isSameObject(kit::ImageLibrary::shared().named(name));
  };
  cell_->readyAnimations();
  EXPECT_TRUE(shows(cell_->arrowNormal(), "guide_page2_arrow_opacity"));
  EXPECT_TRUE(shows(cell_->arrowOpacity(), "guide_page2_arrow_opacity"));
  env_.fastForwardBy(kit::seconds(0.5));
  EXPECT_TRUE(shows(cell_->arrowOpacity(), "guide_page2_arrow_normal"));
  env_.fastForwardBy(kit::seconds(0.5));
  EXPECT_TRUE(shows(cell_->arrowNormal(), "guide_page2_arrow_normal"));
  EXPECT_EQ(cell_->arrowTag(), 3);
  cell_->reverseAnimations();
  env_.fastForwardBy(kit::seconds(0.5));  // the last tick sees the stop
  const int64_t tag = cell_->arrowTag();
  env_.fastForwardBy(kit::seconds(3));
  EXPECT_EQ(cell_->arrowTag(), tag);
}

TEST_F(PXGuideViewP1AnimationCellTest, StartButtonHidesFromTheSettingsAndTellsTheDelegate) {
  cell_->setFromSetting(true);
  cell_->readyAnimations();
  EXPECT_TRUE(cell_->startButton()->isHidden());
  cell_->setFromSetting(false);
  EXPECT_FALSE(cell_->startButton()->isHidden());
  ASSERT_TRUE(kit::testing::tap(cell_->startButton()));  // no delegate: nothing
  StartRecorder recorder;
  cell_->delegate = recorder.weakFactory.weakPtr();
  ASSERT_TRUE(kit::testing::tap(cell_->startButton()));
  EXPECT_EQ(recorder.started, 1);
}

}  // namespace
