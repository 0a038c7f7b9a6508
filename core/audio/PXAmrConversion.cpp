#include "core/audio/PXAmrConversion.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include "kit/base/Log.h"

namespace {

constexpr std::string_view kAmrMagic = "#!AMR\n";
constexpr std::size_t kMaxAmrFrameSize = 32;
// The decoder unpacks bits from a copy of the frame in a zeroed buffer larger
// than any frame, so it never reads past the bytes a frame is given.
constexpr std::size_t kFrameBufferSize = 64;

// Frame bytes, header byte included: bit rate / 50 / 8 rounded, plus 1.
constexpr std::array<int, 16> kAmrFrameSizes = {13, 14, 16, 18, 20, 21, 27, 32, 1, 1, 1, 1, 1, 1, 1, 1};

bool startsWith(std::span<const std::uint8_t> data, std::string_view prefix) {
  return data.size() >= prefix.size() && std::memcmp(data.data(), prefix.data(), prefix.size()) == 0;
}

std::uint32_t readUInt32BigEndian(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

void appendUInt32LittleEndian(PXBytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void appendUInt16LittleEndian(PXBytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void appendText(PXBytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

struct EncoderDeleter {
  void operator()(void* state) const { Encoder_Interface_exit(state); }
};
struct DecoderDeleter {
  void operator()(void* state) const { Decoder_Interface_exit(state); }
};

// Appends one decoded frame of 160 samples, little-endian, to `out`.
void decodeFrame(void* decoder, const std::uint8_t* frame, PXBytes& out) {
  std::int16_t samples[kPXAmrSamplesPerFrame];
  Decoder_Interface_Decode(decoder, frame, samples, 0);
  const std::size_t at = out.size();
  out.resize(at + sizeof samples);
  std::uint8_t* dst = out.data() + at;
  for (std::int16_t sample : samples) {
    const auto value = static_cast<std::uint16_t>(sample);
    *dst++ = static_cast<std::uint8_t>(value);
    *dst++ = static_cast<std::uint8_t>(value >> 8);
  }
}

}  // namespace

int amrFrameSize(std::uint8_t headerByte) { return kAmrFrameSizes[(headerByte >> 3) & 0x0F]; }

std::uint64_t readUInt64BigEndian(const std::uint8_t* bytes) {
  return (std::uint64_t{readUInt32BigEndian(bytes)} << 32) | readUInt32BigEndian(bytes + 4);
}

std::size_t cafDataOffset(std::span<const std::uint8_t> caf) {
  constexpr std::uint64_t kFileHeaderSize = 8;
  constexpr std::uint64_t kChunkHeaderSize = 12;  // type and 64-bit size
  // A "data" chunk may give its size as all ones while its length is not yet
  // known: its audio then runs to the end of the file.
  constexpr std::uint64_t kUnknownSize = ~std::uint64_t{0};
  constexpr std::string_view kChunkTypes[] = {"desc", "free", "data"};

  if (!startsWith(caf, "caff")) return 0;
  const std::uint64_t length = caf.size();
  std::uint64_t position = kFileHeaderSize;
  for (std::string_view type : kChunkTypes) {
    if (length - std::min(length, position) < kChunkHeaderSize) return 0;
    const std::uint8_t* chunk = caf.data() + position;
    if (std::memcmp(chunk, type.data(), 4) != 0) return 0;
    const std::uint64_t size = readUInt64BigEndian(chunk + 4);
    if ((size & 0xFFFFFFFFu) == 0) return 0;
    const std::uint64_t body = position + kChunkHeaderSize;
    const bool isData = type == "data";
    if (!(isData && size == kUnknownSize) && size > length - body) return 0;
    if (isData) return static_cast<std::size_t>(body);
    position = body + size;
  }
  return 0;
}

std::optional<PXBytes> encodeCafToAmr(std::span<const std::uint8_t> caf, int channels, int bitsPerSample) {
  const std::size_t offset = cafDataOffset(caf);
  if (offset >= caf.size()) return std::nullopt;
  return encodePcmToAmr(caf.subspan(offset), channels, bitsPerSample);
}

std::size_t pcmFrameBytes(int channels, int bitsPerSample) {
  if ((channels != 1 && channels != 2) || (bitsPerSample != 8 && bitsPerSample != 16)) return 0;
  return static_cast<std::size_t>(kPXAmrSamplesPerFrame * channels * (bitsPerSample / 8));
}

std::size_t readPcmFrame(std::int16_t* out, const std::uint8_t* in, int channels, int bitsPerSample) {
  const std::size_t frameBytes = pcmFrameBytes(channels, bitsPerSample);
  const auto sample16 = [in](int index) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(in[2 * index] | (in[2 * index + 1] << 8)));
  };
  if (frameBytes == 0) return 0;
  if (bitsPerSample == 16 && channels == 1) {
    for (int i = 0; i < kPXAmrSamplesPerFrame; ++i) out[i] = sample16(i);
  } else if (bitsPerSample == 16) {
    for (int i = 0; i < kPXAmrSamplesPerFrame; ++i) {
      out[i] = static_cast<std::int16_t>((sample16(2 * i) + sample16(2 * i + 1)) / 2);
    }
  } else {
    // 8-bit samples are unsigned; only the first channel is taken.
    for (int i = 0; i < kPXAmrSamplesPerFrame; ++i) out[i] = static_cast<std::int16_t>(in[i * channels] << 7);
  }
  return frameBytes;
}

PXBytes encodePcmToAmr(std::span<const std::uint8_t> pcm, int channels, int bitsPerSample) {
  PXBytes out;
  const std::size_t frameBytes = pcmFrameBytes(channels, bitsPerSample);
  const std::size_t frames = frameBytes == 0 ? 0 : pcm.size() / frameBytes;
  out.reserve(kAmrMagic.size() + frames * kMaxAmrFrameSize);
  appendText(out, kAmrMagic);
  if (frames == 0) return out;

  const std::unique_ptr<void, EncoderDeleter> encoder(Encoder_Interface_init(/*dtx=*/0));
  std::int16_t samples[kPXAmrSamplesPerFrame];
  std::uint8_t encoded[kFrameBufferSize];
  for (std::size_t i = 0; i < frames; ++i) {
    readPcmFrame(samples, pcm.data() + i * frameBytes, channels, bitsPerSample);
    const int size = Encoder_Interface_Encode(encoder.get(), MR122, samples, encoded, /*forceSpeech=*/0);
    if (size > 0) out.insert(out.end(), encoded, encoded + size);
  }
  return out;
}

std::size_t readFirstAmrFrame(std::span<const std::uint8_t> data, std::size_t position, std::uint8_t* frame,
                              int& frameSize, std::uint8_t& headerByte) {
  // The header byte must not be the last byte of the data.
  if (position >= data.size() || data.size() - position < 2) return 0;
  const std::uint8_t header = data[position];
  const int size = amrFrameSize(header);
  if (size <= 1 || static_cast<std::size_t>(size) > data.size() - position) return 0;
  std::memcpy(frame, data.data() + position, static_cast<std::size_t>(size));
  frameSize = size;
  headerByte = header;
  return static_cast<std::size_t>(size);
}

std::size_t readNextAmrFrame(std::span<const std::uint8_t> data, std::size_t position, std::uint8_t* frame,
                             int frameSize, std::uint8_t headerByte) {
  if (frameSize <= 1 || static_cast<std::size_t>(frameSize) > kMaxAmrFrameSize || position >= data.size()) return 0;
  const auto* found =
      static_cast<const std::uint8_t*>(std::memchr(data.data() + position, headerByte, data.size() - position));
  if (found == nullptr) return 0;
  const auto start = static_cast<std::size_t>(found - data.data());
  if (static_cast<std::size_t>(frameSize) > data.size() - start) return 0;
  std::memcpy(frame, found, static_cast<std::size_t>(frameSize));
  return start - position + static_cast<std::size_t>(frameSize);
}

void appendWavHeader(PXBytes& out, std::uint32_t frames) {
  const std::uint32_t dataSize = frames * kPXAmrSamplesPerFrame * 2;
  appendText(out, "RIFF");
  appendUInt32LittleEndian(out, dataSize + 40);
  appendText(out, "WAVE");
  appendText(out, "fmt ");
  appendUInt32LittleEndian(out, 20);  // a 20-byte format chunk, as the players of these files expect
  appendUInt16LittleEndian(out, 1);      // PCM
  appendUInt16LittleEndian(out, 1);      // channels
  appendUInt32LittleEndian(out, 8000);   // sample rate
  appendUInt32LittleEndian(out, 16000);  // bytes per second
  appendUInt16LittleEndian(out, 2);      // block align
  appendUInt16LittleEndian(out, 16);     // bits per sample
  appendUInt32LittleEndian(out, 0);
  appendText(out, "data");
  appendUInt32LittleEndian(out, dataSize);
}

PXBytes amrFrom3gpData(std::span<const std::uint8_t> data) {
  const PXBytes unchanged(data.begin(), data.end());
  if (data.size() <= 49 || std::memcmp(data.data() + 4, "ftyp", 4) != 0) {
    KIT_LOG(kDebug) << "not android 3gp";
    return unchanged;
  }

  const std::uint64_t length = data.size();
  const std::uint64_t ftypSize = readUInt32BigEndian(data.data());
  if (ftypSize < 8 || ftypSize > length) return unchanged;
  // The compatible-brand list follows the 16 bytes of size, type, major brand
  // and minor version; the next box starts after it.
  const std::int64_t brandBytes = static_cast<std::int64_t>(ftypSize) - 16;
  const std::uint64_t next = brandBytes < 4 ? 16 : 16 + 4 * static_cast<std::uint64_t>(brandBytes / 4);
  if (length - next < 8) return unchanged;
  const std::uint64_t boxSize = readUInt32BigEndian(data.data() + next);
  if (boxSize < 8 || boxSize > length - next) return unchanged;

  PXBytes amr;
  amr.reserve(kAmrMagic.size() + boxSize - 8);
  appendText(amr, kAmrMagic);
  const auto* body = data.data() + next + 8;
  amr.insert(amr.end(), body, body + (boxSize - 8));
  return amr;
}

std::optional<PXBytes> decodeAmrToWav(std::span<const std::uint8_t> data) {
  if (data.empty()) return std::nullopt;
  PXBytes extracted;
  std::span<const std::uint8_t> amr = data;
  if (!startsWith(amr, kAmrMagic)) {
    extracted = amrFrom3gpData(data);
    amr = extracted;
    if (!startsWith(amr, kAmrMagic)) return std::nullopt;
  }

  std::uint8_t frame[kFrameBufferSize] = {};
  int frameSize = 0;
  std::uint8_t headerByte = 0;
  std::size_t position = kAmrMagic.size();
  const std::size_t first = readFirstAmrFrame(amr, position, frame, frameSize, headerByte);
  if (first == 0) return PXBytes(amr.begin(), amr.end());

  const std::unique_ptr<void, DecoderDeleter> decoder(Decoder_Interface_init());
  PXBytes pcm;
  // At most one frame per frame size of input: enough room for a well-formed file.
  pcm.reserve(kPXWavHeaderSize + (amr.size() / static_cast<std::size_t>(frameSize) + 1) * kPXAmrSamplesPerFrame * 2);
  pcm.resize(kPXWavHeaderSize);
  std::uint32_t frames = 1;
  decodeFrame(decoder.get(), frame, pcm);
  position += first;
  while (const std::size_t advanced = readNextAmrFrame(amr, position, frame, frameSize, headerByte)) {
    decodeFrame(decoder.get(), frame, pcm);
    ++frames;
    position += advanced;
  }

  KIT_LOG(kDebug) << "frame = " << frames;
  PXBytes header;
  header.reserve(kPXWavHeaderSize);
  appendWavHeader(header, frames);
  std::copy(header.begin(), header.end(), pcm.begin());
  return pcm;
}
