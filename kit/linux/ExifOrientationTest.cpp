#include "kit/linux/ExifOrientation.h"

#include <gtest/gtest.h>

#include "kit/linux/testing/ExifJpeg.h"

namespace kit {
namespace {

std::vector<uint8_t> plainJpeg() { return Image::filled({16, 8}, Color::red()).jpegData(0.8); }

TEST(ExifOrientationTest, ReadsTheTagInEitherByteOrder) {
  const std::vector<uint8_t> jpeg = plainJpeg();
  struct Case {
    uint16_t value;
    ImageOrientation expected;
  };
  const Case kCases[] = {
      {1, ImageOrientation::kUp},          {2, ImageOrientation::kUpMirrored},    {3, ImageOrientation::kDown},
      {4, ImageOrientation::kDownMirrored}, {5, ImageOrientation::kLeftMirrored}, {6, ImageOrientation::kRight},
      {7, ImageOrientation::kRightMirrored}, {8, ImageOrientation::kLeft},        {0, ImageOrientation::kUp},
      {9, ImageOrientation::kUp},
  };
  for (const Case& c : kCases) {
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.value << (bigEndian ? " big-endian" : " little-endian"));
      EXPECT_EQ(exifOrientation(testing::withExifOrientation(jpeg, c.value, bigEndian)), c.expected);
    }
  }
  EXPECT_EQ(exifOrientation(jpeg), ImageOrientation::kUp);
}

TEST(ExifOrientationTest, DamagedDataMeansUp) {
  const std::vector<uint8_t> rotated = testing::withExifOrientation(plainJpeg(), 6);
  ASSERT_EQ(exifOrientation(rotated), ImageOrientation::kRight);
  // Every truncation of the segment, and a directory that points past the end.
  for (size_t size = 0; size < 60; ++size) {
    SCOPED_TRACE(size);
    EXPECT_EQ(exifOrientation(std::span(rotated.data(), size)), ImageOrientation::kUp);
  }
  std::vector<uint8_t> farDirectory = rotated;
  farDirectory[4 + 6 + 4] = 0xFF;  // the directory offset's low byte
  farDirectory[4 + 6 + 7] = 0x7F;  // and its high byte
  EXPECT_EQ(exifOrientation(farDirectory), ImageOrientation::kUp);
  std::vector<uint8_t> wrongType = rotated;
  wrongType[4 + 6 + 8 + 2 + 12 + 2] = 4;  // the orientation entry's type: LONG
  EXPECT_EQ(exifOrientation(wrongType), ImageOrientation::kUp);
}

}  // namespace
}  // namespace kit
