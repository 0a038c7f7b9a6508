#include "kit/gui/Image.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "kit/base/WorkerQueue.h"
#include "kit/gui/Painter.h"
#include "kit/testing/FuzzCorpus.h"
#include "kit/testing/JpegOfRows.h"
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


void appendBytes(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// A PNG written by libpng from `sample(x, y, channel)` (a value of the bit
// depth), with a gAMA chunk when `gamma` is not 0.
std::vector<uint8_t> writePng(int width, int height, int bitDepth, int colorType, bool interlaced,
                              const std::function<unsigned(int, int, int)>& sample, double gamma = 0,
                              const std::vector<png_color>& palette = {}, const std::vector<uint8_t>& alphas = {}) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, appendBytes, nullptr);
  png_set_IHDR(png, info, width, height, bitDepth, colorType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (gamma > 0) png_set_gAMA(png, info, gamma);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
  png_write_info(png, info);
  const int channels = png_get_channels(png, info);
  const int bytes = bitDepth / 8;
  std::vector<std::vector<uint8_t>> rows(height, std::vector<uint8_t>(static_cast<size_t>(width * channels * bytes)));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const unsigned v = sample(x, y, c);
        uint8_t* p = rows[y].data() + (x * channels + c) * bytes;
        if (bytes == 2) {
          p[0] = static_cast<uint8_t>(v >> 8);
          p[1] = static_cast<uint8_t>(v);
        } else {
          p[0] = static_cast<uint8_t>(v);
        }
      }
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Hostile or real picture bytes, and whether they give a picture.
struct DecodeCase {
  const char* name;
  std::vector<uint8_t> bytes;
  bool decodes;
};

// `decode` run on a worker while the app ends.
template <typename Decode>
auto decodedOnAnEndingWorker(Decode decode) {
  std::atomic<bool> started{false};
  std::optional<decltype(decode())> decoded;
  ImageCodec::DecodeStats stats;
  {
    WorkerQueue queue(1);
    queue.postTask([&] {
      started = true;
      while (!WorkerQueue::isCancelled()) std::this_thread::yield();
      decoded = decode();
      stats = ImageCodec::lastDecodeStatsForTesting();
    });
    while (!started) std::this_thread::yield();
  }
  return std::pair(std::move(decoded), stats);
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
  EXPECT_FALSE(claim(2000, 1000));   // more than its data can hold
  // A camera's 60 million pixels, read at a quarter for a picture of at least
  // 1000 pixels a side, are within bounds; read whole they are not.
  const std::vector<uint8_t> camera = testing::greyJpeg(10000, 6000, 0x80);
  const std::optional<Bitmap> quarter = ImageCodec::decodeJpeg(camera, 1000);
  ASSERT_TRUE(quarter);
  EXPECT_EQ(quarter->width, 2500);
  EXPECT_EQ(quarter->height, 1500);
  EXPECT_FALSE(ImageCodec::decodeJpeg(camera, 0));
}

// A tile's header promises 256 x 256 pixels; data that inflate far past that
// (a few hundred kilobytes that inflate to gigabytes keep a thread busy for
// seconds) are refused once inflating passes the promise, while pictures
// that hold what they promise, interlaced or not, decode, as do those with a
// few stray bytes after their last row.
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
      {"a byte past the last row", 256, 256, false, kTileData + 1, true},
      {"4 KiB past the last row", 256, 256, false, kTileData + 4096, true},
      {"64 KiB past the last row", 256, 256, false, kTileData + 65536, false},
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

// Every kind of PNG comes out as the same 8-bit colours wherever its rows lie:
// 16-bit samples without a word on their gamma are sRGB like 8-bit ones (a
// value c * 257 is c), and interlaced rows go to their own places.
TEST(ImageTest, PngsOfEveryDepthAndInterlaceGiveTheirColoursInPlace) {
  // Straight RGBA of pixel (x, y), distinct along both axes.
  const auto expected = [](int x, int y) -> uint32_t {
    return 0xFF000000u | static_cast<uint32_t>(20 * x + 10) << 16 | static_cast<uint32_t>(30 * y + 5) << 8 | 0x80u;
  };
  const auto channel = [&](int x, int y, int c) -> unsigned {
    const uint32_t p = expected(x, y);
    return c == 3 ? 255 : (p >> (16 - 8 * c)) & 0xFF;
  };
  struct Case {
    const char* name;
    int bitDepth;
    int colorType;
    bool interlaced;
  };
  const Case kCases[] = {
      {"16-bit RGB", 16, PNG_COLOR_TYPE_RGB, false},
      {"16-bit RGBA interlaced", 16, PNG_COLOR_TYPE_RGB_ALPHA, true},
      {"8-bit RGB interlaced", 8, PNG_COLOR_TYPE_RGB, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> png = writePng(9, 7, c.bitDepth, c.colorType, c.interlaced, [&](int x, int y, int ch) {
      return channel(x, y, ch) * (c.bitDepth == 16 ? 257 : 1);
    });
    const std::optional<Bitmap> bitmap = ImageCodec::decodePng(png);
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->width, 9);
    ASSERT_EQ(bitmap->height, 7);
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 9; ++x) ASSERT_EQ(bitmap->straightPixel(x, y), expected(x, y)) << x << "," << y;
    }
  }

  // 16-bit grey with alpha, interlaced: grey is the same in all three colours.
  const std::vector<uint8_t> grey = writePng(5, 5, 16, PNG_COLOR_TYPE_GRAY_ALPHA, true, [](int x, int y, int ch) {
    return (ch == 0 ? 40u * x + 10 * y : 255u - 20 * y) * 257;
  });
  std::optional<Bitmap> bitmap = ImageCodec::decodePng(grey);
  ASSERT_TRUE(bitmap);
  const uint32_t greyPixel = bitmap->straightPixel(3, 4);
  EXPECT_EQ(greyPixel >> 24, 255u - 80);
  EXPECT_NEAR(static_cast<int>(greyPixel & 0xFF), 160, 1);  // through premultiplied alpha
  EXPECT_EQ((greyPixel >> 16) & 0xFF, greyPixel & 0xFF);
  EXPECT_EQ((greyPixel >> 8) & 0xFF, greyPixel & 0xFF);
  // A palette with transparent entries, interlaced.
  const std::vector<uint8_t> indexed =
      writePng(6, 3, 8, PNG_COLOR_TYPE_PALETTE, true, [](int x, int, int) { return static_cast<unsigned>(x % 2); },
               0, {{255, 0, 0}, {0, 0, 255}}, {255, 0});
  bitmap = ImageCodec::decodePng(indexed);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->straightPixel(4, 2), 0xFFFF0000u);
  EXPECT_EQ(bitmap->straightPixel(5, 2) >> 24, 0u);
  // A file made for a linear display still has its gamma corrected for the screen.
  const std::vector<uint8_t> linear =
      writePng(2, 2, 8, PNG_COLOR_TYPE_GRAY, false, [](int, int, int) { return 128u; }, 1.0);
  bitmap = ImageCodec::decodePng(linear);
  ASSERT_TRUE(bitmap);
  EXPECT_GT(bitmap->straightPixel(1, 1) & 0xFF, 180u);
}

// The app's end stops a picture being read on a worker: it gives no picture.
TEST(ImageTest, APngReadOnAnEndingWorkerGivesNoPicture) {
  const std::vector<uint8_t> png = twoHalves().pngData();
  const auto [decoded, stats] = decodedOnAnEndingWorker([&] { return ImageCodec::decodePng(png); });
  ASSERT_TRUE(decoded.has_value());
  EXPECT_FALSE(*decoded);
  EXPECT_TRUE(ImageCodec::decodePng(png));
}

// Text chunks are never shown, and each may inflate to megabytes: a tiny
// picture behind many of them decodes in little memory, and its size is
// read without them.
TEST(ImageTest, TextChunksCostNothing) {
  const std::vector<uint8_t> png = testing::pngWithTextChunks(40, 7'600'000);
  ASSERT_LT(png.size(), size_t{400'000});
  const std::optional<Bitmap> bitmap = ImageCodec::decodePng(png);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->width, 4);
  EXPECT_EQ(bitmap->height, 4);
  EXPECT_EQ(bitmap->straightPixel(3, 3), 0u);
  EXPECT_LT(ImageCodec::lastDecodeStatsForTesting().workingPeak, size_t{1} << 20);
  EXPECT_EQ(ImageCodec::pixelSize(png), (std::optional<std::pair<int, int>>(std::pair(4, 4))));
}

// A header can claim a large picture over a few bytes of data, and a file
// can end early: either is refused before its pixels are taken, rather than
// read grey to its end.
TEST(ImageTest, AJpegWhoseDataCannotHoldItsPictureIsRefusedBeforeItsPixels) {
  const std::vector<uint8_t> red = {0, 255, 255, 0};
  std::vector<uint8_t> inkRow;
  for (int x = 0; x < 32; ++x) inkRow.insert(inkRow.end(), red.begin(), red.end());
  std::vector<uint8_t> cmyk = testing::jpegOfRows(32, 16, 4, inkRow);
  ASSERT_LT(cmyk.size(), size_t{1000});
  ASSERT_TRUE(ImageCodec::decodeJpeg(cmyk));
  testing::claimJpegSize(cmyk, 16393, 2560);  // 42 million pixels of inks
  const std::vector<uint8_t> photo = twoHalves().scaledTo({400, 300}).jpegData(0.9);
  const std::vector<uint8_t> cut(photo.begin(), photo.begin() + static_cast<long>(photo.size() * 3 / 4));
  struct Case {
    const char* name;
    const std::vector<uint8_t>& bytes;
  };
  const Case kCases[] = {{"42 MP of inks in a few hundred bytes", cmyk}, {"cut short", cut}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ImageCodec::decodeJpeg(c.bytes));
    if (&c.bytes == &cmyk) {
      EXPECT_EQ(ImageCodec::lastDecodeStatsForTesting().pixelBytes, 0u);
    }
    const auto [decoded, stats] = decodedOnAnEndingWorker([&] { return ImageCodec::decodeJpeg(c.bytes); });
    ASSERT_TRUE(decoded.has_value());
    EXPECT_FALSE(*decoded);
    EXPECT_EQ(stats.pixelBytes, 0u);
  }
}

// libjpeg reads every scan before the first row, and a scan of a few bytes
// goes over every block: scans past a bound are refused, and the app's end
// stops the reading between them.
TEST(ImageTest, AJpegWithScansPastTheBoundIsRefused) {
  std::vector<uint8_t> row(256);
  for (int x = 0; x < 256; ++x) row[x] = static_cast<uint8_t>(x);
  const std::vector<uint8_t> progressive = testing::jpegOfRows(256, 256, 1, row, /*progressive=*/true);
  const std::optional<Bitmap> written = ImageCodec::decodeJpeg(progressive);
  ASSERT_TRUE(written);
  const int scansWritten = ImageCodec::lastDecodeStatsForTesting().scans;
  EXPECT_GT(scansWritten, 1);
  // Some writers add a scan or two again: still a picture.
  EXPECT_TRUE(ImageCodec::decodeJpeg(testing::withLastScanRepeated(progressive, 2)));

  const std::vector<uint8_t> repeated = testing::withLastScanRepeated(progressive, 3000);
  EXPECT_FALSE(ImageCodec::decodeJpeg(repeated));
  const ImageCodec::DecodeStats stats = ImageCodec::lastDecodeStatsForTesting();
  EXPECT_LE(stats.scans, 65);
  EXPECT_EQ(stats.pixelBytes, 0u);

  const auto [decoded, ending] = decodedOnAnEndingWorker([&] { return ImageCodec::decodeJpeg(progressive); });
  ASSERT_TRUE(decoded.has_value());
  EXPECT_FALSE(*decoded);
  EXPECT_LE(ending.scans, 1);
}

// Arithmetic coding packs a flat picture of millions of pixels into a few
// bytes, and an AC scan that comes first carries every block in a few bits:
// such a file of a few hundred bytes is refused before any pixel memory is
// taken, while real pictures in every coding, the flattest Huffman-coded
// ones and a smooth arithmetic-coded one included, still decode.
TEST(ImageTest, AFewHundredBytesOfJpegNeverTakeALargePictureWhateverTheirCoding) {
  constexpr int kWidth = 2000;
  constexpr int kHeight = 1500;
  std::vector<uint8_t> flatColour;
  for (int x = 0; x < kWidth; ++x) flatColour.insert(flatColour.end(), {120, 160, 200});
  const std::vector<uint8_t> flatGrey(kWidth, 0x80);
  std::vector<uint8_t> gradient;
  for (int x = 0; x < 2000; ++x) {
    const auto level = static_cast<uint8_t>(x * 255 / 2000);
    gradient.insert(gradient.end(), {level, static_cast<uint8_t>(255 - level), 90});
  }
  std::vector<uint8_t> icon;
  for (int x = 0; x < 64; ++x) icon.insert(icon.end(), {200, 30, 30});
  const DecodeCase kCases[] = {
      {"flat colour, arithmetic", testing::arithmeticJpegOfRows(kWidth, kHeight, 3, flatColour), false},
      {"flat grey, arithmetic progressive", testing::arithmeticJpegOfRows(kWidth, kHeight, 1, flatGrey, true), false},
      {"flat colour, AC scans only", testing::withoutDcScans(testing::jpegOfRows(kWidth, kHeight, 3, flatColour, true)),
       false},
      {"flat grey, AC scans only", testing::withoutDcScans(testing::jpegOfRows(kWidth, kHeight, 1, flatGrey, true)),
       false},
      {"flat grey, baseline", testing::jpegOfRows(kWidth, kHeight, 1, flatGrey), true},
      {"flat colour, progressive", testing::jpegOfRows(kWidth, kHeight, 3, flatColour, true), true},
      {"gradient, arithmetic", testing::arithmeticJpegOfRows(2000, 1500, 3, gradient), true},
      {"gradient, arithmetic progressive", testing::arithmeticJpegOfRows(2000, 1500, 3, gradient, true), true},
      {"gradient, arithmetic, a restart every row",
       testing::arithmeticJpegOfRows(2000, 1500, 3, gradient, false, /*restartRows=*/1), true},
      {"flat icon, arithmetic", testing::arithmeticJpegOfRows(64, 64, 3, icon), true},
  };
  for (const DecodeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(c.bytes.size());
    const std::optional<Bitmap> decoded = ImageCodec::decodeJpeg(c.bytes);
    EXPECT_EQ(decoded.has_value(), c.decodes);
    if (!c.decodes) {
      EXPECT_LT(c.bytes.size(), size_t{1000});
      EXPECT_EQ(ImageCodec::lastDecodeStatsForTesting().pixelBytes, 0u);
    }
  }
}

// What a JPEG may claim is bounded by the coded bytes of its scans up to its
// end marker: the corpus's hostile files given 49 KB more, after their end
// or in a segment of their own, are refused before their pixels all the
// same, read whole or reduced; a real picture given the same still decodes.
TEST(ImageTest, BytesOutsideAJpegsScansBuyItNoPixels) {
  constexpr size_t kPadding = 49 * 1024;
  const auto zerosAfterTheEnd = [&](std::vector<uint8_t> jpeg) {
    jpeg.resize(jpeg.size() + kPadding, 0);
    return jpeg;
  };
  // A comment segment just before the end marker.
  const auto commentBeforeTheEnd = [&](std::vector<uint8_t> jpeg) {
    std::vector<uint8_t> comment = {0xFF, 0xFE, static_cast<uint8_t>((kPadding + 2) >> 8),
                                    static_cast<uint8_t>(kPadding + 2)};
    comment.resize(comment.size() + kPadding, 0);
    jpeg.insert(jpeg.end() - 2, comment.begin(), comment.end());
    return jpeg;
  };
  struct Case {
    const char* file;
    bool decodes;
  };
  const Case kCases[] = {
      {"arithmetic-flat-claim.jpg", false},
      {"arithmetic-progressive-flat-claim.jpg", false},
      {"ac-scans-only-claim.jpg", false},
      {"halves.jpg", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> file = testing::fuzzCorpusFile("image_decode", c.file);
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(file.end()[-2], 0xFF);
    ASSERT_EQ(file.end()[-1], 0xD9);
    for (const auto& [how, bytes] : {std::pair("zeros after the end", zerosAfterTheEnd(file)),
                                     std::pair("a comment before the end", commentBeforeTheEnd(file))}) {
      SCOPED_TRACE(how);
      for (const int minSide : {0, 120}) {
        SCOPED_TRACE(minSide);
        EXPECT_EQ(ImageCodec::decodeJpeg(bytes, minSide).has_value(), c.decodes);
        if (!c.decodes) {
          EXPECT_EQ(ImageCodec::lastDecodeStatsForTesting().pixelBytes, 0u);
        }
      }
    }
  }
}

// `png` (one deflate stream in its image data chunks) with `tail` after its
// stream, in a chunk of its own before the end chunk or at the end of the
// last image data chunk, after the stream's last `cut` bytes are taken away.
std::vector<uint8_t> withBytesAfterTheStream(const std::vector<uint8_t>& png, const std::vector<uint8_t>& tail,
                                             bool ownChunk, size_t cut = 0) {
  const auto word = [&](size_t at) {
    return uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | png[at + 3];
  };
  size_t lastImageData = 0;
  for (size_t at = 8; at + 12 <= png.size(); at += 12 + word(at)) {
    if (std::memcmp(png.data() + at + 4, "IDAT", 4) == 0) lastImageData = at;
  }
  EXPECT_NE(lastImageData, 0u);
  const size_t chunkEnd = lastImageData + 12 + word(lastImageData);
  std::vector<uint8_t> data(png.begin() + static_cast<std::ptrdiff_t>(lastImageData + 8),
                            png.begin() + static_cast<std::ptrdiff_t>(chunkEnd - 4 - cut));
  if (!ownChunk) data.insert(data.end(), tail.begin(), tail.end());
  std::vector<uint8_t> out(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(lastImageData));
  const auto putChunk = [&out](const std::vector<uint8_t>& bytes) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(bytes.size() >> shift));
    const size_t start = out.size();
    out.insert(out.end(), {'I', 'D', 'A', 'T'});
    out.insert(out.end(), bytes.begin(), bytes.end());
    const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(crc >> shift));
  };
  putChunk(data);
  if (ownChunk) putChunk(tail);
  out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(chunkEnd), png.end());
  return out;
}

// Deflate packs at most 1,032 bytes into one: a header claiming more rows
// than its deflate stream can hold is refused before its pixels are taken,
// zeros after the stream buying it nothing, while data packed as far as
// deflate goes still give their picture.
TEST(ImageTest, APngClaimingMoreThanItsDataCanHoldIsRefusedBeforeItsPixels) {
  const std::vector<uint8_t> over64 = testing::pngOfZeros(7071, 7071, false, 64);
  const DecodeCase kCases[] = {
      {"7071 x 7071 over 64 bytes", over64, false},
      {"interlaced 7071 x 7071 over 64 bytes", testing::pngOfZeros(7071, 7071, true, 64), false},
      {"7071 x 7071 over 64 bytes and 194 KB of zeros after them",
       withBytesAfterTheStream(over64, std::vector<uint8_t>(194 * 1024), /*ownChunk=*/true), false},
      {"2000 x 2000 zeros at deflate's best", testing::pngOfZeros(2000, 2000, false, 2000 * (1 + 2000 * 4)), true},
  };
  for (const DecodeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ImageCodec::decodePng(c.bytes).has_value(), c.decodes);
    if (!c.decodes) {
      EXPECT_LT(c.bytes.size(), size_t{200'000});
      EXPECT_EQ(ImageCodec::lastDecodeStatsForTesting().pixelBytes, 0u);
    }
  }
}

// A PNG of 1 bit a pixel made by libpng, `width` x `height` pixels: all
// black, or noise.
std::vector<uint8_t> oneBitPng(uint32_t width, uint32_t height, bool noise = false) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, appendBytes, nullptr);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row((width + 7) / 8);
  uint32_t state = 1;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint8_t& byte : row) {
      state = state * 1664525u + 1013904223u;
      byte = noise ? static_cast<uint8_t>(state >> 24) : 0;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// At 1 bit a pixel, deflate packs up to 8,256 pixels into a byte, and each
// is expanded and gone through whether the picture is read whole or
// reduced: past a million pixels, a PNG may claim no more pixels than its
// deflate stream could inflate to bytes. A few kilobytes claiming tens of
// millions are refused before their pixels, for a small view as for a whole
// read, bytes that are no part of the stream buying them nothing: image data
// after the end chunk, zeros after the stream's end (in its last image data
// chunk or one of their own), a second stream, or bytes where the stream's
// check should be. A blank million-pixel page, and pictures whose streams
// hold their pixels, with or without zeros after them, still decode.
TEST(ImageTest, AFewKilobytesOfPngNeverClaimMorePixelsThanTheyCouldInflateTo) {
  // An image data chunk of `length` zeros after the end chunk.
  const auto imageDataAfterTheEnd = [](std::vector<uint8_t> png, uint32_t length) {
    const uint8_t header[] = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                              static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 'I', 'D', 'A', 'T'};
    png.insert(png.end(), std::begin(header), std::end(header));
    png.resize(png.size() + length + 4, 0);  // the data and a CRC
    return png;
  };
  constexpr size_t kPadding = 50 * 1024;
  const std::vector<uint8_t> zeros(kPadding, 0);
  std::vector<uint8_t> noise(kPadding);
  uint32_t state = 7;
  for (uint8_t& byte : noise) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  std::vector<uint8_t> secondStream(compressBound(kPadding));
  uLongf streamSize = secondStream.size();
  ASSERT_EQ(compress2(secondStream.data(), &streamSize, noise.data(), kPadding, 9), Z_OK);
  secondStream.resize(streamSize);
  const std::vector<uint8_t> page7071 = oneBitPng(7071, 7071);
  const std::vector<uint8_t> noise2000 = oneBitPng(2000, 2000, /*noise=*/true);
  const DecodeCase kCases[] = {
      {"7071 x 7071 in a few KB", page7071, false},
      {"7071 x 7071 with 49 KB after its end", imageDataAfterTheEnd(page7071, 49 * 1024), false},
      {"7071 x 7071 with 50 KB of zeros in a chunk after its stream",
       withBytesAfterTheStream(page7071, zeros, /*ownChunk=*/true), false},
      {"7071 x 7071 with 50 KB of zeros after its stream in its chunk",
       withBytesAfterTheStream(page7071, zeros, /*ownChunk=*/false), false},
      {"7071 x 7071 with a second stream of 50 KB", withBytesAfterTheStream(page7071, secondStream, true), false},
      {"7071 x 7071 with 50 KB of zeros for its check", withBytesAfterTheStream(page7071, zeros, false, 4), false},
      {"7071 x 7071 with 50 KB of noise for its check", withBytesAfterTheStream(page7071, noise, false, 4), false},
      {"16000 x 16000 in a few KB", oneBitPng(16000, 16000), false},
      {"16000 x 16000 with 300 KB of zeros after its stream",
       withBytesAfterTheStream(oneBitPng(16000, 16000), std::vector<uint8_t>(300 * 1024), true), false},
      {"a blank million-pixel page", oneBitPng(1024, 1024), true},
      {"2000 x 2000 of noise", noise2000, true},
      {"2000 x 2000 of noise with 50 KB of zeros after its stream", withBytesAfterTheStream(noise2000, zeros, true),
       true},
  };
  for (const DecodeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(c.bytes.size());
    for (const int minSide : {0, 120}) {
      SCOPED_TRACE(minSide);
      const std::optional<Bitmap> bitmap = ImageCodec::decodePng(c.bytes, minSide);
      EXPECT_EQ(bitmap.has_value(), c.decodes);
      if (!c.decodes) {
        EXPECT_LT(c.bytes.size(), size_t{400'000});
        EXPECT_EQ(ImageCodec::lastDecodeStatsForTesting().pixelBytes, 0u);
      }
    }
  }
}

// A PNG read reduced keeps its shorter side at least the size asked for: each
// pixel is the mean of its square of the whole picture (edges included), or,
// interlaced, that square's first pixel. One wider than a whole picture may
// be comes within bounds that way.
TEST(ImageTest, APngReadReducedIsTheWholePictureInSquares) {
  const auto sample = [](int x, int y, int c) -> unsigned {
    if (c == 3) return static_cast<unsigned>(40 + (x * 37 + y * 11) % 216);
    return static_cast<unsigned>((x * 50 + y * 30 + c * 70) % 256);
  };
  for (const bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "plain");
    const std::vector<uint8_t> png = writePng(9, 5, 8, PNG_COLOR_TYPE_RGB_ALPHA, interlaced, sample);
    const std::optional<Bitmap> whole = ImageCodec::decodePng(png);
    const std::optional<Bitmap> reduced = ImageCodec::decodePng(png, 3);
    ASSERT_TRUE(whole && reduced);
    ASSERT_EQ(reduced->width, 5);
    ASSERT_EQ(reduced->height, 3);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) {
        const uint32_t got = reduced->pixel(x, y);
        for (int shift : {0, 8, 16, 24}) {
          unsigned sum = 0;
          unsigned n = 0;
          for (int sy = 2 * y; sy < std::min(2 * y + (interlaced ? 1 : 2), 5); ++sy) {
            for (int sx = 2 * x; sx < std::min(2 * x + (interlaced ? 1 : 2), 9); ++sx, ++n) {
              sum += whole->pixel(sx, sy) >> shift & 0xFF;
            }
          }
          EXPECT_NEAR(got >> shift & 0xFF, (sum + n / 2) / n, 1) << x << "," << y << " shift " << shift;
        }
      }
    }
  }
  const std::vector<uint8_t> wide = testing::pngOfZeros(20001, 64, false, 64 * (1 + 20001 * 4));
  EXPECT_FALSE(ImageCodec::decodePng(wide));
  const std::optional<Bitmap> reduced = ImageCodec::decodePng(wide, 32);
  ASSERT_TRUE(reduced);
  EXPECT_EQ(reduced->width, 10001);
  EXPECT_EQ(reduced->height, 32);
}

// A JPEG in inks (CMYK, inverted as Photoshop stores them, which libjpeg
// marks with an Adobe marker) shows its colours.
TEST(ImageTest, ACmykJpegShowsItsColours) {
  constexpr int kWidth = 32;
  constexpr int kHeight = 16;
  // Left red (magenta and yellow ink), right black (black ink), stored inverted.
  std::vector<uint8_t> row(kWidth * 4);
  for (int x = 0; x < kWidth; ++x) {
    const uint8_t ink[4] = {0, x < kWidth / 2 ? uint8_t{255} : uint8_t{0}, x < kWidth / 2 ? uint8_t{255} : uint8_t{0},
                            x < kWidth / 2 ? uint8_t{0} : uint8_t{255}};
    for (int c = 0; c < 4; ++c) row[x * 4 + c] = static_cast<uint8_t>(255 - ink[c]);
  }
  const std::vector<uint8_t> jpeg = testing::jpegOfRows(kWidth, kHeight, 4, row);

  const Image image = Image::decode(jpeg);
  ASSERT_TRUE(image);
  const uint32_t red = image.bitmap()->straightPixel(4, 8);
  EXPECT_GT((red >> 16) & 0xFF, 0xF0u) << std::hex << red;
  EXPECT_LT((red >> 8) & 0xFF, 0x10u) << std::hex << red;
  EXPECT_LT(red & 0xFF, 0x10u) << std::hex << red;
  EXPECT_LT(image.bitmap()->straightPixel(28, 8) & 0xFFFFFF, 0x101010u);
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
