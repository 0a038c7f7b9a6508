#include "ui/intro/PXGuideViewP0AnimationCell.h"

#include <gtest/gtest.h>

#include "kit/gui/Layer.h"
#include "kit/gui/Renderer.h"
#include "kit/testing/GoldenImage.h"
#include "kit/testing/TestEnvironment.h"

namespace {

class PXGuideViewP0AnimationCellTest : public ::testing::Test {
 protected:
  PXGuideViewP0AnimationCellTest() {
    host_.setBackgroundColor(kit::Color::fromARGB(0xFF35C284));
    cell_ = host_.addSubview(std::make_unique<PXGuideViewP0AnimationCell>("p0"));
  }
  void at(double seconds) { env_.fastForwardBy(kit::seconds(seconds - elapsed_)); elapsed_ = seconds; }
  static bool animating(kit::Layer* l) { return !l->animationKeys().empty(); }

  kit::testing::TestEnvironment env_;
  kit::View host_{kit::Rect{0, 0, 320, 568}};
  PXGuideViewP0AnimationCell* cell_ = nullptr;
  double elapsed_ = 0;
};

TEST_F(PXGuideViewP0AnimationCellTest, ChainRunsItsThirteenStepsToTheEnd) {
  cell_->readyAnimations();
  EXPECT_TRUE(cell_->iconLayer()->isHidden());
  EXPECT_EQ(cell_->redCarLayer()->position(), (kit::Point{160 - 5, 284 - 23}));
  const double yellowWidth = cell_->yellowCarLayer()->bounds().width;
  const double redWidth = cell_->redCarLayer()->bounds().width;
  cell_->startAnimations();
  struct Mark {
    double at;
    kit::Layer* (PXGuideViewP0AnimationCell::*layer)() const;
  };
  // Which layer moves at a moment of the timeline.
  const Mark kMarks[] = {
      {0.2, &PXGuideViewP0AnimationCell::blackLineLayer}, {0.6, &PXGuideViewP0AnimationCell::greenTextLayer},
      {2.0, &PXGuideViewP0AnimationCell::greenTextLayer}, {2.5, &PXGuideViewP0AnimationCell::blackLineLayer},
      {2.8, &PXGuideViewP0AnimationCell::redLineLayer},   {4.9, &PXGuideViewP0AnimationCell::yellowTextLayer},
      {5.1, &PXGuideViewP0AnimationCell::redLineLayer},   {5.7, &PXGuideViewP0AnimationCell::yellowCarLayer},
      {6.7, &PXGuideViewP0AnimationCell::redCarLayer},    {7.3, &PXGuideViewP0AnimationCell::blueCarLayer},
      {7.6, &PXGuideViewP0AnimationCell::iconLayer},      {10.1, &PXGuideViewP0AnimationCell::iconLayer},
  };
  for (const Mark& m : kMarks) {
    SCOPED_TRACE(m.at);
    at(m.at);
    EXPECT_TRUE(animating((cell_->*m.layer)()));
  }
  at(10.3);
  for (const auto& l : cell_->layer()->sublayers()) EXPECT_FALSE(animating(l.get()));
  // At rest: the icon in the middle, two cars gone to the left, the rest faded.
  EXPECT_FALSE(cell_->iconLayer()->isHidden());
  EXPECT_EQ(cell_->yellowCarLayer()->position().x, -yellowWidth / 2);
  EXPECT_EQ(cell_->redCarLayer()->position().x, -redWidth);
  for (kit::Layer* l : {cell_->blueCarLayer(), cell_->blackLineLayer(), cell_->greenTextLayer(),
                        cell_->redLineLayer(), cell_->yellowTextLayer()}) {
    EXPECT_EQ(l->opacity(), 0);
  }
}

TEST_F(PXGuideViewP0AnimationCellTest, ReverseMidwayStopsTheChainAndReadyReplaysIt) {
  cell_->readyAnimations();
  cell_->startAnimations();
  at(1.0);  // the green text shakes
  ASSERT_TRUE(animating(cell_->greenTextLayer()));
  cell_->reverseAnimations();
  EXPECT_FALSE(animating(cell_->greenTextLayer()));
  at(20);
  for (const auto& l : cell_->layer()->sublayers()) EXPECT_FALSE(animating(l.get()));
  EXPECT_TRUE(cell_->redLineLayer()->isHidden());
  EXPECT_FALSE(cell_->greenTextLayer()->isHidden());
  EXPECT_EQ(cell_->greenTextLayer()->opacity(), 1);

  cell_->readyAnimations();
  cell_->startAnimations();
  EXPECT_TRUE(animating(cell_->blackLineLayer()));
  at(20.6);
  EXPECT_TRUE(animating(cell_->greenTextLayer()));
}

TEST_F(PXGuideViewP0AnimationCellTest, StartAfterAFullRunWithoutReadyKeepsTheCarsAway) {
  cell_->readyAnimations();
  cell_->startAnimations();
  at(11);
  const kit::Point yellow = cell_->yellowCarLayer()->position();
  const kit::Point red = cell_->redCarLayer()->position();
  cell_->startAnimations();
  // The chain plays again up to the cars, which move from where they are:
  // nowhere, off the left edge.
  at(11 + 5.7);
  EXPECT_TRUE(animating(cell_->yellowCarLayer()));
  at(11 + 6.7);
  EXPECT_TRUE(animating(cell_->redCarLayer()));
  at(11 + 11);
  for (const auto& l : cell_->layer()->sublayers()) EXPECT_FALSE(animating(l.get()));
  EXPECT_EQ(cell_->yellowCarLayer()->position(), yellow);
  EXPECT_EQ(cell_->redCarLayer()->position(), red);
  EXPECT_LT(cell_->yellowCarLayer()->frame().maxX(), 0.5);
  EXPECT_LE(cell_->redCarLayer()->frame().maxX(), 0);
}

TEST_F(PXGuideViewP0AnimationCellTest, LooksLikeTheGoldenWhileTheYellowTextShakes) {
  cell_->readyAnimations();
  cell_->startAnimations();
  at(3.5);
  const kit::testing::GoldenResult r = kit::testing::matchesGolden(kit::Renderer::renderToImage(host_, 1), "ui/guide_p0_3_5s");
  EXPECT_TRUE(r) << r.message;
}

}  // namespace
