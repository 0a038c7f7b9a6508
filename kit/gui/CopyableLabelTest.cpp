#include "kit/gui/CopyableLabel.h"

#include <gtest/gtest.h>

#include "kit/gui/MenuController.h"
#include "kit/gui/Pasteboard.h"
#include "kit/gui/Window.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

class CopyableLabelTest : public ::testing::Test {
 protected:
  CopyableLabelTest() {
    window_.makeKeyAndVisible();
    label_ = window_.addSubview(std::make_unique<CopyableLabel>(Rect{100, 300, 120, 23}));
    label_->setText("support@tollan.invalid");
  }

  Button* copyItem() {
    const std::vector<Button*>& items = MenuController::shared().itemButtons();
    return items.size() == 1 ? items.front() : nullptr;
  }

  testing::TestEnvironment env_;
  Window window_;
  CopyableLabel* label_ = nullptr;
};

TEST_F(CopyableLabelTest, LongPressOffersCopyAboveTheLabelAndCopyingFillsThePasteboard) {
  testing::tap(label_);
  EXPECT_FALSE(MenuController::shared().isMenuVisible());  // a tap is not a long press
  ASSERT_TRUE(testing::longPress(label_, env_));
  ASSERT_TRUE(MenuController::shared().isMenuVisible());
  ASSERT_NE(copyItem(), nullptr);
  EXPECT_EQ(copyItem()->currentTitle(), "拷贝");
  const Rect item = copyItem()->convertRectToView(copyItem()->bounds(), nullptr);
  EXPECT_LE(item.y + item.height, 300);  // above the label

  ASSERT_TRUE(testing::tap(copyItem()));
  EXPECT_EQ(Pasteboard::general().string(), "support@tollan.invalid");
  EXPECT_FALSE(MenuController::shared().isMenuVisible());
}

TEST_F(CopyableLabelTest, DelegateChoosesTextAndPlaceAndATapBesideTheMenuCopiesNothing) {
  struct Delegate : CopyableLabelDelegate {
    std::string stringToCopyForCopyableLabel(CopyableLabel&) override { return "chosen"; }
    Rect copyMenuTargetRectInCopyableLabelCoordinates(CopyableLabel&) override { return {0, 200, 10, 10}; }
  } delegate;
  label_->setCopyableLabelDelegate(&delegate);

  ASSERT_TRUE(testing::longPress(label_, env_));
  const Rect item = copyItem()->convertRectToView(copyItem()->bounds(), nullptr);
  EXPECT_LE(item.y + item.height, 500);
  EXPECT_GT(item.y, 300);
  testing::tapAt({10, 10});
  EXPECT_FALSE(MenuController::shared().isMenuVisible());
  EXPECT_EQ(Pasteboard::general().string(), "");

  ASSERT_TRUE(testing::longPress(label_, env_));
  ASSERT_TRUE(testing::tap(copyItem()));
  EXPECT_EQ(Pasteboard::general().string(), "chosen");
}

TEST_F(CopyableLabelTest, AMenuLeftOpenByAGoneLabelCopiesNothing) {
  ASSERT_TRUE(testing::longPress(label_, env_));
  label_->removeFromSuperview();
  label_ = nullptr;
  ASSERT_TRUE(testing::tap(copyItem()));
  EXPECT_EQ(Pasteboard::general().string(), "");
  EXPECT_FALSE(MenuController::shared().isMenuVisible());
}

}  // namespace
}  // namespace kit
