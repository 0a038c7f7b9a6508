#include "ui/views/PXTipsCardView.h"

#include <gtest/gtest.h>

#include <memory>

#include "testsupport/screen/PXScreenTest.h"

namespace {

using namespace std::chrono_literals;

void expectNear(const kit::Rect& actual, const kit::Rect& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-6);
  EXPECT_NEAR(actual.y, expected.y, 1e-6);
  EXPECT_NEAR(actual.width, expected.width, 1e-6);
  EXPECT_NEAR(actual.height, expected.height, 1e-6);
}

// The card as a form puts it: in the navigation controller's view, over the bar.
class PXTipsCardViewTest : public PXScreenTest {
 protected:
  PXTipsCardViewTest() {
    auto card = std::make_unique<PXTipsCardView>(navigation().view()->bounds(), "证件示意图", kit::Size{272, 228});
    card->setPicture("move_car_engineNumber_tips", {21, 44, 230, 162});
    card_ = navigation().view()->addSubview(std::move(card))->weakPtr();
  }

  const kit::Rect source_{268, 234, 28, 9};
  kit::WeakPtr<PXTipsCardView> card_;
};

TEST_F(PXTipsCardViewTest, FadesInThenZoomsOutOfTheSourceAndBackOnATap) {
  PXTipsCardView* card = card_.get();
  EXPECT_TRUE(card->isHidden());
  EXPECT_EQ(card->cardView()->frame(), (kit::Rect{24, (568 - 228) / 2.0 - 50, 272, 228}));
  EXPECT_EQ(card->titleLabel()->text(), "证件示意图");
  EXPECT_EQ(card->pictureView()->frame(), (kit::Rect{21, 44, 230, 162}));

  card->showFromRect(source_);
  EXPECT_TRUE(card->isOpen());
  EXPECT_FALSE(card->isHidden());
  EXPECT_EQ(card->alpha(), 1.0f);
  env().fastForwardBy(390ms);
  EXPECT_TRUE(card->cardView()->isHidden()) << "the shade fades in first";
  env().fastForwardBy(20ms);
  EXPECT_FALSE(card->cardView()->isHidden());
  env().fastForwardBy(1s);
  EXPECT_EQ(card->cardView()->frame(), (kit::Rect{24, 120, 272, 228}));

  // A tap on the card itself closes it like one on the shade.
  ASSERT_TRUE(tap(card->cardView()));
  EXPECT_FALSE(card->isOpen());
  expectNear(card->cardView()->frame(), source_);  // it shrinks into the source
  env().fastForwardBy(410ms);
  EXPECT_TRUE(card->cardView()->isHidden());
  EXPECT_FALSE(card->isHidden()) << "then the shade fades out";
  env().fastForwardBy(400ms);
  EXPECT_TRUE(card->isHidden());
  EXPECT_EQ(card->cardView()->frame(), (kit::Rect{24, 120, 272, 228}));

  // Shown again it opens as before.
  card->showFromRect(source_);
  env().fastForwardBy(1s);
  EXPECT_FALSE(card->cardView()->isHidden());
}

TEST_F(PXTipsCardViewTest, ClosingDuringTheFadeLeavesItClosed) {
  card_->showFromRect(source_);
  env().fastForwardBy(100ms);
  ASSERT_TRUE(tap(card_.get()));
  env().fastForwardBy(2s);
  EXPECT_TRUE(card_->isHidden());
  EXPECT_TRUE(card_->cardView()->isHidden());
}

TEST_F(PXTipsCardViewTest, RemovedWhileAnimatingNothingRunsOnIt) {
  card_->showFromRect(source_);
  env().fastForwardBy(200ms);
  card_->removeFromSuperview();
  EXPECT_FALSE(card_);
  env().fastForwardBy(2s);  // ASan: the completions find the card gone
}

}  // namespace
