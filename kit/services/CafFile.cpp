#include "kit/services/CafFile.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace kit {

namespace {

constexpr std::uint64_t kFileHeaderSize = 8;
constexpr std::uint64_t kChunkHeaderSize = 12;
constexpr std::uint64_t kDescSize = 32;
constexpr std::uint64_t kEditCountSize = 4;
constexpr std::uint64_t kAudioOffset = kCafAudioOffset;
constexpr std::uint32_t kFormatFlagIsLittleEndian = 2;

void appendBigEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>(value >> (8 * i)));
}

std::uint64_t readBigEndian(std::string_view bytes, std::uint64_t at, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

void appendChunkHeader(std::string& out, const char* type, std::uint64_t size) {
  out.append(type, 4);
  appendBigEndian(out, size, 8);
}

// Everything before the samples, for a "data" chunk of `dataSize`.
std::string cafHead(const AudioRecorderSettings& settings, std::uint64_t dataSize, std::uint64_t reserve) {
  const auto bytesPerFrame = static_cast<std::uint32_t>(settings.channels * settings.bitsPerSample / 8);
  constexpr std::uint64_t kFreeSize =
      kAudioOffset - kFileHeaderSize - 3 * kChunkHeaderSize - kDescSize - kEditCountSize;
  std::string caf;
  caf.reserve(kAudioOffset + reserve);
  caf.append("caff");
  appendBigEndian(caf, 1, 2);  // version
  appendBigEndian(caf, 0, 2);  // flags
  appendChunkHeader(caf, "desc", kDescSize);
  appendBigEndian(caf, std::bit_cast<std::uint64_t>(static_cast<double>(settings.sampleRate)), 8);
  caf.append("lpcm");
  appendBigEndian(caf, kFormatFlagIsLittleEndian, 4);
  appendBigEndian(caf, bytesPerFrame, 4);  // bytes per packet
  appendBigEndian(caf, 1, 4);              // frames per packet
  appendBigEndian(caf, static_cast<std::uint32_t>(settings.channels), 4);
  appendBigEndian(caf, static_cast<std::uint32_t>(settings.bitsPerSample), 4);
  appendChunkHeader(caf, "free", kFreeSize);
  caf.append(kFreeSize, '\0');
  appendChunkHeader(caf, "data", dataSize);
  appendBigEndian(caf, 0, 4);  // edit count
  return caf;
}

}  // namespace

std::string makeCafFile(std::string_view pcm, const AudioRecorderSettings& settings) {
  std::string caf = cafHead(settings, kEditCountSize + pcm.size(), pcm.size());
  caf.append(pcm);
  return caf;
}

std::string makeCafHeadOfUnknownLength(const AudioRecorderSettings& settings) {
  return cafHead(settings, ~std::uint64_t{0}, 0);
}

std::optional<double> cafDurationSeconds(std::string_view caf) {
  if (caf.size() < kFileHeaderSize || caf.substr(0, 4) != "caff") return std::nullopt;
  const std::uint64_t length = caf.size();
  double sampleRate = 0;
  std::uint64_t bytesPerPacket = 0, framesPerPacket = 0;
  std::optional<std::uint64_t> dataBytes;
  for (std::uint64_t at = kFileHeaderSize; length - at >= kChunkHeaderSize;) {
    const std::string_view type = caf.substr(at, 4);
    const std::uint64_t size = readBigEndian(caf, at + 4, 8);
    const std::uint64_t body = at + kChunkHeaderSize;
    if (type == "data") {
      const std::uint64_t available = length - body;
      const std::uint64_t dataSize = size == ~std::uint64_t{0} ? available : size;
      if (dataSize > available || dataSize < kEditCountSize) return std::nullopt;
      dataBytes = dataSize - kEditCountSize;
      break;
    }
    if (size > length - body) return std::nullopt;
    if (type == "desc" && size >= kDescSize) {
      sampleRate = std::bit_cast<double>(readBigEndian(caf, body, 8));
      if (caf.substr(body + 8, 4) != "lpcm") return std::nullopt;
      bytesPerPacket = readBigEndian(caf, body + 16, 4);
      framesPerPacket = readBigEndian(caf, body + 20, 4);
    }
    at = body + size;
  }
  if (!dataBytes || !(sampleRate > 0) || bytesPerPacket == 0 || framesPerPacket == 0) return std::nullopt;
  return static_cast<double>(*dataBytes / bytesPerPacket * framesPerPacket) / sampleRate;
}

}  // namespace kit
