// Our AMR and WAV files interchange with sox, a tool nobody here wrote: sox
// decodes what we encode, we decode what sox encodes, and sox reads our WAV.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "core/audio/PXAmrConversion.h"
#include "core/audio/testing/PXAudioFixtures.h"

namespace {

namespace fs = std::filesystem;

PXBytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return PXBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const PXBytes& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

int run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }

double energy(const PXBytes& pcm, std::size_t from) {
  double sum = 0;
  for (std::size_t i = from; i + 1 < pcm.size(); i += 2) {
    const double sample = static_cast<std::int16_t>(pcm[i] | (pcm[i + 1] << 8));
    sum += sample * sample;
  }
  return sum;
}

class PXAmrSoxInterchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (run("command -v sox >/dev/null") != 0) GTEST_SKIP() << "sox is not installed";
    dir_ = fs::temp_directory_path() / ("px-sox-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::string path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(PXAmrSoxInterchangeTest, SoxDecodesOurAmrLikeWeDo) {
  const PXBytes pcm = px_testing::speechLikePcm(16000);
  const std::optional<PXBytes> amr = encodeCafToAmr(px_testing::makeCaf(pcm), 1, 16);
  ASSERT_TRUE(amr);
  writeFile(path("ours.amr"), *amr);

  ASSERT_EQ(run("sox " + path("ours.amr") + " -t raw -e signed -b 16 -r 8000 -c 1 " + path("sox.raw")), 0);
  const PXBytes soxPcm = readFile(path("sox.raw"));
  const std::optional<PXBytes> ourWav = decodeAmrToWav(*amr);
  ASSERT_TRUE(ourWav);
  // 16004 bytes of CAF audio (edit count included) make 100 frames.
  ASSERT_EQ(soxPcm.size(), 100u * 320);
  EXPECT_TRUE(std::equal(soxPcm.begin(), soxPcm.end(), ourWav->begin() + kPXWavHeaderSize, ourWav->end()));
}

TEST_F(PXAmrSoxInterchangeTest, WeDecodeSoxAmrAndSoxReadsOurWav) {
  const PXBytes pcm = px_testing::speechLikePcm(16000);
  writeFile(path("in.raw"), pcm);
  ASSERT_EQ(run("sox -t raw -r 8000 -e signed -b 16 -c 1 " + path("in.raw") + " -t amr-nb -C 7 " + path("sox.amr")), 0);
  const PXBytes soxAmr = readFile(path("sox.amr"));
  ASSERT_EQ(soxAmr.size(), 6u + 100 * 32);

  const std::optional<PXBytes> wav = decodeAmrToWav(soxAmr);
  ASSERT_TRUE(wav);
  ASSERT_EQ(wav->size(), kPXWavHeaderSize + 100 * 320);
  const double ratio = energy(*wav, kPXWavHeaderSize) / energy(pcm, 0);
  EXPECT_GT(ratio, 0.3);
  EXPECT_LT(ratio, 2.0);

  // sox takes our 20-byte format chunk and finds every sample.
  writeFile(path("ours.wav"), *wav);
  ASSERT_EQ(run("sox " + path("ours.wav") + " -t raw " + path("back.raw")), 0);
  EXPECT_EQ(readFile(path("back.raw")), PXBytes(wav->begin() + kPXWavHeaderSize, wav->end()));
}

}  // namespace
