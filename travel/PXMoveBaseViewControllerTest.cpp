#include "travel/PXMoveBaseViewController.h"

#include <gtest/gtest.h>

#include "core/move/PXMoveContext.h"
#include "travel/testing/PXMoveScreenTest.h"

namespace {

using px_testing::kHere;
using px_testing::PXMoveScreenTest;
using px_testing::TestTripScreen;

class PXMoveBaseViewControllerTest : public PXMoveScreenTest {};

TEST_F(PXMoveBaseViewControllerTest, ChoosingStartsWithHiddenPanelAndOneFixPerStart) {
  TestTripScreen* screen = open();
  EXPECT_EQ(screen->currentStatus(), PXMoveBaseViewController::kStatusChoosing);
  EXPECT_FALSE(screen->chooserView()->isHidden());
  EXPECT_TRUE(screen->movingView()->isHidden());
  EXPECT_TRUE(screen->chooserFooterView()->isHidden());
  EXPECT_TRUE(screen->delayBtn()->isHidden());
  EXPECT_EQ(screen->searchTextField()->frame().y, 40);
  EXPECT_EQ(screen->locateMeBtn()->frame().y, 95);
  EXPECT_EQ(screen->mapView()->superview(), screen->chooserView());
  EXPECT_EQ(screen->mapView()->zoomLevel(), 17);
  EXPECT_TRUE(screen->locationManager()->isUpdating());

  location_.deliver(kHere);
  env().runUntilIdle();
  EXPECT_FALSE(screen->locationManager()->isUpdating());
  ASSERT_TRUE(screen->start());
  EXPECT_EQ(screen->start()->loc_name, "地图选点");
  ASSERT_TRUE(PXMoveContext::sharedInstance().location());
  EXPECT_EQ(PXMoveContext::sharedInstance().location()->coordinate, kHere);
  ASSERT_TRUE(screen->locationAnnotation());
  EXPECT_EQ(screen->locationAnnotation()->type, 12u);  // not a man
  EXPECT_FALSE(geocodingsOf(screen->start()->coordinate()).empty());
}

}  // namespace
