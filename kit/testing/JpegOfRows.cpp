#include "kit/testing/JpegOfRows.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace kit::testing {

namespace {

std::vector<uint8_t> encode(int width, int height, int components, const std::vector<uint8_t>& row, bool progressive,
                            int quality, bool arithmetic, int restartRows = 0) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  info.arith_code = arithmetic ? TRUE : FALSE;
  info.restart_in_rows = restartRows;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {const_cast<uint8_t*>(row.data())};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> jpeg(buffer, buffer + size);
  std::free(buffer);
  return jpeg;
}

}  // namespace

std::vector<uint8_t> jpegOfRows(int width, int height, int components, const std::vector<uint8_t>& row,
                                bool progressive, int quality) {
  return encode(width, height, components, row, progressive, quality, false);
}

std::vector<uint8_t> arithmeticJpegOfRows(int width, int height, int components, const std::vector<uint8_t>& row,
                                          bool progressive, int restartRows) {
  return encode(width, height, components, row, progressive, 95, true, restartRows);
}

std::vector<uint8_t> withoutDcScans(const std::vector<uint8_t>& jpeg) {
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xD9) {
    const size_t end = at + 2 + (size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
    if (jpeg[at + 1] != 0xDA) {
      out.insert(out.end(), jpeg.begin() + static_cast<long>(at), jpeg.begin() + static_cast<long>(end));
      at = end;
      continue;
    }
    // A scan's data go on to the next marker (0xFF 0x00 is a stuffed byte, 0xFF 0xD0-D7 a restart).
    size_t next = end;
    while (next + 1 < jpeg.size() &&
           !(jpeg[next] == 0xFF && jpeg[next + 1] != 0 && (jpeg[next + 1] < 0xD0 || jpeg[next + 1] > 0xD7))) {
      ++next;
    }
    const size_t spectralStart = at + 5 + 2 * size_t{jpeg[at + 4]};
    if (jpeg[spectralStart] != 0) {
      out.insert(out.end(), jpeg.begin() + static_cast<long>(at), jpeg.begin() + static_cast<long>(next));
    }
    at = next;
  }
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

std::vector<uint8_t> greyJpeg(int width, int height, uint8_t level) {
  return jpegOfRows(width, height, 1, std::vector<uint8_t>(static_cast<size_t>(width), level), false, 80);
}

void claimJpegSize(std::vector<uint8_t>& jpeg, uint16_t width, uint16_t height) {
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] != 0xFF || (jpeg[i + 1] != 0xC0 && jpeg[i + 1] != 0xC2)) continue;
    jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
    jpeg[i + 6] = static_cast<uint8_t>(height);
    jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
    jpeg[i + 8] = static_cast<uint8_t>(width);
    return;
  }
}

std::vector<uint8_t> withLastScanRepeated(const std::vector<uint8_t>& jpeg, int repeats) {
  size_t lastScan = 0;
  for (size_t i = 2; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) lastScan = i;
  }
  const auto end = jpeg.end() - 2;  // the end marker
  std::vector<uint8_t> out(jpeg.begin(), end);
  for (int i = 0; i < repeats; ++i) out.insert(out.end(), jpeg.begin() + static_cast<long>(lastScan), end);
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

}  // namespace kit::testing
