#include "core/audio/PXAmrConversion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/audio/testing/PXAudioFixtures.h"

namespace {

using px_testing::appendBigEndian;
using px_testing::bytesOf;
using px_testing::makeCaf;
using px_testing::speechLikePcm;

std::uint32_t u32le(const PXBytes& data, std::size_t at) {
  return data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) | (std::uint32_t{data[at + 3]} << 24);
}
std::uint16_t u16le(const PXBytes& data, std::size_t at) {
  return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
}
std::string text(const PXBytes& data, std::size_t at, std::size_t length) {
  return std::string(reinterpret_cast<const char*>(data.data() + at), length);
}

// An AMR file of `frames` 12.2 kbit/s frames made by the real encoder.
PXBytes amrOfFrames(int frames) { return encodePcmToAmr(speechLikePcm(frames * 160), 1, 16); }

void expectWavHeader(const PXBytes& wav, std::uint32_t frames) {
  ASSERT_GE(wav.size(), kPXWavHeaderSize);
  EXPECT_EQ(text(wav, 0, 4), "RIFF");
  EXPECT_EQ(u32le(wav, 4), frames * 320 + 40);
  EXPECT_EQ(text(wav, 8, 8), "WAVEfmt ");
  EXPECT_EQ(u32le(wav, 16), 20u);
  EXPECT_EQ(u16le(wav, 20), 1);
  EXPECT_EQ(u16le(wav, 22), 1);
  EXPECT_EQ(u32le(wav, 24), 8000u);
  EXPECT_EQ(u32le(wav, 28), 16000u);
  EXPECT_EQ(u16le(wav, 32), 2);
  EXPECT_EQ(u16le(wav, 34), 16);
  EXPECT_EQ(u32le(wav, 36), 0u);
  EXPECT_EQ(text(wav, 40, 4), "data");
  EXPECT_EQ(u32le(wav, 44), frames * 320);
  EXPECT_EQ(wav.size(), kPXWavHeaderSize + frames * 320);
}

TEST(PXAmrConversionTest, ThreeSecondsOfCafGive150FramesIn4806Bytes) {
  // 48000 bytes of samples after the 4-byte edit count: the edit count is read
  // as two leading samples and the last 4 bytes are a partial frame.
  const PXBytes caf = makeCaf(speechLikePcm(24000));
  const std::optional<PXBytes> amr = encodeCafToAmr(caf, 1, 16);
  ASSERT_TRUE(amr);
  ASSERT_EQ(amr->size(), 4806u);
  EXPECT_EQ(text(*amr, 0, 6), "#!AMR\n");
  for (std::size_t at = 6; at < amr->size(); at += 32) {
    EXPECT_EQ((*amr)[at] >> 3 & 0x0F, 7) << "frame at " << at;
  }
}

TEST(PXAmrConversionTest, FindsTheAudioOnlyInTheRecordersLayout) {
  const PXBytes pcm(400, 0x11);
  const PXBytes good = makeCaf(pcm, /*freeSize=*/100);
  const std::size_t goodOffset = 8 + 12 + 32 + 12 + 100 + 12;

  auto withSizeAt = [&](std::size_t at, std::uint64_t size) {
    PXBytes caf = good;
    for (int i = 0; i < 8; ++i) caf[at + i] = static_cast<std::uint8_t>(size >> (56 - 8 * i));
    return caf;
  };
  const std::size_t descSize = 12, freeSize = 12 + 12 + 32, dataSize = freeSize + 12 + 100;
  PXBytes swapped = good;
  std::memcpy(swapped.data() + 8, "free", 4);
  PXBytes notCaf = good;
  notCaf[0] = 'C';

  struct Case {
    const char* name;
    PXBytes caf;
    std::size_t expected;
  };
  const Case kCases[] = {
      {"recorder layout", good, goodOffset},
      {"data of unknown size runs to the end", withSizeAt(dataSize, ~std::uint64_t{0}), goodOffset},
      {"no caff magic", notCaf, 0},
      {"chunks out of order", swapped, 0},
      {"free size zero", withSizeAt(freeSize, 0), 0},
      {"size only in the high 32 bits", withSizeAt(descSize, std::uint64_t{1} << 32), 0},
      {"desc runs past the end", withSizeAt(descSize, good.size()), 0},
      {"free runs past the end", withSizeAt(freeSize, 0x7FFFFFFFFFFFFFF0), 0},
      {"data runs past the end", withSizeAt(dataSize, pcm.size() + 5), 0},
      {"cut inside a chunk header", PXBytes(good.begin(), good.begin() + 60), 0},
      {"empty", PXBytes{}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cafDataOffset(c.caf), c.expected);
  }
}

TEST(PXAmrConversionTest, UnrecognisedCafIsEncodedWholeAndNothingLeftGivesNothing) {
  const PXBytes raw = speechLikePcm(400);  // 800 bytes: two whole frames
  const std::optional<PXBytes> amr = encodeCafToAmr(raw, 1, 16);
  ASSERT_TRUE(amr);
  EXPECT_EQ(amr->size(), 6u + 2 * 32);

  EXPECT_FALSE(encodeCafToAmr({}, 1, 16));
  // The edit count alone is less than a frame: the magic alone.
  EXPECT_EQ(encodeCafToAmr(makeCaf({}), 1, 16), bytesOf("#!AMR\n"));
  // A "data" chunk of unknown size with no byte after its header: nothing to encode.
  PXBytes noAudio = makeCaf({});
  noAudio.resize(noAudio.size() - 4);
  std::fill(noAudio.end() - 8, noAudio.end(), 0xFF);
  EXPECT_EQ(cafDataOffset(noAudio), noAudio.size());
  EXPECT_FALSE(encodeCafToAmr(noAudio, 1, 16));
}

TEST(PXAmrConversionTest, ReadsEachPcmLayout) {
  struct Case {
    const char* name;
    int channels, bits;
    std::size_t bytes;
    std::vector<std::uint8_t> firstBytes;
    std::int16_t firstSample;
  };
  const Case kCases[] = {
      {"mono 16", 1, 16, 320, {0x34, 0x12}, 0x1234},
      {"stereo 16 averages", 2, 16, 640, {0x64, 0x00, 0xC8, 0x00}, 150},
      {"stereo 16 negative", 2, 16, 640, {0x00, 0x80, 0x00, 0x80}, -32768},
      {"mono 8 unsigned", 1, 8, 160, {0xFF}, 0xFF << 7},
      {"stereo 8 first channel", 2, 8, 320, {0x80, 0x01}, 0x80 << 7},
      {"24-bit unsupported", 1, 24, 0, {}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PXBytes in(640, 0);
    std::copy(c.firstBytes.begin(), c.firstBytes.end(), in.begin());
    std::int16_t out[160] = {};
    EXPECT_EQ(readPcmFrame(out, in.data(), c.channels, c.bits), c.bytes);
    EXPECT_EQ(out[0], c.firstSample);
  }
  // 8-bit stereo: one frame is 320 bytes, so three frames need 960 bytes.
  EXPECT_EQ(encodePcmToAmr(PXBytes(959, 0x80), 2, 8).size(), 6u + 2 * 32);
  EXPECT_EQ(encodePcmToAmr(PXBytes(960, 0x80), 3, 16).size(), 6u);
}

TEST(PXAmrConversionTest, DecodesNFramesToAWavOfNTimes320Bytes) {
  for (int frames : {1, 2, 150}) {
    SCOPED_TRACE(frames);
    const std::optional<PXBytes> wav = decodeAmrToWav(amrOfFrames(frames));
    ASSERT_TRUE(wav);
    expectWavHeader(*wav, static_cast<std::uint32_t>(frames));
  }
}

TEST(PXAmrConversionTest, RoundTripKeepsTheSignal) {
  // The codec delays and colours the signal; the decoded speech must still
  // carry most of the input's energy at the same pitch period.
  const PXBytes pcm = speechLikePcm(8000);
  const std::optional<PXBytes> wav = decodeAmrToWav(encodePcmToAmr(pcm, 1, 16));
  ASSERT_TRUE(wav);
  expectWavHeader(*wav, 50);
  double inEnergy = 0, outEnergy = 0;
  for (std::size_t i = 0; i < pcm.size(); i += 2) {
    const double in = static_cast<std::int16_t>(pcm[i] | (pcm[i + 1] << 8));
    const double out = static_cast<std::int16_t>((*wav)[48 + i] | ((*wav)[48 + i + 1] << 8));
    inEnergy += in * in;
    outEnergy += out * out;
  }
  EXPECT_GT(outEnergy, inEnergy * 0.3);
  EXPECT_LT(outEnergy, inEnergy * 2.0);
}

TEST(PXAmrConversionTest, DecodingEdgeCases) {
  const PXBytes amr = amrOfFrames(3);

  EXPECT_FALSE(decodeAmrToWav({})) << "empty";
  EXPECT_FALSE(decodeAmrToWav(bytesOf("RIFF....WAVE"))) << "not AMR";

  // A first frame without speech (modes 8 to 15), or one cut short, leaves the AMR as it is.
  for (std::uint8_t header : {0x44, 0x7C}) {
    PXBytes noSpeech = bytesOf("#!AMR\n");
    noSpeech.push_back(header);
    noSpeech.insert(noSpeech.end(), amr.begin() + 6, amr.end());
    EXPECT_EQ(decodeAmrToWav(noSpeech), noSpeech) << int{header};
  }
  const PXBytes cutFirst(amr.begin(), amr.begin() + 6 + 31);
  EXPECT_EQ(decodeAmrToWav(cutFirst), cutFirst);
  const PXBytes headerLast(amr.begin(), amr.begin() + 7);
  EXPECT_EQ(decodeAmrToWav(headerLast), headerLast);

  // A partial last frame is dropped; a whole frame ending at the end is kept.
  const PXBytes cutLast(amr.begin(), amr.end() - 1);
  expectWavHeader(*decodeAmrToWav(cutLast), 2);

  // Bytes of another mode are skipped until the first frame's header byte returns.
  PXBytes mixed(amr.begin(), amr.begin() + 6 + 32);
  const std::uint8_t otherMode[13] = {0x04, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  mixed.insert(mixed.end(), std::begin(otherMode), std::end(otherMode));
  mixed.insert(mixed.end(), amr.begin() + 6 + 32, amr.end());
  expectWavHeader(*decodeAmrToWav(mixed), 3);
}

TEST(PXAmrConversionTest, NextFrameScansForTheFirstHeaderByte) {
  const PXBytes data = {0x00, 0x00, 0x3C, 1, 2, 3, 0x3C, 9};
  std::uint8_t frame[64] = {};
  // Frame size 4 for the scan: bytes advanced = skipped + frame.
  EXPECT_EQ(readNextAmrFrame(data, 0, frame, 4, 0x3C), 2u + 4u);
  EXPECT_EQ(frame[3], 3);
  EXPECT_EQ(readNextAmrFrame(data, 6, frame, 4, 0x3C), 0u) << "frame runs past the end";
  EXPECT_EQ(readNextAmrFrame(data, 6, frame, 2, 0x3C), 2u) << "frame ends at the end";
  EXPECT_EQ(readNextAmrFrame(data, 0, frame, 1, 0x3C), 0u) << "no speech";
  EXPECT_EQ(readNextAmrFrame(data, 8, frame, 2, 0x3C), 0u);
}

// A 3GP file as phones write it: "ftyp" with `brands` compatible brands, then a
// box holding the AMR frames; `ftypSizeDelta` and `boxSizeDelta` bend the sizes.
PXBytes make3gp(const PXBytes& frames, int brands = 2, std::int64_t ftypSizeDelta = 0, std::int64_t boxSizeDelta = 0) {
  PXBytes out;
  appendBigEndian(out, static_cast<std::uint32_t>(16 + 4 * brands + ftypSizeDelta), 4);
  for (const char* part : {"ftyp", "3gp4", "\0\0\0\0"}) out.insert(out.end(), part, part + 4);
  for (int i = 0; i < brands; ++i) out.insert(out.end(), {'3', 'g', 'p', '4'});
  appendBigEndian(out, static_cast<std::uint32_t>(8 + frames.size() + boxSizeDelta), 4);
  out.insert(out.end(), {'m', 'd', 'a', 't'});
  out.insert(out.end(), frames.begin(), frames.end());
  out.insert(out.end(), {'m', 'o', 'o', 'v'});  // a trailing box, left out of the AMR
  return out;
}

TEST(PXAmrConversionTest, ExtractsAmrFrom3gp) {
  const PXBytes amr = amrOfFrames(4);
  const PXBytes frames(amr.begin() + 6, amr.end());

  // A 24-byte "ftyp" box: the audio box starts at offset 24.
  const PXBytes threeGp = make3gp(frames, 2);
  EXPECT_EQ(text(threeGp, 24 + 4, 4), "mdat");
  EXPECT_EQ(amrFrom3gpData(threeGp), amr);
  expectWavHeader(*decodeAmrToWav(threeGp), 4);

  // Fewer than one brand: the box is taken at 16.
  EXPECT_EQ(amrFrom3gpData(make3gp(frames, 0)), amr);
}

TEST(PXAmrConversionTest, ImpossibleBoxSizesAreNot3gp) {
  const PXBytes amr = amrOfFrames(4);
  const PXBytes frames(amr.begin() + 6, amr.end());
  struct Case {
    const char* name;
    PXBytes data;
  };
  const PXBytes whole = make3gp(frames);
  PXBytes noFtyp = whole;
  std::memcpy(noFtyp.data() + 4, "moov", 4);
  const Case kCases[] = {
      {"audio box claims more than the data", make3gp(frames, 2, 0, 5)},
      {"audio box claims 4 GB", make3gp(frames, 2, 0, 0xFFFFFF00)},
      {"audio box smaller than its header", make3gp(frames, 2, 0, -static_cast<std::int64_t>(frames.size()) - 1)},
      {"ftyp claims more than the data", make3gp(frames, 2, 1000)},
      {"ftyp smaller than its header", make3gp(frames, 2, -10 - 8)},
      {"49 bytes", PXBytes(whole.begin(), whole.begin() + 49)},
      {"no ftyp", noFtyp},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(amrFrom3gpData(c.data), c.data);
    EXPECT_FALSE(decodeAmrToWav(c.data));
  }
}

}  // namespace
