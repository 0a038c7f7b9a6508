// Our AMR conversions beside the plain opencore-amrnb loops over the same audio
// in the same run: encoding 60 s should cost at most 1.1 times the plain loop,
// and decoding should run at least 500 times faster than real time.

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
    PXBytes amr = {'#', '!', 'A', 'M', 'R', '\n'};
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

void BM_DecodePlainOpencore(benchmark::State& state) {
  const PXBytes amr = encodePcmToAmr(speechPcm(), 1, 16);
  for (auto _ : state) {
    PXBytes pcm;
    void* decoder = Decoder_Interface_init();
    short samples[160];
    for (std::size_t at = 6; at + 32 <= amr.size(); at += 32) {
      Decoder_Interface_Decode(decoder, amr.data() + at, samples, 0);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples);
      pcm.insert(pcm.end(), bytes, bytes + sizeof samples);
    }
    Decoder_Interface_exit(decoder);
    benchmark::DoNotOptimize(pcm);
  }
  setRealTimeFactor(state);
}
BENCHMARK(BM_DecodePlainOpencore)->Unit(benchmark::kMillisecond);

}  // namespace
