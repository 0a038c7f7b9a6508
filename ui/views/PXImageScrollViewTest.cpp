#include "ui/views/PXImageScrollView.h"

#include <gtest/gtest.h>

#include "kit/testing/TestEnvironment.h"

namespace {

TEST(PXImageScrollViewTest, FitsThePictureCentredAndZoomsUntilItFillsTheViewer) {
  struct Case {
    const char* name;
    kit::Size picture;
    kit::Rect fitted;
    double maximumZoom;
  };
  const Case kCases[] = {
      {"wide picture", {600, 400}, {0, 100, 300, 200}, 2},
      {"tall picture", {300, 800}, {75, 0, 150, 400}, 2},
      {"same proportions", {150, 200}, {0, 0, 300, 400}, 1},
  };
  kit::testing::TestEnvironment env;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PXImageScrollView viewer(kit::Rect{0, 0, 300, 400});
    viewer.setContentWithFrame({10, 20, 30, 40});
    viewer.setImage(kit::Image::filled(c.picture, kit::Color::red()));
    EXPECT_EQ(viewer.scaleOriginRect(), c.fitted);
    EXPECT_DOUBLE_EQ(viewer.maximumZoomScale(), c.maximumZoom);
    viewer.setAnimationRect();
    EXPECT_EQ(viewer.imgView()->frame(), c.fitted);
    viewer.rechangeInitRdct();
    EXPECT_EQ(viewer.imgView()->frame(), kit::Rect(10, 20, 30, 40));
  }
  PXImageScrollView viewer(kit::Rect{0, 0, 300, 400});
  viewer.setImage(kit::Image());
  EXPECT_EQ(viewer.imgSize(), (kit::Size{0, 0}));
  EXPECT_DOUBLE_EQ(viewer.maximumZoomScale(), 1);
}

}  // namespace
