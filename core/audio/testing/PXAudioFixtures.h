#pragma once

// Audio made in the tests and benchmarks: speech-like PCM and CAF files laid
// out as the recorder writes them. Header-only, so no production target links it.

#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace px_testing {

inline void appendBigEndian(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// `samples` samples of 8000 Hz mono 16-bit little-endian PCM that behave like
// speech for the codec: a voiced pitch gliding between 100 and 200 Hz with its
// harmonics, syllables about four times a second, and a little noise.
inline std::vector<std::uint8_t> speechLikePcm(int samples) {
  std::vector<std::uint8_t> pcm;
  pcm.reserve(static_cast<std::size_t>(samples) * 2);
  constexpr double kPi = 3.14159265358979323846;
  double phase = 0;
  std::uint32_t noise = 12345;
  for (int i = 0; i < samples; ++i) {
    const double t = i / 8000.0;
    const double pitch = 150 + 50 * std::sin(2 * kPi * 0.7 * t);
    phase += 2 * kPi * pitch / 8000.0;
    double voiced = 0;
    for (int harmonic = 1; harmonic <= 12; ++harmonic) voiced += std::sin(harmonic * phase) / harmonic;
    const double syllable = 0.5 - 0.5 * std::cos(2 * kPi * 4 * t);
    noise = noise * 1664525u + 1013904223u;
    const double hiss = (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 0.05;
    const auto sample = static_cast<std::int16_t>(std::lround(9000 * (syllable * voiced + hiss)));
    const auto bits = static_cast<std::uint16_t>(sample);
    pcm.push_back(static_cast<std::uint8_t>(bits));
    pcm.push_back(static_cast<std::uint8_t>(bits >> 8));
  }
  return pcm;
}

// A CAF file of 8000 Hz mono 16-bit PCM: the 8-byte file header, then "desc",
// "free" (of `freeSize` bytes) and "data" (a 4-byte edit count, then `pcm`).
inline std::vector<std::uint8_t> makeCaf(const std::vector<std::uint8_t>& pcm, std::uint32_t freeSize = 4016) {
  std::vector<std::uint8_t> caf = bytesOf("caff");
  appendBigEndian(caf, 1, 2);  // version
  appendBigEndian(caf, 0, 2);  // flags
  caf.insert(caf.end(), {'d', 'e', 's', 'c'});
  appendBigEndian(caf, 32, 8);
  appendBigEndian(caf, std::bit_cast<std::uint64_t>(8000.0), 8);  // sample rate
  caf.insert(caf.end(), {'l', 'p', 'c', 'm'});
  appendBigEndian(caf, 2, 4);   // little-endian integers
  appendBigEndian(caf, 2, 4);   // bytes per packet
  appendBigEndian(caf, 1, 4);   // frames per packet
  appendBigEndian(caf, 1, 4);   // channels
  appendBigEndian(caf, 16, 4);  // bits per channel
  caf.insert(caf.end(), {'f', 'r', 'e', 'e'});
  appendBigEndian(caf, freeSize, 8);
  caf.resize(caf.size() + freeSize, 0);
  caf.insert(caf.end(), {'d', 'a', 't', 'a'});
  appendBigEndian(caf, 4 + pcm.size(), 8);
  appendBigEndian(caf, 0, 4);  // edit count
  caf.insert(caf.end(), pcm.begin(), pcm.end());
  return caf;
}

}  // namespace px_testing
