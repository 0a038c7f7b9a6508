#include "ui/alerts/PXAlarmYieldingWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/system/PXAlarmGate.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/alerts/PXDimmedWindow.h"

namespace {

class PXAlarmYieldingWindowTest : public PXScreenTest {};

// Overlays are hidden while the alarm is open, whatever their owners ask
// meanwhile; once it has closed each shows or not as its owner last asked:
// one shown before stays hidden when its owner hid it meanwhile, one shown
// meanwhile comes then.
TEST_F(PXAlarmYieldingWindowTest, HiddenWhileTheAlarmIsOpenThenAsItsOwnerLastAsked) {
  std::vector<std::unique_ptr<kit::Window>> overlays;
  for (int i = 0; i < 3; ++i) {
    overlays.push_back(PXDimmedWindow::make(kit::Window::kLevelAlert + 2, kit::Color::white(), nullptr).window);
  }
  kit::Window& hiddenMeanwhile = *overlays[0];
  kit::Window& shownBefore = *overlays[1];
  kit::Window& shownMeanwhile = *overlays[2];
  hiddenMeanwhile.setHidden(false);
  shownBefore.setHidden(false);
  const auto seen = [&] {
    std::vector<bool> v;
    for (const auto& w : overlays) v.push_back(!w->isHidden());
    return v;
  };
  EXPECT_EQ(seen(), (std::vector<bool>{true, true, false}));

  std::shared_ptr<void> alarm = PXAlarmGate::sharedInstance().hold();
  EXPECT_EQ(seen(), (std::vector<bool>{false, false, false}));
  hiddenMeanwhile.setHidden(true);
  shownMeanwhile.setHidden(false);
  env().runUntilIdle();
  EXPECT_EQ(seen(), (std::vector<bool>{false, false, false}));

  alarm.reset();
  env().runUntilIdle();
  EXPECT_EQ(seen(), (std::vector<bool>{false, true, true}));
}

}  // namespace
