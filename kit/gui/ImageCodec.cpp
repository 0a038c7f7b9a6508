#include <png.h>
#include <setjmp.h>

#include <cstdio>
#include <cstring>
#include <jpeglib.h>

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

// Reads the decompressed rows into `bitmap`, reduced as `minSide` allows;
// returns false on a libjpeg error. Kept free of objects with destructors
// because of the longjmp.
bool readJpeg(const uint8_t* data, size_t size, int minSide, Bitmap* bitmap, std::vector<uint8_t>* row) {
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

std::optional<Bitmap> decodePng(std::span<const uint8_t> bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  if (!acceptableSize(image.width, image.height)) {
    png_image_free(&image);
    return std::nullopt;
  }
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  Bitmap bitmap(static_cast<int>(image.width), static_cast<int>(image.height));
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * bitmap.width + x) * 4;
      bitmap.setPixel(x, y, premultiplied(p[0], p[1], p[2], p[3]));
    }
  }
  return bitmap;
}

std::optional<Bitmap> decodeJpeg(std::span<const uint8_t> bytes, int minSide) {
  if (bytes.size() < 4) return std::nullopt;
  Bitmap bitmap;
  std::vector<uint8_t> row;
  if (!readJpeg(bytes.data(), bytes.size(), minSide, &bitmap, &row)) return std::nullopt;
  return bitmap;
}

std::vector<uint8_t> encodePng(const Bitmap& bitmap) {
  if (bitmap.width <= 0 || bitmap.height <= 0) return {};
  std::vector<uint8_t> rgba(static_cast<size_t>(bitmap.width) * bitmap.height * 4);
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      const uint32_t p = bitmap.straightPixel(x, y);
      uint8_t* q = rgba.data() + (static_cast<size_t>(y) * bitmap.width + x) * 4;
      q[0] = static_cast<uint8_t>(p >> 16);
      q[1] = static_cast<uint8_t>(p >> 8);
      q[2] = static_cast<uint8_t>(p);
      q[3] = static_cast<uint8_t>(p >> 24);
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(bitmap.width);
  image.height = static_cast<png_uint_32>(bitmap.height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return {};
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) return {};
  out.resize(size);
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
