#include <png.h>
#include <setjmp.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include <jpeglib.h>

#include "kit/base/WorkerQueue.h"
#include "kit/gui/Image.h"

namespace kit::ImageCodec {

namespace {

uint32_t premultiplied(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  auto mul = [a](uint8_t c) -> uint32_t { return (static_cast<uint32_t>(c) * a + 127) / 255; };
  return static_cast<uint32_t>(a) << 24 | mul(r) << 16 | mul(g) << 8 | mul(b);
}

struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

void onJpegError(j_common_ptr info) {
  JpegError* error = reinterpret_cast<JpegError*>(info->err);
  longjmp(error->jump, 1);
}

void silentJpegMessage(j_common_ptr) {}

// A few header bytes can claim any size: pictures larger than a big camera's
// are refused before any pixel memory is taken.
constexpr uint64_t kMaxSide = 20000;
constexpr uint64_t kMaxPixels = 50'000'000;

bool acceptableSize(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// The largest reduction libjpeg offers (1/8, 1/4, 1/2) that keeps the
// shorter side at least `minSide`; 1 for a full decode.
unsigned scaleDenominator(uint64_t width, uint64_t height, int minSide) {
  if (minSide <= 0) return 1;
  const uint64_t shorter = width < height ? width : height;
  for (unsigned denominator : {8u, 4u, 2u}) {
    if ((shorter + denominator - 1) / denominator >= static_cast<uint64_t>(minSide)) return denominator;
  }
  return 1;
}

uint32_t bigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

// The bytes a PNG's image data inflate to when they hold what its header
// says: each row of each pass with its filter byte. Zero for a header
// libpng refuses anyway.
uint64_t pngDataSize(uint64_t width, uint64_t height, int bitDepth, int colorType, bool interlaced) {
  int channels = 0;
  switch (colorType) {
    case 0: channels = 1; break;  // grey
    case 2: channels = 3; break;  // RGB
    case 3: channels = 1; break;  // palette
    case 4: channels = 2; break;  // grey and alpha
    case 6: channels = 4; break;  // RGBA
    default: return 0;
  }
  if (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8 && bitDepth != 16) return 0;
  const uint64_t bitsPerPixel = static_cast<uint64_t>(channels) * static_cast<uint64_t>(bitDepth);
  auto passBytes = [&](uint64_t columns, uint64_t rows) -> uint64_t {
    if (columns == 0 || rows == 0) return 0;
    return rows * (1 + (columns * bitsPerPixel + 7) / 8);
  };
  if (!interlaced) return passBytes(width, height);
  // Adam7: where each of the seven passes starts and how far it steps.
  constexpr uint64_t kStartX[] = {0, 4, 0, 2, 0, 1, 0};
  constexpr uint64_t kStepX[] = {8, 8, 4, 4, 2, 2, 1};
  constexpr uint64_t kStartY[] = {0, 0, 4, 0, 2, 0, 1};
  constexpr uint64_t kStepY[] = {8, 8, 8, 4, 4, 2, 2};
  uint64_t total = 0;
  for (int pass = 0; pass < 7; ++pass) {
    const uint64_t columns = width > kStartX[pass] ? (width - kStartX[pass] + kStepX[pass] - 1) / kStepX[pass] : 0;
    const uint64_t rows = height > kStartY[pass] ? (height - kStartY[pass] + kStepY[pass] - 1) / kStepY[pass] : 0;
    total += passBytes(columns, rows);
  }
  return total;
}

// Whether a PNG's image data inflate to no more than its header promises
// (and a little slack for an encoder's padding). libpng inflates whatever
// follows the last row to find the end of the stream, so a few megabytes
// that inflate to gigabytes behind a small header would keep a thread busy
// for seconds: such data are refused after inflating just past the promise.
// False too when the app ends meanwhile.
bool pngDataWithinHeader(std::span<const uint8_t> bytes) {
  constexpr uint64_t kSlack = 64 * 1024;
  if (bytes.size() < 8 + 8 + 13) return false;
  size_t pos = 8;
  uint64_t limit = 0;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  std::vector<uint8_t> scratch(64 * 1024);
  bool within = true;
  bool ended = false;
  while (!ended && within && pos + 8 <= bytes.size()) {
    const uint32_t length = bigEndian32(bytes.data() + pos);
    const uint8_t* type = bytes.data() + pos + 4;
    const size_t dataStart = pos + 8;
    if (length > 0x7FFFFFFFu) {
      within = false;
      break;
    }
    const size_t available = std::min<size_t>(length, bytes.size() - dataStart);
    if (std::memcmp(type, "IHDR", 4) == 0 && available >= 13) {
      const uint8_t* h = bytes.data() + dataStart;
      limit = pngDataSize(bigEndian32(h), bigEndian32(h + 4), h[8], h[9], h[12] == 1) + kSlack;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      if (limit == 0) {  // image data before a header: damaged
        within = false;
        break;
      }
      stream.next_in = const_cast<Bytef*>(bytes.data() + dataStart);
      stream.avail_in = static_cast<uInt>(available);
      while (stream.avail_in > 0) {
        if (WorkerQueue::isCancelled()) {
          within = false;
          break;
        }
        stream.next_out = scratch.data();
        stream.avail_out = static_cast<uInt>(scratch.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (stream.total_out > limit) {
          within = false;
          break;
        }
        if (result == Z_STREAM_END) {
          ended = true;
          break;
        }
        // Damaged data are libpng's to report; nothing more is inflated here.
        if (result != Z_OK) {
          ended = true;
          break;
        }
      }
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      break;
    }
    if (available < length) break;  // truncated: libpng says so
    pos = dataStart + length + 4;    // the data and their CRC
  }
  inflateEnd(&stream);
  return within;
}

// Straight-alpha RGBA, the PNG order, of one bitmap row.
void straightRow(const Bitmap& bitmap, int y, uint8_t* out) {
  for (int x = 0; x < bitmap.width; ++x, out += 4) {
    const uint32_t p = bitmap.straightPixel(x, y);
    out[0] = static_cast<uint8_t>(p >> 16);
    out[1] = static_cast<uint8_t>(p >> 8);
    out[2] = static_cast<uint8_t>(p);
    out[3] = static_cast<uint8_t>(p >> 24);
  }
}

void appendPngBytes(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

void onPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void silentPngWarning(png_structp, png_const_charp) {}

// Writes `bitmap` as an sRGB RGBA PNG onto `out`, one row at a time through
// `row` (a row's bytes): one compression pass and no second full-size
// picture. Returns false on a libpng error. Kept free of objects with
// destructors because of the longjmp.
bool writePng(const Bitmap& bitmap, std::vector<uint8_t>* out, std::vector<uint8_t>* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, silentPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, appendPngBytes, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.width), static_cast<png_uint_32>(bitmap.height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  for (int y = 0; y < bitmap.height; ++y) {
    straightRow(bitmap, y, row->data());
    png_write_row(png, row->data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Reads the header's size into `width` and `height`, then, given a `bitmap`,
// the decompressed rows into it, reduced as `minSide` allows; returns false on
// a libjpeg error. Kept free of objects with destructors because of the longjmp.
bool readJpeg(const uint8_t* data, size_t size, int minSide, Bitmap* bitmap, std::vector<uint8_t>* row,
              unsigned* width, unsigned* height) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = onJpegError;
  error.manager.output_message = silentJpegMessage;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  *width = info.image_width;
  *height = info.image_height;
  if (!bitmap) {  // the header alone
    jpeg_destroy_decompress(&info);
    return true;
  }
  if (!acceptableSize(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.scale_num = 1;
  info.scale_denom = scaleDenominator(info.image_width, info.image_height, minSide);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Opaque BGRA is cairo's premultiplied ARGB32 in memory: rows go straight in.
  constexpr bool kDirect = true;
  info.out_color_space = JCS_EXT_BGRA;
#else
  constexpr bool kDirect = false;
  info.out_color_space = JCS_RGB;
#endif
  jpeg_start_decompress(&info);
  if (!acceptableSize(info.output_width, info.output_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  *bitmap = Bitmap(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  if (!kDirect) row->resize(static_cast<size_t>(info.output_width) * 3);
  while (info.output_scanline < info.output_height) {
    // The app is ending: the picture is not wanted any more.
    if (info.output_scanline % 16 == 0 && WorkerQueue::isCancelled()) {
      jpeg_destroy_decompress(&info);
      return false;
    }
    const int y = static_cast<int>(info.output_scanline);
    uint8_t* target = bitmap->pixels.data() + static_cast<size_t>(y) * bitmap->stride;
    JSAMPROW rows[1] = {kDirect ? target : row->data()};
    jpeg_read_scanlines(&info, rows, 1);
    if (kDirect) continue;
    for (int x = 0; x < bitmap->width; ++x) {
      const uint8_t* p = row->data() + x * 3;
      bitmap->setPixel(x, y, premultiplied(p[0], p[1], p[2], 255));
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool writeJpeg(const Bitmap& bitmap, int quality, unsigned char** out, unsigned long* outSize,
               std::vector<uint8_t>* row) {
  jpeg_compress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = onJpegError;
  error.manager.output_message = silentJpegMessage;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, out, outSize);
  info.image_width = static_cast<JDIMENSION>(bitmap.width);
  info.image_height = static_cast<JDIMENSION>(bitmap.height);
#if defined(JCS_EXTENSIONS) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The pixel words lie in memory as blue, green, red, alpha: the library takes
  // the rows as they are and ignores the fourth byte, so nothing is copied.
  info.input_components = 4;
  info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  (void)row;
  while (info.next_scanline < info.image_height) {
    // JPEG has no alpha: premultiplied values are the picture over black.
    JSAMPROW rows[1] = {const_cast<uint8_t*>(bitmap.pixels.data()) +
                        static_cast<size_t>(info.next_scanline) * static_cast<size_t>(bitmap.stride)};
    jpeg_write_scanlines(&info, rows, 1);
  }
#else
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  row->resize(static_cast<size_t>(bitmap.width) * 3);
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < bitmap.width; ++x) {
      // JPEG has no alpha: premultiplied values are the picture over black.
      const uint32_t p = bitmap.pixel(x, y);
      (*row)[x * 3] = static_cast<uint8_t>(p >> 16);
      (*row)[x * 3 + 1] = static_cast<uint8_t>(p >> 8);
      (*row)[x * 3 + 2] = static_cast<uint8_t>(p);
    }
    JSAMPROW rows[1] = {row->data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
#endif
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

std::optional<std::pair<int, int>> pixelSize(std::span<const uint8_t> bytes) {
  if (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G') {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    const png_uint_32 width = image.width;
    const png_uint_32 height = image.height;
    png_image_free(&image);
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return std::nullopt;
    return std::pair<int, int>(static_cast<int>(width), static_cast<int>(height));
  }
  if (bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    unsigned width = 0;
    unsigned height = 0;
    if (!readJpeg(bytes.data(), bytes.size(), 0, nullptr, nullptr, &width, &height) || width == 0 || height == 0) {
      return std::nullopt;
    }
    return std::pair<int, int>(static_cast<int>(width), static_cast<int>(height));
  }
  return std::nullopt;
}

std::optional<Bitmap> decodePng(std::span<const uint8_t> bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  if (!acceptableSize(image.width, image.height) || !pngDataWithinHeader(bytes)) {
    png_image_free(&image);
    return std::nullopt;
  }
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  // An ARGB32 row is as long as an RGBA one, so the pixels are turned over
  // where they lie and the buffer becomes the bitmap's: no second picture.
  Bitmap bitmap;
  bitmap.width = static_cast<int>(image.width);
  bitmap.height = static_cast<int>(image.height);
  bitmap.stride = bitmap.width * 4;
  for (uint8_t* p = rgba.data(); p != rgba.data() + rgba.size(); p += 4) {
    const uint32_t argb = premultiplied(p[0], p[1], p[2], p[3]);
    std::memcpy(p, &argb, 4);
  }
  bitmap.pixels = std::move(rgba);
  return bitmap;
}

std::optional<Bitmap> decodeJpeg(std::span<const uint8_t> bytes, int minSide) {
  if (bytes.size() < 4) return std::nullopt;
  Bitmap bitmap;
  std::vector<uint8_t> row;
  unsigned width = 0;
  unsigned height = 0;
  if (!readJpeg(bytes.data(), bytes.size(), minSide, &bitmap, &row, &width, &height)) return std::nullopt;
  return bitmap;
}

std::vector<uint8_t> encodePng(const Bitmap& bitmap) {
  if (bitmap.width <= 0 || bitmap.height <= 0) return {};
  std::vector<uint8_t> out;
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.width) * 4);
  if (!writePng(bitmap, &out, &row)) return {};
  return out;
}

std::vector<uint8_t> encodeJpeg(const Bitmap& bitmap, int quality) {
  if (bitmap.width <= 0 || bitmap.height <= 0) return {};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> row;
  const bool ok = writeJpeg(bitmap, quality < 1 ? 1 : (quality > 100 ? 100 : quality), &buffer, &size, &row);
  std::vector<uint8_t> out;
  if (ok && buffer) out.assign(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace kit::ImageCodec
