// Our AMR conversions beside the plain opencore-amrnb loops over the same audio
// in the same run: encoding 60 s should cost at most 1.1 times the plain loop,
// and decoding should run at least 500 times faster than real time. Both sides
// handle their output alike: reserved once for the whole file, and a decoded
// file gets its 48-byte WAV header.
#include <cstring>

#include <benchmark/benchmark.h>

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include "core/audio/PXAmrConversion.h"
#include "core/audio/testing/PXAudioFixtures.h"

namespace {

constexpr int kSeconds = 60;

const PXBytes& speechPcm() {
  static const PXBytes pcm = px_testing::speechLikePcm(kSeconds * 8000);
  return pcm;
}

void setRealTimeFactor(benchmark::State& state) {
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(kSeconds) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_EncodeCafToAmr(benchmark::State& state) {
  const PXBytes caf = px_testing::makeCaf(speechPcm());
  for (auto _ : state) {
    std::optional<PXBytes> amr = encodeCafToAmr(caf, 1, 16);
    benchmark::DoNotOptimize(amr);
  }
  setRealTimeFactor(state);
}
BENCHMARK(BM_EncodeCafToAmr)->Unit(benchmark::kMillisecond);

void BM_EncodePlainOpencore(benchmark::State& state) {
  const PXBytes& pcm = speechPcm();
  for (auto _ : state) {
    PXBytes amr;
    amr.reserve(6 + pcm.size() / 320 * 32);
    amr = {'#', '!', 'A', 'M', 'R', '\n'};
    void* encoder = Encoder_Interface_init(0);
    short samples[160];
    unsigned char frame[64];
    for (std::size_t at = 0; at + 320 <= pcm.size(); at += 320) {
      for (int i = 0; i < 160; ++i) samples[i] = static_cast<short>(pcm[at + 2 * i] | (pcm[at + 2 * i + 1] << 8));
      const int size = Encoder_Interface_Encode(encoder, MR122, samples, frame, 0);
      amr.insert(amr.end(), frame, frame + size);
    }
    Encoder_Interface_exit(encoder);
    benchmark::DoNotOptimize(amr);
  }
  setRealTimeFactor(state);
}
BENCHMARK(BM_EncodePlainOpencore)->Unit(benchmark::kMillisecond);

void BM_DecodeAmrToWav(benchmark::State& state) {
  const PXBytes amr = encodePcmToAmr(speechPcm(), 1, 16);
  for (auto _ : state) {
    std::optional<PXBytes> wav = decodeAmrToWav(amr);
    benchmark::DoNotOptimize(wav);
  }
  setRealTimeFactor(state);
}
BENCHMARK(BM_DecodeAmrToWav)->Unit(benchmark::kMillisecond);

// A 48-byte header of 8 kHz mono 16-bit PCM with a 20-byte format chunk.
void writeWavHeader(std::uint8_t* out, std::uint32_t dataSize) {
  auto put32 = [&out](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) *out++ = static_cast<std::uint8_t>(v >> (8 * i));
  };
  auto put16 = [&out](std::uint16_t v) {
    *out++ = static_cast<std::uint8_t>(v);
    *out++ = static_cast<std::uint8_t>(v >> 8);
  };
  auto text = [&out](const char* t) {
    std::memcpy(out, t, 4);
    out += 4;
  };
  text("RIFF");
  put32(dataSize + 40);
  text("WAVE");
  text("fmt ");
  put32(20);
  put16(1);
  put16(1);
  put32(8000);
  put32(16000);
  put16(2);
  put16(16);
  put32(0);
  text("data");
  put32(dataSize);
}

void BM_DecodePlainOpencore(benchmark::State& state) {
  const PXBytes amr = encodePcmToAmr(speechPcm(), 1, 16);
  for (auto _ : state) {
    PXBytes pcm;
    pcm.reserve(48 + (amr.size() - 6) / 32 * sizeof(short) * 160);
    pcm.resize(48);
    void* decoder = Decoder_Interface_init();
    short samples[160];
    for (std::size_t at = 6; at + 32 <= amr.size(); at += 32) {
      Decoder_Interface_Decode(decoder, amr.data() + at, samples, 0);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples);
      pcm.insert(pcm.end(), bytes, bytes + sizeof samples);
    }
    Decoder_Interface_exit(decoder);
    writeWavHeader(pcm.data(), static_cast<std::uint32_t>(pcm.size() - 48));
    benchmark::DoNotOptimize(pcm);
  }
  setRealTimeFactor(state);
}
BENCHMARK(BM_DecodePlainOpencore)->Unit(benchmark::kMillisecond);

}  // namespace
