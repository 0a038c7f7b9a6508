#include "kit/services/CafFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kit {
namespace {

std::uint64_t bigEndianAt(const std::string& bytes, std::size_t at, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

TEST(CafFileTest, WritesTheRecordersLayout) {
  const std::string pcm(48000, '\x01');
  const std::string caf = makeCafFile(pcm, AudioRecorderSettings{});
  ASSERT_EQ(caf.size(), 4096u + pcm.size());
  EXPECT_EQ(caf.substr(0, 8), std::string("caff\0\x01\0\0", 8));
  // desc, free, data in that order, each with a non-zero size.
  EXPECT_EQ(caf.substr(8, 4), "desc");
  EXPECT_EQ(bigEndianAt(caf, 12, 8), 32u);
  EXPECT_EQ(caf.substr(28, 4), "lpcm");
  EXPECT_EQ(bigEndianAt(caf, 32, 4), 2u) << "little-endian integers";
  EXPECT_EQ(bigEndianAt(caf, 36, 4), 2u) << "bytes per packet";
  EXPECT_EQ(bigEndianAt(caf, 44, 4), 1u) << "channels";
  EXPECT_EQ(bigEndianAt(caf, 48, 4), 16u) << "bits";
  EXPECT_EQ(caf.substr(52, 4), "free");
  const std::uint64_t freeSize = bigEndianAt(caf, 56, 8);
  const std::size_t data = 64 + freeSize;
  EXPECT_EQ(caf.substr(data, 4), "data");
  EXPECT_EQ(bigEndianAt(caf, data + 4, 8), 4u + pcm.size());
  EXPECT_EQ(bigEndianAt(caf, data + 12, 4), 0u) << "edit count";
  EXPECT_EQ(data + 16, 4096u);
  EXPECT_EQ(caf.substr(4096), pcm);

  EXPECT_EQ(cafDurationSeconds(caf), 3.0);
  EXPECT_EQ(cafDurationSeconds(makeCafFile({}, AudioRecorderSettings{})), 0.0);
}

TEST(CafFileTest, DurationOfFilesItCannotRead) {
  const std::string good = makeCafFile(std::string(16000, '\0'), AudioRecorderSettings{});
  const std::size_t dataSizeAt = 4096 - 16 + 4;
  auto withDataSize = [&](std::uint64_t size) {
    std::string caf = good;
    for (int i = 0; i < 8; ++i) caf[dataSizeAt + i] = static_cast<char>(size >> (56 - 8 * i));
    return caf;
  };
  EXPECT_EQ(cafDurationSeconds(withDataSize(~std::uint64_t{0})), 1.0) << "unknown size runs to the end";
  EXPECT_FALSE(cafDurationSeconds(withDataSize(16005))) << "past the end";
  EXPECT_FALSE(cafDurationSeconds(good.substr(0, 100))) << "cut before the data";
  EXPECT_FALSE(cafDurationSeconds("RIFF0000WAVEfmt "));
  std::string noRate = good;
  for (int i = 20; i < 28; ++i) noRate[i] = 0;
  EXPECT_FALSE(cafDurationSeconds(noRate));
}

}  // namespace
}  // namespace kit
