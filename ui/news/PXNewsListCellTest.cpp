#include "ui/news/PXNewsListCell.h"

#include <gtest/gtest.h>

#include <memory>

#include "kit/gui/Image.h"
#include "kit/gui/Renderer.h"
#include "kit/testing/TestEnvironment.h"

namespace {

// A picture four times as wide as high: its left quarter green, the rest red.
kit::Image widePicture() {
  auto bitmap = std::make_shared<kit::Bitmap>(16, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 16; ++x) bitmap->setPixel(x, y, x < 4 ? 0xFF00FF00u : 0xFFFF0000u);
  }
  return kit::Image(bitmap);
}

uint32_t rgbAt(const kit::Image& image, int x, int y) { return image.bitmap()->straightPixel(x, y) & 0xFFFFFF; }

TEST(PXNewsListCellTest, APictureKeepsItsShapeFillingTheThumbnail) {
  kit::testing::TestEnvironment env;
  PXNewsListCell cell;
  cell.setFrame({0, 0, 320, PXNewsListCell::kHeight});
  cell.layoutIfNeeded();
  cell.newsImageView()->setImage(widePicture());
  const kit::Image thumbnail = kit::Renderer::renderToImage(*cell.newsImageView(), 1);
  ASSERT_EQ(thumbnail.pixelWidth(), 80);
  ASSERT_EQ(thumbnail.pixelHeight(), 60);
  // Scaled to the full height, the picture is 240 wide and its middle shows:
  // the green quarter lies outside, where a stretched one would fill the left 20.
  EXPECT_EQ(rgbAt(thumbnail, 5, 30), 0xFF0000u);
  EXPECT_EQ(rgbAt(thumbnail, 0, 0), 0xFF0000u);
  EXPECT_EQ(rgbAt(thumbnail, 79, 59), 0xFF0000u);
}

}  // namespace
