#include "kit/testing/PngOfZeros.h"

#include <zlib.h>

#include <algorithm>

namespace kit::testing {

namespace {

void put32(std::vector<uint8_t>& to, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) to.push_back(static_cast<uint8_t>(v >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// `rawBytes` zeros deflated a block at a time, so a bomb never exists inflated.
std::vector<uint8_t> deflatedZeros(size_t rawBytes) {
  z_stream stream{};
  deflateInit(&stream, 9);
  const std::vector<uint8_t> zeros(1u << 20, 0);
  std::vector<uint8_t> packed;
  std::vector<uint8_t> block(1u << 16);
  size_t fed = 0;
  int flush = Z_NO_FLUSH;
  while (flush != Z_FINISH) {
    const size_t take = std::min(zeros.size(), rawBytes - fed);
    fed += take;
    flush = fed == rawBytes ? Z_FINISH : Z_NO_FLUSH;
    stream.next_in = const_cast<Bytef*>(zeros.data());
    stream.avail_in = static_cast<uInt>(take);
    do {
      stream.next_out = block.data();
      stream.avail_out = static_cast<uInt>(block.size());
      deflate(&stream, flush);
      packed.insert(packed.end(), block.data(), block.data() + (block.size() - stream.avail_out));
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  return packed;
}

// A signature and an RGBA header.
std::vector<uint8_t> pngStart(uint32_t width, uint32_t height, bool interlaced) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put32(header, width);
  put32(header, height);
  header.insert(header.end(), {8, 6, 0, 0, static_cast<uint8_t>(interlaced ? 1 : 0)});
  putChunk(out, "IHDR", header);
  return out;
}

}  // namespace

std::vector<uint8_t> pngOfZeros(uint32_t width, uint32_t height, bool interlaced, size_t rawBytes) {
  std::vector<uint8_t> out = pngStart(width, height, interlaced);
  putChunk(out, "IDAT", deflatedZeros(rawBytes));
  putChunk(out, "IEND", {});
  return out;
}

std::vector<uint8_t> pngWithTextChunks(int chunks, size_t textBytes) {
  std::vector<uint8_t> out = pngStart(4, 4, false);
  // A keyword, its end, the compression method, then the packed text.
  std::vector<uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
  const std::vector<uint8_t> packed = deflatedZeros(textBytes);
  text.insert(text.end(), packed.begin(), packed.end());
  for (int i = 0; i < chunks; ++i) putChunk(out, "zTXt", text);
  putChunk(out, "IDAT", deflatedZeros(4 * (1 + 4 * 4)));
  putChunk(out, "IEND", {});
  return out;
}

}  // namespace kit::testing
