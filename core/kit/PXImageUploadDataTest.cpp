#include "core/kit/PXImageUploadData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

kit::Image noise(int side) {
  auto bitmap = std::make_shared<kit::Bitmap>(side, side);
  std::mt19937 random(7);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) bitmap->setPixel(x, y, 0xFF000000 | (random() & 0xFFFFFF));
  }
  return kit::Image(std::move(bitmap));
}

TEST(PXImageUploadDataTest, StepsTheQualityDownByTenthsUntilTheDataFits) {
  struct Case {
    const char* name;
    kit::Image image;
    bool jpegWorks;
    std::vector<int> qualities;  // percent, in the order encoded
    bool png;
  };
  const Case kCases[] = {
      {"noise never fits", noise(960), true, {100, 80, 70, 60, 50, 40, 30, 20, 10}, false},
      {"flat fits at once", kit::Image::filled({960, 960}, kit::Color::fromRGB(0x3366AA)), true, {100, 80}, false},
      {"no JPEG: PNG unreduced", noise(200), false, {100}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PXImageUploadData::Encoder standard = PXImageUploadData::Encoder::standard();
    std::vector<int> qualities;
    int pngs = 0;
    std::vector<uint8_t> lastJpeg;
    PXImageUploadData::Encoder counting{
        [&](const kit::Image& image, double quality) {
          qualities.push_back(static_cast<int>(std::lround(quality * 100)));
          lastJpeg = c.jpegWorks ? standard.jpeg(image, quality) : std::vector<uint8_t>{};
          return lastJpeg;
        },
        [&](const kit::Image& image) {
          ++pngs;
          return standard.png(image);
        }};
    const std::vector<uint8_t> data = PXImageUploadData::encode(c.image, counting);
    EXPECT_EQ(qualities, c.qualities);
    EXPECT_EQ(pngs, c.png ? 1 : 0);
    if (c.png) {
      EXPECT_EQ(data, standard.png(c.image));
    } else {
      EXPECT_EQ(data, lastJpeg);
      // Only the last try may be over the limit: an earlier one that fit would have been sent.
      if (c.qualities.back() > 10) {
        EXPECT_LE(data.size(), PXImageUploadData::kMaxBytes);
      }
    }
  }
}

TEST(PXImageUploadDataTest, ANullPictureGivesNoData) {
  EXPECT_TRUE(PXImageUploadData::encode(kit::Image()).empty());
}

}  // namespace
