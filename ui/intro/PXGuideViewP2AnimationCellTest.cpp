#include "ui/intro/PXGuideViewP2AnimationCell.h"

#include <gtest/gtest.h>

#include <functional>

#include "kit/gui/Layer.h"
#include "kit/testing/TestEnvironment.h"
#include "ui/intro/PXGuideTextView.h"

namespace {

class PXGuideViewP2AnimationCellTest : public ::testing::Test {
 protected:
  PXGuideViewP2AnimationCellTest() { cell_ = host_.addSubview(std::make_unique<PXGuideViewP2AnimationCell>("p2")); }
  // Moves virtual time in small steps until `done`; false when 30 s pass first.
  bool advanceUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 600 && !done(); ++i) env_.fastForwardBy(kit::seconds(0.05));
    return done();
  }
  static bool shown(const kit::Layer* l) { return !l->isHidden(); }
  bool anyAnimating() const {
    for (const auto& l : cell_->layer()->sublayers()) {
      if (!l->animationKeys().empty()) return true;
    }
    return false;
  }

  kit::testing::TestEnvironment env_;
  kit::View host_{kit::Rect{0, 0, 320, 568}};
  PXGuideViewP2AnimationCell* cell_ = nullptr;
};

TEST_F(PXGuideViewP2AnimationCellTest, ChainRunsFromTheCardToTheSign) {
  cell_->readyAnimations();
  ASSERT_NE(cell_->textView(), nullptr);
  EXPECT_EQ(cell_->textView()->frame(), kit::Rect(160 - 33.5, 284 - 58, 67, 41));
  EXPECT_TRUE(cell_->textView()->isHidden());
  EXPECT_TRUE(cell_->bigIDCardLayer()->isHidden());
  cell_->startAnimations();
  EXPECT_TRUE(shown(cell_->bigIDCardLayer()));

  ASSERT_TRUE(advanceUntil([&] { return shown(cell_->questionLayer()); }));
  EXPECT_FALSE(shown(cell_->phoneLayer()));
  ASSERT_TRUE(advanceUntil([&] { return shown(cell_->phoneLayer()); }));
  EXPECT_EQ(cell_->questionLayer()->opacity(), 0);
  ASSERT_TRUE(advanceUntil([&] { return shown(cell_->whiteBar1Layer()); }));
  ASSERT_TRUE(advanceUntil([&] { return shown(cell_->whiteBar2Layer()); }));
  ASSERT_TRUE(advanceUntil([&] { return cell_->textView() && cell_->textView()->isTyping(); }));
  EXPECT_FALSE(cell_->textView()->isHidden());
  EXPECT_FALSE(shown(cell_->rightLayer()));
  ASSERT_TRUE(advanceUntil([&] { return shown(cell_->rightLayer()); }));
  EXPECT_EQ(cell_->textView()->chargeIndex, 2);  // both texts typed first
  // The phone swings: bars, tick and typing leave.
  ASSERT_TRUE(advanceUntil([&] { return cell_->textView() == nullptr; }));
  EXPECT_FALSE(shown(cell_->whiteBar1Layer()));
  EXPECT_FALSE(shown(cell_->rightLayer()));
  ASSERT_TRUE(advanceUntil([&] { return shown(cell_->smallIDCardLayer()); }));
  ASSERT_TRUE(advanceUntil([&] { return shown(cell_->signLayer()); }));
  ASSERT_TRUE(advanceUntil([&] { return !anyAnimating(); }));
  EXPECT_EQ(cell_->signLayer()->transform(), kit::AffineTransform::identity());
}

TEST_F(PXGuideViewP2AnimationCellTest, ReverseDuringTheTypingDropsTheTextAndTheTick) {
  cell_->readyAnimations();
  cell_->startAnimations();
  ASSERT_TRUE(advanceUntil([&] { return cell_->textView() && cell_->textView()->isTyping(); }));
  PXGuideTextView* typing = cell_->textView();
  cell_->reverseAnimations();
  EXPECT_EQ(cell_->textView(), nullptr);
  for (const auto& v : cell_->subviews()) EXPECT_NE(v.get(), typing);
  env_.fastForwardBy(kit::seconds(10));
  EXPECT_FALSE(shown(cell_->rightLayer()));
  EXPECT_FALSE(anyAnimating());
}

TEST_F(PXGuideViewP2AnimationCellTest, ReverseWhileTheCardSpringsKeepsTheQuestionAway) {
  cell_->readyAnimations();
  cell_->startAnimations();
  env_.fastForwardBy(kit::seconds(0.1));
  cell_->reverseAnimations();
  env_.fastForwardBy(kit::seconds(10));
  EXPECT_FALSE(shown(cell_->questionLayer()));

  // Ready again: a fresh typing view, and the chain plays again.
  cell_->readyAnimations();
  ASSERT_NE(cell_->textView(), nullptr);
  cell_->startAnimations();
  ASSERT_TRUE(advanceUntil([&] { return shown(cell_->questionLayer()); }));
}

TEST_F(PXGuideViewP2AnimationCellTest, StartedAgainBeforeTheShakeTheTextIsTyped) {
  cell_->readyAnimations();
  cell_->startAnimations();
  ASSERT_TRUE(advanceUntil([&] { return shown(cell_->rightLayer()); }));
  // The tick has grown in (0.4 s); the phone's shake is 0.2 s away.
  env_.fastForwardBy(kit::seconds(0.4));
  ASSERT_NE(cell_->textView(), nullptr);
  cell_->reverseAnimations();
  cell_->readyAnimations();
  cell_->startAnimations();
  EXPECT_TRUE(advanceUntil([&] { return cell_->textView() && cell_->textView()->isTyping(); }));
}

}  // namespace
