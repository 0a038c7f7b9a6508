#include <png.h>
#include <setjmp.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
// jpeglib.h needs size_t and FILE declared first; jerror.h names its messages.
#include <jpeglib.h>
#include <jerror.h>

#include "kit/base/WorkerQueue.h"
#include "kit/gui/Image.h"

namespace kit::ImageCodec {

namespace {

thread_local DecodeStats lastStats;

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

// A file that ends before its picture does would be read to the end of the
// picture all the same, grey from there on, at the full cost of its size:
// it is refused at the end of its data instead. Other warnings are let pass.
void onJpegMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) info->err->error_exit(info);
}

// Every scan of a JPEG is read before its first row, and a scan of a few
// bytes may cover every block of the picture: what a file may make the
// decoder go through is bounded by its blocks, this many passes over all of
// them (files as written have about ten).
constexpr uint64_t kMaxJpegPasses = 64;

// The scans of one JPEG read, counted as libjpeg's progress monitor sees them.
struct JpegProgress {
  jpeg_progress_mgr manager;  // First: libjpeg hands this back.
  uint64_t pictureBlocks = 0;
  uint64_t blocksScanned = 0;
  int lastScan = 0;
  int scans = 0;
};

uint64_t blocksOf(const jpeg_component_info& component) {
  return uint64_t{component.width_in_blocks} * component.height_in_blocks;
}

// Called between the rows (and markers) libjpeg reads: the app's end and the
// scan bound stop the reading there.
void onJpegProgress(j_common_ptr common) {
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  auto* progress = reinterpret_cast<JpegProgress*>(info->progress);
  if (WorkerQueue::isCancelled()) common->err->error_exit(common);
  if (info->input_scan_number == progress->lastScan) return;
  progress->lastScan = info->input_scan_number;
  ++progress->scans;
  for (int i = 0; i < info->comps_in_scan; ++i) progress->blocksScanned += blocksOf(*info->cur_comp_info[i]);
  if (progress->blocksScanned > kMaxJpegPasses * progress->pictureBlocks) common->err->error_exit(common);
}

// Whether the data after the header can hold the first scan: every block of
// a Huffman-coded scan takes at least one bit for its DC value, and in a
// sequential file one more for its AC values. A header can claim millions of
// blocks over a few bytes of data; such a file is refused before anything
// is allocated for it. Arithmetic-coded and AC scans have no such floor (a
// run of blocks takes a few bits): dataCanHoldClaimedPixels bounds those.
bool dataCanHoldFirstScan(const jpeg_decompress_struct& info) {
  if (info.arith_code || (info.progressive_mode && info.Ss != 0)) return true;
  uint64_t blocks = 0;
  for (int i = 0; i < info.comps_in_scan; ++i) blocks += blocksOf(*info.cur_comp_info[i]);
  const uint64_t bitsPerBlock = info.progressive_mode ? 1 : 2;
  return uint64_t{info.src->bytes_in_buffer} * 8 >= blocks * bitsPerBlock;
}

// A few header bytes can claim any size: pictures larger than a big camera's
// are refused before any pixel memory is taken. These bound the picture as
// decoded; a larger one read reduced comes within them.
constexpr uint64_t kMaxSide = 20000;
constexpr uint64_t kMaxPixels = 50'000'000;
// A picture read reduced still has all its data decoded: its full size is
// bounded too, well past the widest panoramas phones stitch.
constexpr uint64_t kMaxSourceSide = 65535;
constexpr uint64_t kMaxSourcePixels = 256'000'000;

// The most pixels a JPEG may claim for each coded byte of its scans (up to
// its end marker), once it claims more than kPixelsAnyJpegMayClaim. Measured
// over baseline, optimised, progressive and arithmetic files: flat single-colour
// pictures in Huffman coding reach 256 (grey) and 170 (colour), a smooth
// gradient in arithmetic coding 380, photos 1 to 6. Only flat pictures in
// arithmetic coding go past it (millions of pixels in ten bytes), and a
// few hundred bytes of them would cost hundreds of megabytes and seconds.
constexpr uint64_t kMaxJpegPixelsPerDataByte = 1024;
constexpr uint64_t kPixelsAnyJpegMayClaim = uint64_t{1} << 20;
// Deflate packs at most 258 bytes into two bits: image data cannot inflate
// to more than this many times their length.
constexpr uint64_t kMaxDeflateRatio = 1032;
// A PNG of fewer than 8 bits a pixel packs up to eight pixels into each byte
// deflate gives, and every pixel is expanded and gone through, read whole or
// reduced: past this many pixels, a PNG may claim no more pixels than its
// deflate stream could inflate to bytes, as if each pixel took one. Pictures
// of 8 bits a sample and more never reach it; blank low-depth pages do.
constexpr uint64_t kPixelsAnyPngMayClaim = uint64_t{1} << 20;

// What libjpeg may take for one picture, its coefficients included.
constexpr size_t kMaxJpegDecoderMemory = size_t{512} << 20;

bool acceptableSize(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

bool acceptableSource(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxSourceSide && height <= kMaxSourceSide &&
         width * height <= kMaxSourcePixels;
}

uint32_t bigEndian16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }

// The bytes of a JPEG's scans, the coded pixels, up to its end marker: what
// the decoder reads its picture from. Segments (tables, metadata, scan
// headers) are stepped over by their lengths, and nothing after the end is
// counted: bytes appended to a file, or inside its segments, buy it no
// pixels. In a scan, a stuffed FF (FF 00) is one coded byte and a restart
// marker is none; fill bytes (FF before a marker) are not coded bytes. Each
// step moves forward, so the walk is one pass over the bytes.
uint64_t entropyCodedBytes(const uint8_t* data, size_t size) {
  uint64_t coded = 0;
  bool inScan = false;
  size_t at = 2;  // after the start marker
  while (at < size) {
    if (inScan) {
      const auto* mark = static_cast<const uint8_t*>(std::memchr(data + at, 0xFF, size - at));
      const size_t next = mark ? static_cast<size_t>(mark - data) : size;
      coded += next - at;
      at = next;
      if (at + 1 >= size) break;
      const uint8_t code = data[at + 1];
      if (code == 0x00) {
        ++coded;
        at += 2;
        continue;
      }
      if (code >= 0xD0 && code <= 0xD7) {
        at += 2;
        continue;
      }
      inScan = false;  // a marker (or fill before one) ends the scan
      continue;
    }
    // Between segments: anything but a marker is stray and skipped, as the
    // decoder skips it.
    if (data[at] != 0xFF) {
      const auto* mark = static_cast<const uint8_t*>(std::memchr(data + at, 0xFF, size - at));
      if (!mark) break;
      at = static_cast<size_t>(mark - data);
    }
    if (at + 1 >= size) break;
    const uint8_t code = data[at + 1];
    if (code == 0xFF) {  // fill
      ++at;
      continue;
    }
    if (code == 0xD9) break;  // the end of the picture
    if (code == 0x01 || code == 0xD8 || (code >= 0xD0 && code <= 0xD7) || code == 0x00) {
      at += 2;  // markers without a segment
      continue;
    }
    if (at + 4 > size) break;
    const uint32_t length = bigEndian16(data + at + 2);
    if (length < 2) break;  // the decoder refuses it too
    at += 2 + size_t{length};
    inScan = code == 0xDA;
  }
  return coded;
}

// Whether a JPEG's coded data are enough for the pixels it claims, whatever
// its coding.
bool dataCanHoldClaimedPixels(const jpeg_decompress_struct& info, uint64_t codedBytes) {
  const uint64_t pixels = uint64_t{info.image_width} * info.image_height;
  return pixels <= kPixelsAnyJpegMayClaim || pixels <= kMaxJpegPixelsPerDataByte * codedBytes;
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

// Adam7: where each of the seven passes starts and how far it steps.
constexpr uint32_t kPassStartX[] = {0, 4, 0, 2, 0, 1, 0};
constexpr uint32_t kPassStepX[] = {8, 8, 4, 4, 2, 2, 1};
constexpr uint32_t kPassStartY[] = {0, 0, 4, 0, 2, 0, 1};
constexpr uint32_t kPassStepY[] = {8, 8, 8, 4, 4, 2, 2};

uint32_t passExtent(uint32_t size, uint32_t start, uint32_t step) {
  return size > start ? (size - start + step - 1) / step : 0;
}

// One PNG read as libpng hands its rows over. Read whole, the pixels are
// straight RGBA in `bitmap` until the reading is done; read reduced, each
// output pixel is the premultiplied mean of its `reduction` x `reduction`
// square (interlaced: its top-left pixel), rows summed in `sums` as they come.
struct PngRead {
  Bitmap* bitmap = nullptr;
  int minSide = 0;
  const uint8_t* data = nullptr;  // the whole file
  size_t size = 0;
  uint64_t imageDataBytes = 0;  // the IDAT chunks' lengths together
  uint32_t reduction = 1;
  uint32_t sourceWidth = 0;
  uint32_t sourceHeight = 0;
  std::vector<uint32_t> sums;  // A, R, G, B of each output column
  bool interlaced = false;
  uint64_t rowsExpected = 0;  // every row of every pass that has pixels
  uint64_t rowsRead = 0;
  uint64_t rawBytes = 0;      // what the rows inflate to as stored, filter bytes included
  bool extraData = false;
  size_t memoryInUse = 0;     // what libpng holds now
  size_t memoryPeak = 0;
};

// What libpng may hold at once for one picture besides its pixels: its rows,
// the inflate state and the one chunk it is reading. A picture that would
// need more is refused.
constexpr size_t kMaxPngWorkingMemory = size_t{24} << 20;
// No chunk but the image data may be longer than this; libpng refuses it at
// its header, before reading it.
constexpr png_alloc_size_t kMaxPngChunk = 8'000'000;
// Image data may inflate this far past the last row (some writers leave a
// little there); libpng stops inflating at the last row all the same.
constexpr uint64_t kPngDataAllowedPastRows = 4096;

// libpng's allocations for one read, counted against kMaxPngWorkingMemory.
// Each block carries its size in front of it.
constexpr size_t kBlockHeader = alignof(std::max_align_t);

png_voidp pngAllocate(png_structp png, png_alloc_size_t size) {
  auto* read = static_cast<PngRead*>(png_get_mem_ptr(png));
  if (size > kMaxPngWorkingMemory - read->memoryInUse) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  read->memoryInUse += size;
  read->memoryPeak = std::max(read->memoryPeak, read->memoryInUse);
  return block + kBlockHeader;
}

void pngRelease(png_structp png, png_voidp pointer) {
  if (!pointer) return;
  auto* block = static_cast<unsigned char*>(pointer) - kBlockHeader;
  png_alloc_size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  static_cast<PngRead*>(png_get_mem_ptr(png))->memoryInUse -= size;
  std::free(block);
}

// Data inflating past the last row: libpng stops inflating there and says so.
void onPngReadWarning(png_structp png, png_const_charp message) {
  constexpr char kExtra[] = "Extra compressed data";
  if (std::strncmp(message, kExtra, sizeof kExtra - 1) == 0) {
    static_cast<PngRead*>(png_get_error_ptr(png))->extraData = true;
  }
}

uint32_t bigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The image data chunks of a PNG in turn, as the decoder reads them: the
// first run of them, up to the end chunk or the first chunk that runs past
// the end of the bytes. Chunks after those (appended to the file) give no
// pixels. `onImageData(data, length)`; false from it stops the walk.
template <typename OnImageData>
void forEachPngImageData(const uint8_t* data, size_t size, OnImageData onImageData) {
  bool inImageData = false;
  for (size_t at = 8; at + 12 <= size;) {
    const uint32_t length = bigEndian32(data + at);
    if (length > size - at - 12) return;
    const bool imageData = std::memcmp(data + at + 4, "IDAT", 4) == 0;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0 || (inImageData && !imageData)) return;
    inImageData = imageData;
    if (imageData && !onImageData(data + at + 8, length)) return;
    at += size_t{length} + 12;
  }
}

// How far the image data of a PNG go as one deflate stream.
struct PngStreamReach {
  uint64_t streamBytes = 0;  // read from the stream, its zlib header and check included
  bool stopped = false;      // inflated past what was allowed, or the app is ending
};

// The IDAT chunks of a PNG read in turn and inflated into scratch space, as
// far as their deflate stream goes, as the decoder reads it: its end, or
// damaged data, end it, and bytes after that (zeros, a second stream) are no
// part of it. The walk stops once `enough` of the stream's bytes are read,
// and when it inflates past `allowed` or the app is ending (`stopped`).
PngStreamReach inflatePngData(const uint8_t* data, size_t size, uint64_t enough, uint64_t allowed) {
  PngStreamReach reach;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    reach.stopped = true;
    return reach;
  }
  unsigned char scratch[16384];
  uint64_t inflated = 0;
  bool ended = false;
  forEachPngImageData(data, size, [&](const uint8_t* chunk, uint32_t length) {
    stream.next_in = const_cast<uint8_t*>(chunk);
    stream.avail_in = length;
    while (stream.avail_in > 0 && !ended && stream.total_in < enough) {
      stream.next_out = scratch;
      stream.avail_out = sizeof scratch;
      const int result = inflate(&stream, Z_NO_FLUSH);
      inflated += sizeof scratch - stream.avail_out;
      if (inflated > allowed || WorkerQueue::isCancelled()) {
        reach.stopped = true;
        return false;
      }
      if (result != Z_OK) ended = true;  // the end, damaged data, or no progress
    }
    return !ended && stream.total_in < enough;
  });
  reach.streamBytes = stream.total_in;
  inflateEnd(&stream);
  return reach;
}

// Whether the image data of a PNG, inflated, end within `allowed` bytes.
// Damaged data after that point count as an end.
bool pngDataEndWithin(const uint8_t* data, size_t size, uint64_t allowed) {
  return !inflatePngData(data, size, UINT64_MAX, allowed).stopped;
}

void onPngInfo(png_structp png, png_infop info) {
  auto* read = static_cast<PngRead*>(png_get_progressive_ptr(png));
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!acceptableSource(width, height)) png_error(png, "too large");
  const bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
  // The rows as stored, before any transformation: one filter byte each.
  const uint64_t bitsPerPixel = uint64_t{png_get_channels(png, info)} * png_get_bit_depth(png, info);
  read->rawBytes = 0;
  for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
    const uint64_t columns = interlaced ? passExtent(width, kPassStartX[pass], kPassStepX[pass]) : width;
    const uint64_t rows = interlaced ? passExtent(height, kPassStartY[pass], kPassStepY[pass]) : height;
    if (columns > 0) read->rawBytes += rows * (1 + (columns * bitsPerPixel + 7) / 8);
  }
  // A header over a few bytes of data claims a picture they cannot hold, or
  // more pixels than they should cost.
  if (read->rawBytes > kMaxDeflateRatio * read->imageDataBytes) png_error(png, "data too short");
  const uint64_t pixels = uint64_t{width} * height;
  if (pixels > kPixelsAnyPngMayClaim && pixels > kMaxDeflateRatio * read->imageDataBytes) {
    png_error(png, "too many pixels for its data");
  }
  read->reduction = scaleDenominator(width, height, read->minSide);
  const uint64_t outWidth = (uint64_t{width} + read->reduction - 1) / read->reduction;
  const uint64_t outHeight = (uint64_t{height} + read->reduction - 1) / read->reduction;
  if (!acceptableSize(outWidth, outHeight)) png_error(png, "too large");
  // Past a million pixels, the bytes that count are the deflate stream's:
  // image data after its end or its damage buy nothing. Pixels of fewer
  // than 8 bits outnumber the bytes their rows inflate to, and each is held
  // to a byte. The pixel memory a picture takes (up to its rows' bytes) is
  // held to the stream too, so that a stream too short for its rows does not
  // take it. The stream is read before any pixel memory is taken, and no
  // further than the claim needs: a sliver of a photo's; of a flat
  // picture's, what inflates to its pixel memory, which its decode fills.
  uint64_t claimed = 0;
  if (pixels > kPixelsAnyPngMayClaim && pixels > read->rawBytes) claimed = pixels;
  if (outWidth * outHeight > kPixelsAnyPngMayClaim) {
    claimed = std::max(claimed, std::min(read->rawBytes, outWidth * outHeight * 4));
  }
  if (claimed > 0) {
    const uint64_t needed = (claimed + kMaxDeflateRatio - 1) / kMaxDeflateRatio;
    const PngStreamReach reach =
        inflatePngData(read->data, read->size, needed, read->rawBytes + kPngDataAllowedPastRows);
    if (reach.stopped || reach.streamBytes < needed) png_error(png, "too many pixels for its stream");
  }
  // Every kind of PNG becomes 8-bit RGBA: palettes and low bit depths
  // expanded, transparency as alpha, 16 bits scaled to 8, grey as RGB.
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFFFF, PNG_FILLER_AFTER);
  // Colours are sRGB on the screen. A file that says nothing of its gamma is
  // taken as sRGB too (16-bit ones included), so only a file that says it
  // was made for another gamma is corrected.
  double fileGamma = PNG_DEFAULT_sRGB;
  if (!png_get_valid(png, info, PNG_INFO_sRGB) && png_get_valid(png, info, PNG_INFO_gAMA)) {
    double gamma = 0;
    if (png_get_gAMA(png, info, &gamma) && gamma > 0) fileGamma = gamma;
  }
  png_set_gamma(png, PNG_DEFAULT_sRGB, fileGamma);
  // No png_set_interlace_handling: the rows of each pass arrive as they are
  // and go straight to their pixels (onPngRow).
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "unexpected row size");
  read->interlaced = interlaced;
  read->rowsExpected = 0;
  for (int pass = 0; pass < (read->interlaced ? 7 : 1); ++pass) {
    const uint32_t columns = read->interlaced ? passExtent(width, kPassStartX[pass], kPassStepX[pass]) : width;
    const uint32_t rows = read->interlaced ? passExtent(height, kPassStartY[pass], kPassStepY[pass]) : height;
    if (columns > 0) read->rowsExpected += rows;
  }
  read->sourceWidth = width;
  read->sourceHeight = height;
  if (read->reduction > 1 && !interlaced) read->sums.assign(static_cast<size_t>(outWidth) * 4, 0);
  Bitmap& bitmap = *read->bitmap;
  bitmap.width = static_cast<int>(outWidth);
  bitmap.height = static_cast<int>(outHeight);
  bitmap.stride = bitmap.width * 4;
  bitmap.pixels.resize(static_cast<size_t>(bitmap.stride) * static_cast<size_t>(bitmap.height));
}

// A row of straight RGBA pixels into a reduced picture.
void reduceRow(PngRead* read, const uint8_t* row, uint32_t rowNumber, int pass) {
  Bitmap& bitmap = *read->bitmap;
  const uint32_t d = read->reduction;
  if (read->interlaced) {
    const uint64_t y = kPassStartY[pass] + uint64_t{rowNumber} * kPassStepY[pass];
    if (y % d != 0 || y >= read->sourceHeight) return;
    const uint32_t columns = passExtent(read->sourceWidth, kPassStartX[pass], kPassStepX[pass]);
    for (uint32_t i = 0; i < columns; ++i) {
      const uint64_t x = kPassStartX[pass] + uint64_t{i} * kPassStepX[pass];
      if (x % d != 0) continue;
      const uint8_t* p = row + size_t{i} * 4;
      bitmap.setPixel(static_cast<int>(x / d), static_cast<int>(y / d), premultiplied(p[0], p[1], p[2], p[3]));
    }
    return;
  }
  if (rowNumber >= read->sourceHeight) return;
  uint32_t* sums = read->sums.data();
  for (uint32_t x = 0; x < read->sourceWidth; ++x) {
    const uint8_t* p = row + size_t{x} * 4;
    const uint32_t argb = premultiplied(p[0], p[1], p[2], p[3]);
    uint32_t* sum = sums + size_t{x / d} * 4;
    sum[0] += argb >> 24;
    sum[1] += argb >> 16 & 0xFF;
    sum[2] += argb >> 8 & 0xFF;
    sum[3] += argb & 0xFF;
  }
  if ((rowNumber + 1) % d != 0 && rowNumber + 1 != read->sourceHeight) return;
  const uint32_t rows = rowNumber % d + 1;
  const int y = static_cast<int>(rowNumber / d);
  for (int x = 0; x < bitmap.width; ++x) {
    const uint32_t columns = std::min(d, read->sourceWidth - static_cast<uint32_t>(x) * d);
    const uint32_t n = rows * columns;
    uint32_t* sum = sums + static_cast<size_t>(x) * 4;
    const auto mean = [&](int c) { return (sum[c] + n / 2) / n; };
    bitmap.setPixel(x, y, mean(0) << 24 | mean(1) << 16 | mean(2) << 8 | mean(3));
    std::fill(sum, sum + 4, 0u);
  }
}

void onPngRow(png_structp png, png_bytep row, png_uint_32 rowNumber, int pass) {
  auto* read = static_cast<PngRead*>(png_get_progressive_ptr(png));
  if (!row || pass < 0 || pass > 6) return;
  // The app is ending: the picture is not wanted any more.
  if (read->rowsRead % 16 == 0 && WorkerQueue::isCancelled()) png_error(png, "cancelled");
  ++read->rowsRead;
  if (read->reduction > 1) {
    reduceRow(read, row, rowNumber, pass);
    return;
  }
  Bitmap& bitmap = *read->bitmap;
  const uint32_t width = static_cast<uint32_t>(bitmap.width);
  if (!read->interlaced) {
    if (rowNumber >= static_cast<uint32_t>(bitmap.height)) return;
    std::memcpy(bitmap.pixels.data() + static_cast<size_t>(rowNumber) * bitmap.stride, row, size_t{width} * 4);
    return;
  }
  const uint64_t y = kPassStartY[pass] + uint64_t{rowNumber} * kPassStepY[pass];
  if (y >= static_cast<uint64_t>(bitmap.height)) return;
  uint8_t* out = bitmap.pixels.data() + static_cast<size_t>(y) * bitmap.stride;
  const uint32_t columns = passExtent(width, kPassStartX[pass], kPassStepX[pass]);
  for (uint32_t i = 0; i < columns; ++i) {
    std::memcpy(out + (size_t{kPassStartX[pass]} + size_t{i} * kPassStepX[pass]) * 4, row + size_t{i} * 4, 4);
  }
}

// Reads a PNG into straight RGBA with libpng's progressive reader, which
// inflates the image data only as far as the rows the header promises: data
// that inflate on past the last row (a few kilobytes can hold gigabytes) are
// not inflated. A picture whose data go on for more than a few kilobytes
// there is refused. Text chunks are skipped unread: nothing here shows them,
// and each may inflate to megabytes. Truncated rows, damaged data, a chunk or
// a working memory over its bound, and the app's end (checked between rows
// and blocks) are refusals too. Kept free of objects with destructors because
// of the longjmp.
bool readPng(const uint8_t* data, size_t size, PngRead* read) {
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, read, onPngError, onPngReadWarning, read,
                                             pngAllocate, pngRelease);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  static constexpr png_byte kTextChunks[] = {'t', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0, 'i', 'T', 'X', 't', 0};
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kTextChunks, 3);
  png_set_chunk_malloc_max(png, kMaxPngChunk);
  read->data = data;
  read->size = size;
  forEachPngImageData(data, size, [read](const uint8_t*, uint32_t length) {
    read->imageDataBytes += length;
    return true;
  });
  png_set_progressive_read_fn(png, read, onPngInfo, onPngRow, nullptr);
  constexpr size_t kBlock = 64 * 1024;
  for (size_t pos = 0; pos < size; pos += kBlock) {
    if (WorkerQueue::isCancelled()) png_error(png, "cancelled");
    png_process_data(png, info, const_cast<uint8_t*>(data) + pos, std::min(kBlock, size - pos));
    if (read->extraData) break;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (read->rowsExpected == 0 || read->rowsRead != read->rowsExpected) return false;
  return !read->extraData || pngDataEndWithin(data, size, read->rawBytes + kPngDataAllowedPastRows);
}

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
// the decompressed rows into it, reduced as `minSide` allows, its scans counted
// in `progress`; returns false on a libjpeg error or a bound passed. Kept free
// of objects with destructors because of the longjmp.
bool readJpeg(const uint8_t* data, size_t size, int minSide, Bitmap* bitmap, std::vector<uint8_t>* row,
              unsigned* width, unsigned* height, JpegProgress* progress) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = onJpegError;
  error.manager.output_message = silentJpegMessage;
  error.manager.emit_message = onJpegMessage;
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
  // A photo larger than a picture may be is still read reduced, when the
  // reduction brings it within bounds (checked below).
  if (!acceptableSource(info.image_width, info.image_height) ||
      !dataCanHoldClaimedPixels(info, entropyCodedBytes(data, size))) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.scale_num = 1;
  info.scale_denom = scaleDenominator(info.image_width, info.image_height, minSide);
  // Inks: libjpeg passes them on as they are, and they are turned into light
  // here. Photoshop's files (with an Adobe marker) store them inverted.
  const bool inks = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  const bool invertedInks = inks && info.saw_Adobe_marker;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Opaque BGRA is cairo's premultiplied ARGB32 in memory: rows go straight in.
  const bool direct = !inks;
  info.out_color_space = inks ? JCS_CMYK : JCS_EXT_BGRA;
#else
  const bool direct = false;
  info.out_color_space = inks ? JCS_CMYK : JCS_RGB;
#endif
  jpeg_calc_output_dimensions(&info);
  if (!acceptableSize(info.output_width, info.output_height) || !dataCanHoldFirstScan(info)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  for (int i = 0; i < info.num_components; ++i) progress->pictureBlocks += blocksOf(info.comp_info[i]);
  progress->manager.progress_monitor = onJpegProgress;
  info.progress = &progress->manager;
  // The app is ending: the picture is not wanted any more.
  if (WorkerQueue::isCancelled()) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // A progressive file keeps all its coefficients while it is read: beyond
  // this, libjpeg reports an error instead of taking the memory.
  info.mem->max_memory_to_use = kMaxJpegDecoderMemory;
  jpeg_start_decompress(&info);
  *bitmap = Bitmap(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  const int components = info.output_components;
  if (!direct) row->resize(static_cast<size_t>(info.output_width) * static_cast<size_t>(components));
  while (info.output_scanline < info.output_height) {
    // The app is ending: the picture is not wanted any more.
    if (info.output_scanline % 16 == 0 && WorkerQueue::isCancelled()) {
      jpeg_destroy_decompress(&info);
      return false;
    }
    const int y = static_cast<int>(info.output_scanline);
    uint8_t* target = bitmap->pixels.data() + static_cast<size_t>(y) * bitmap->stride;
    JSAMPROW rows[1] = {direct ? target : row->data()};
    jpeg_read_scanlines(&info, rows, 1);
    if (direct) continue;
    for (int x = 0; x < bitmap->width; ++x) {
      const uint8_t* p = row->data() + x * components;
      if (!inks) {
        bitmap->setPixel(x, y, premultiplied(p[0], p[1], p[2], 255));
        continue;
      }
      // How much light each ink and the black leave: (1 - ink) (1 - black).
      const auto light = [&](uint8_t ink) -> uint8_t {
        const uint32_t inkLeft = invertedInks ? ink : 255u - ink;
        const uint32_t blackLeft = invertedInks ? p[3] : 255u - p[3];
        return static_cast<uint8_t>((inkLeft * blackLeft + 127) / 255);
      };
      bitmap->setPixel(x, y, premultiplied(light(p[0]), light(p[1]), light(p[2]), 255));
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
  static constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 4) == 0) {
    // The header chunk comes first and says the size; nothing after it is
    // read (text chunks before the image data may inflate to megabytes).
    const auto word = [&](size_t at) { return bigEndian32(bytes.data() + at); };
    if (bytes.size() < 33 || std::memcmp(bytes.data(), kPngSignature, 8) != 0 || word(8) != 13 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0 || crc32(0, bytes.data() + 12, 17) != word(29)) {
      return std::nullopt;
    }
    const png_uint_32 width = word(16);
    const png_uint_32 height = word(20);
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return std::nullopt;
    return std::pair<int, int>(static_cast<int>(width), static_cast<int>(height));
  }
  if (bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    unsigned width = 0;
    unsigned height = 0;
    if (!readJpeg(bytes.data(), bytes.size(), 0, nullptr, nullptr, &width, &height, nullptr) || width == 0 ||
        height == 0) {
      return std::nullopt;
    }
    return std::pair<int, int>(static_cast<int>(width), static_cast<int>(height));
  }
  return std::nullopt;
}

std::optional<Bitmap> decodePng(std::span<const uint8_t> bytes, int minSide) {
  Bitmap bitmap;
  PngRead read;
  read.bitmap = &bitmap;
  read.minSide = minSide;
  const bool ok = readPng(bytes.data(), bytes.size(), &read);
  lastStats = {read.memoryPeak, bitmap.pixels.size(), 0};
  if (!ok) return std::nullopt;
  if (read.reduction > 1) return bitmap;  // premultiplied as it was reduced
  // An ARGB32 row is as long as an RGBA one, so the pixels are turned over
  // where they lie: no second picture.
  for (uint8_t* p = bitmap.pixels.data(); p != bitmap.pixels.data() + bitmap.pixels.size(); p += 4) {
    const uint32_t argb = premultiplied(p[0], p[1], p[2], p[3]);
    std::memcpy(p, &argb, 4);
  }
  return bitmap;
}

DecodeStats lastDecodeStatsForTesting() { return lastStats; }

std::optional<Bitmap> decodeJpeg(std::span<const uint8_t> bytes, int minSide) {
  lastStats = {};
  if (bytes.size() < 4) return std::nullopt;
  Bitmap bitmap;
  std::vector<uint8_t> row;
  unsigned width = 0;
  unsigned height = 0;
  JpegProgress progress{};
  const bool ok = readJpeg(bytes.data(), bytes.size(), minSide, &bitmap, &row, &width, &height, &progress);
  lastStats = {0, bitmap.pixels.size(), progress.scans};
  if (!ok) return std::nullopt;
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
