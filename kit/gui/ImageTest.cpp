#include "kit/gui/Image.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "kit/gui/Painter.h"
#include "kit/testing/PngOfZeros.h"

namespace kit {
namespace {

// A 40 x 20 picture: left half red, right half half-transparent blue.
Image twoHalves(double scale = 1) {
  ImageContext context({40 / scale, 20 / scale}, scale);
  context.painter().fillRect({0, 0, 20 / scale, 20 / scale}, Color::red());
  context.painter().fillRect({20 / scale, 0, 20 / scale, 20 / scale}, Color::blue().withAlpha(0.5f));
  return context.image();
}

TEST(ImageTest, PngRoundTripKeepsPixelsAndAlpha) {
  const Image image = twoHalves();
  const std::vector<uint8_t> png = image.pngData();
  ASSERT_FALSE(png.empty());
  const Image back = Image::decode(png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back.pixelWidth(), 40);
  EXPECT_EQ(back.pixelHeight(), 20);
  EXPECT_EQ(back.bitmap()->straightPixel(5, 5), 0xFFFF0000u);
  const uint32_t blue = back.bitmap()->straightPixel(30, 5);
  EXPECT_NEAR(static_cast<int>(blue >> 24), 128, 1);
  EXPECT_EQ(blue & 0xFFFFFF, 0x0000FFu);
}

TEST(ImageTest, JpegShrinksAsQualityFalls) {
  ImageContext context({64, 64}, 1);
  for (int i = 0; i < 64; i += 4) context.painter().fillRect({double(i), 0, 2, 64}, Color::fromRGB(0x336699 + i * 0x10203));
  const Image image = context.image();
  const std::vector<uint8_t> best = image.jpegData(1.0);
  const std::vector<uint8_t> low = image.jpegData(0.1);
  ASSERT_FALSE(best.empty());
  EXPECT_LT(low.size(), best.size());
  const Image decoded = Image::decode(best);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded.pixelWidth(), 64);
}

TEST(ImageTest, JpegDecodesReducedAsFarAsTheShorterSideAllows) {
  const Image halves = twoHalves().scaledTo({400, 300});
  const std::vector<uint8_t> jpeg = halves.jpegData(0.9);
  struct Case {
    int minSide;
    int width;
    int height;
  };
  const Case kCases[] = {{0, 400, 300}, {300, 400, 300}, {150, 200, 150}, {70, 100, 75}, {10, 50, 38}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.minSide);
    std::optional<Bitmap> bitmap = ImageCodec::decodeJpeg(jpeg, c.minSide);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, c.width);
    EXPECT_EQ(bitmap->height, c.height);
    // Opaque, with the colours where they were.
    const uint32_t red = bitmap->straightPixel(c.width / 8, c.height / 2);
    EXPECT_EQ(red >> 24, 0xFFu);
    EXPECT_GT((red >> 16) & 0xFF, 0xE0u);
    EXPECT_LT(red & 0xFF, 0x20u);
    EXPECT_GT(bitmap->straightPixel(c.width * 7 / 8, c.height / 2) & 0xFF, 0x70u);
  }
}

TEST(ImageTest, DamagedBytesGiveNoImage) {
  const std::vector<uint8_t> png = twoHalves().pngData();
  const std::vector<uint8_t> cut(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
  EXPECT_FALSE(Image::decode(cut));
  const std::vector<uint8_t> jpegHeaderOnly = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10};
  EXPECT_FALSE(Image::decode(jpegHeaderOnly));
  EXPECT_FALSE(Image::decode(std::vector<uint8_t>{'G', 'I', 'F', '8'}));
  EXPECT_FALSE(Image::fromFile("/nonexistent/picture.png"));
}

// A few bytes of header can claim a picture of any size; one far larger than
// a camera takes is refused instead of filling gigabytes with grey.
TEST(ImageTest, AClaimedHugeSizeIsRefused) {
  std::vector<uint8_t> jpeg = twoHalves().jpegData(0.8);
  size_t frame = 0;
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      frame = i;
      break;
    }
  }
  ASSERT_NE(frame, 0u);
  const auto claim = [&](uint16_t width, uint16_t height) {
    jpeg[frame + 5] = static_cast<uint8_t>(height >> 8);
    jpeg[frame + 6] = static_cast<uint8_t>(height);
    jpeg[frame + 7] = static_cast<uint8_t>(width >> 8);
    jpeg[frame + 8] = static_cast<uint8_t>(width);
    return Image::decode(jpeg);
  };
  EXPECT_FALSE(claim(8000, 8000));   // 64 million pixels
  EXPECT_FALSE(claim(30000, 10));    // one side too long
  EXPECT_TRUE(claim(40, 20));        // the true size still decodes
}

// A tile's header promises 256 x 256 pixels; data that inflate far past that
// (a few hundred kilobytes that inflate to gigabytes keep a thread busy for
// seconds) are refused once inflating passes the promise, while pictures
// that hold what they promise, interlaced or not, decode.
TEST(ImageTest, PngDataInflatingPastWhatTheHeaderPromisesAreRefused) {
  // 1 filter byte and 256 RGBA pixels a row; 33 x 17 interlaced in its seven passes.
  constexpr size_t kTileData = 256 * (1 + 256 * 4);
  constexpr size_t kInterlacedData = 3 * (1 + 5 * 4) + 3 * (1 + 4 * 4) + 2 * (1 + 9 * 4) + 5 * (1 + 8 * 4) +
                                     4 * (1 + 17 * 4) + 9 * (1 + 16 * 4) + 8 * (1 + 33 * 4);
  struct Case {
    const char* name;
    uint32_t width, height;
    bool interlaced;
    size_t rawBytes;
    bool decodes;
  };
  const Case kCases[] = {
      {"tile as promised", 256, 256, false, kTileData, true},
      {"interlaced as promised", 33, 17, true, kInterlacedData, true},
      {"tile bomb", 256, 256, false, kTileData + (64u << 20), false},
      {"interlaced bomb", 33, 17, true, kInterlacedData + (16u << 20), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> png = testing::pngOfZeros(c.width, c.height, c.interlaced, c.rawBytes);
    EXPECT_EQ(ImageCodec::pixelSize(png), (std::optional<std::pair<int, int>>(std::pair(int(c.width), int(c.height)))));
    const std::optional<Bitmap> bitmap = ImageCodec::decodePng(png);
    ASSERT_EQ(bitmap.has_value(), c.decodes);
    if (c.decodes) {
      EXPECT_EQ(bitmap->width, static_cast<int>(c.width));
      EXPECT_EQ(bitmap->straightPixel(c.width - 1, c.height - 1), 0u);
    }
  }
}

// The size is read from the header alone, so a caller can refuse a picture
// before any pixel memory is taken.
TEST(ImageTest, PixelSizeComesFromTheHeaderAlone) {
  const std::vector<uint8_t> png = twoHalves().pngData();
  std::vector<uint8_t> jpeg = twoHalves().jpegData(0.8);
  using Size2 = std::optional<std::pair<int, int>>;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    Size2 size;
  };
  const Case kCases[] = {
      {"PNG", png, std::pair(40, 20)},
      {"JPEG", jpeg, std::pair(40, 20)},
      {"not a picture", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, std::nullopt},
      {"a PNG signature alone", std::vector<uint8_t>(png.begin(), png.begin() + 8), std::nullopt},
      {"a JPEG start alone", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ImageCodec::pixelSize(c.bytes), c.size);
  }
  // A JPEG that claims 7000 x 7000 pixels says so without being decoded.
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] != 0xFF || (jpeg[i + 1] != 0xC0 && jpeg[i + 1] != 0xC2)) continue;
    for (size_t at : {i + 5, i + 7}) {
      jpeg[at] = 7000 >> 8;
      jpeg[at + 1] = 7000 & 0xFF;
    }
    break;
  }
  EXPECT_EQ(ImageCodec::pixelSize(jpeg), Size2(std::pair(7000, 7000)));
}

TEST(ImageTest, SizeIsInPointsWithOrientationApplied) {
  const Image image = twoHalves(2);
  EXPECT_EQ(image.size(), (Size{20, 10}));
  EXPECT_EQ(image.withOrientation(ImageOrientation::kRight).size(), (Size{10, 20}));
  const Image upright = image.withOrientation(ImageOrientation::kDown).upright();
  // Turned half way round, the red half is on the right.
  EXPECT_EQ(upright.bitmap()->straightPixel(35, 10), 0xFFFF0000u);
}

TEST(ImageTest, CropScaleAndTint) {
  const Image image = twoHalves();
  const Image right = image.cropped({20, 0, 20, 20});
  EXPECT_EQ(right.pixelWidth(), 20);
  EXPECT_EQ(right.bitmap()->straightPixel(0, 0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_FALSE(image.cropped({100, 100, 5, 5}));

  const Image small = image.scaledTo({10, 5});
  EXPECT_EQ(small.pixelWidth(), 10);
  EXPECT_EQ(small.pixelHeight(), 5);
  EXPECT_EQ(small.bitmap()->straightPixel(1, 2), 0xFFFF0000u);

  // Source-atop: the colour covers where the picture is, keeping its alpha.
  const Image tinted = image.tinted(Color::green());
  EXPECT_EQ(tinted.bitmap()->straightPixel(5, 5), 0xFF00FF00u);
  EXPECT_NEAR(static_cast<int>(tinted.bitmap()->straightPixel(30, 5) >> 24), 128, 1);
}

TEST(ImageTest, BlurSpreadsAnEdge) {
  const Image blurred = twoHalves().blurred(2);
  const uint32_t edge = blurred.bitmap()->straightPixel(19, 10);
  const uint32_t far = blurred.bitmap()->straightPixel(2, 10);
  EXPECT_EQ(far, 0xFFFF0000u);
  EXPECT_LT(edge >> 24, 255u);  // mixed with the translucent half
}

TEST(ImageTest, ResizableImageKeepsItsCaps) {
  ImageContext context({10, 10}, 1);
  context.painter().fillRect({0, 0, 10, 10}, Color::white());
  context.painter().fillRect({0, 0, 3, 10}, Color::black());
  const Image capped = context.image().resizable({0, 3, 0, 3});
  ImageContext canvas({40, 10}, 1);
  canvas.painter().drawImage(capped, {0, 0, 40, 10});
  const Image drawn = canvas.image();
  EXPECT_EQ(drawn.bitmap()->straightPixel(1, 5), 0xFF000000u);
  EXPECT_EQ(drawn.bitmap()->straightPixel(5, 5), 0xFFFFFFFFu);  // a stretched plain image would be black here
}

}  // namespace
}  // namespace kit
