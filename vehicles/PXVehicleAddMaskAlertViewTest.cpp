#include <gtest/gtest.h>

#include <chrono>

#include "core/kit/PXColor.h"
#include "kit/testing/EventInjector.h"
#include "testsupport/screen/PXScreenTest.h"
#include "vehicles/PXVehicleAddMaskAlertView.h"

namespace {

class Listener : public PXVehicleAddMaskAlertViewDelegate {
 public:
  void popAlertViewTrack(PXVehicleAddMaskAlertView& /*alert*/) override { ++calls; }
  int calls = 0;
  kit::WeakPtrFactory<Listener> weakFactory{this};
};

class PXVehicleAddMaskAlertViewTest : public PXScreenTest {};

TEST_F(PXVehicleAddMaskAlertViewTest, RowsToggleAndTheButtonTellsOnce) {
  PXVehicleAddMaskAlertView alert;
  Listener listener;
  alert.delegate = listener.weakFactory.weakPtr();
  alert.show();
  env().runUntilIdle();
  EXPECT_FALSE(alert.window()->isHidden());
  EXPECT_EQ(alert.backgroundView()->frame(), (kit::Rect{20, (568 - 271) / 2.0, 280, 271}));
  ASSERT_EQ(alert.tableView()->numberOfRows(0), 3);
  auto* row = dynamic_cast<PXVehicleAddMaskTableViewCell*>(alert.tableView()->cellForRow({0, 1}));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->carNumberLabel()->text(), PXVehicleAddMaskTableViewCell::kSamplePlate);
  EXPECT_FALSE(row->isRowSelected());
  ASSERT_TRUE(tap(row->transButton()));
  EXPECT_TRUE(row->isRowSelected());
  EXPECT_EQ(row->backgroundColor(), PXColor::colorWithHex(0xFFE4E4E4));
  ASSERT_TRUE(tap(row->transButton()));
  EXPECT_FALSE(row->isRowSelected());
  EXPECT_EQ(row->backgroundColor(), kit::Color::clear());

  ASSERT_TRUE(tap(alert.confirmButton()));
  EXPECT_EQ(listener.calls, 1);
  EXPECT_TRUE(alert.window()->isHidden());
  // Hiding forgot the delegate: shown again, the button tells nobody.
  alert.show();
  env().runUntilIdle();
  ASSERT_TRUE(tap(alert.confirmButton()));
  EXPECT_EQ(listener.calls, 1);
}

TEST_F(PXVehicleAddMaskAlertViewTest, ATapOnTheDimmedAreaOnlyHides) {
  PXVehicleAddMaskAlertView alert;
  Listener listener;
  alert.delegate = listener.weakFactory.weakPtr();
  alert.show();
  env().fastForwardBy(std::chrono::seconds(1));
  // The question and the card's margins are the card's: a tap there leaves it.
  const kit::Rect card = alert.backgroundView()->convertRectToView(alert.backgroundView()->bounds(), nullptr);
  for (const kit::Point p : {kit::testing::screenCenterOf(*alert.tipsLabel()), kit::Point{card.x + 5, card.y + 5},
                             kit::Point{card.midX(), card.maxY() - 5}}) {
    kit::testing::tapAt(p);
    env().runUntilIdle();
    EXPECT_FALSE(alert.window()->isHidden()) << p.x << "," << p.y;
  }
  // Above the card, on the dimmed window.
  ASSERT_FALSE(alert.backgroundView()->frame().contains({160, 60}));
  kit::testing::tapAt({160, 60});
  env().runUntilIdle();
  EXPECT_TRUE(alert.window()->isHidden());
  EXPECT_EQ(listener.calls, 0);
}

}  // namespace
