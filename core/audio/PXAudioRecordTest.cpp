#include "core/audio/PXAudioRecord.h"

#include <gtest/gtest.h>

#include "core/audio/PXAmrConversion.h"
#include "core/audio/testing/PXAudioFixtures.h"
#include "kit/base/Files.h"
#include "kit/services/testing/FakeAudioService.h"
#include "kit/testing/TestEnvironment.h"

namespace {

using namespace std::chrono_literals;

class RecordDelegate : public PXAudioRecordDelegate {
 public:
  void audioRecordFinished(const std::string& amrPath, float recordLength) override {
    finished.push_back({amrPath, recordLength});
  }
  void audioRecordMeterUpdate(double level) override { levels.push_back(level); }

  struct Finish {
    std::string amrPath;
    float length;
  };
  std::vector<Finish> finished;
  std::vector<double> levels;
  kit::WeakPtrFactory<RecordDelegate> weakFactory{this};
};

class PXAudioRecordTest : public ::testing::Test {
 protected:
  PXAudioRecordTest() {
    const PXBytes pcm = px_testing::speechLikePcm(70 * 8000);
    audio_.setInputPcm(std::string(pcm.begin(), pcm.end()));
    record_.setDelegate(delegate_.weakFactory.weakPtr());
  }

  std::string cachePath(const std::string& name) {
    return kit::joinPath(env_.context().sandbox().cachesPath(), name);
  }

  kit::testing::TestEnvironment env_;
  kit::testing::FakeAudioService& audio_ = kit::testing::FakeAudioService::install();
  PXAudioRecord& record_ = PXAudioRecord::sharedInstance();
  RecordDelegate delegate_;
};

TEST_F(PXAudioRecordTest, ThreeSecondRecordingBecomesA4806ByteAmrFile) {
  const std::string caf = cachePath("imRecord_1.caf");
  record_.startForFilePath(caf, false);
  EXPECT_EQ(audio_.session().category(), kit::AudioSessionCategory::kPlayAndRecord);
  EXPECT_TRUE(audio_.session().isActive());
  ASSERT_TRUE(record_.recorder());
  EXPECT_TRUE(record_.recorder()->isRecording());
  EXPECT_EQ(record_.recordPath(), caf);
  const double started = record_.recordTime();

  env_.fastForwardBy(3s);
  record_.stopRecord();
  env_.runUntilIdle();

  ASSERT_EQ(delegate_.finished.size(), 1u);
  EXPECT_EQ(delegate_.finished[0].amrPath, cachePath("imRecord_1.amr"));
  EXPECT_FLOAT_EQ(delegate_.finished[0].length, 3.0f);
  EXPECT_DOUBLE_EQ(record_.recordTime(), 3.0) << "started at " << started;
  EXPECT_FALSE(kit::fileExists(caf));
  const std::optional<std::string> amr = kit::readFile(cachePath("imRecord_1.amr"));
  ASSERT_TRUE(amr);
  EXPECT_EQ(amr->size(), 6u + 150 * 32);
  EXPECT_EQ(amr->substr(0, 6), "#!AMR\n");
  // And it decodes to 150 frames of speech.
  const std::optional<PXBytes> wav =
      decodeAmrToWav(std::span(reinterpret_cast<const std::uint8_t*>(amr->data()), amr->size()));
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->size(), kPXWavHeaderSize + 150 * 320);
}

TEST_F(PXAudioRecordTest, SixtySecondsEndTheRecordingByThemselves) {
  record_.startForFilePath(cachePath("long.caf"), false);
  env_.fastForwardBy(59s);
  EXPECT_TRUE(delegate_.finished.empty());
  env_.fastForwardBy(5s);
  ASSERT_EQ(delegate_.finished.size(), 1u);
  EXPECT_FLOAT_EQ(delegate_.finished[0].length, 60.0f);
  EXPECT_EQ(kit::readFile(cachePath("long.amr"))->size(), 6u + 3000 * 32);
}

TEST_F(PXAudioRecordTest, AmrPathReplacesOnlyTheFinalExtension) {
  struct Case {
    const char* recordPath;
    const char* amrPath;
  };
  const Case kCases[] = {
      {"/home/Library/Caches/imRecord_7.caf", "/home/Library/Caches/imRecord_7.amr"},
      {"/home/cafe/decaf/imRecord.caf", "/home/cafe/decaf/imRecord.amr"},
      {"/home/a.caf.caf", "/home/a.caf.amr"},
      {"/home/cafe/voice.rec", "/home/cafe/voice.rec.amr"},
      {"/home/decaf", "/home/decaf.amr"},
      {".caf", ".amr"},
      {"/home/voice", "/home/voice.amr"},
      {"/home/voice.CAF", "/home/voice.CAF.amr"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.recordPath);
    EXPECT_EQ(PXAudioRecord::amrPathForRecordPath(c.recordPath), c.amrPath);
  }
}

TEST_F(PXAudioRecordTest, RecordingInAFolderNamedLikeCafeIsKept) {
  const std::string folder = cachePath("cafe");
  ASSERT_TRUE(kit::makeDirectories(folder));
  record_.startForFilePath(folder + "/imRecord_2.caf", false);
  env_.fastForwardBy(1s);
  record_.stopRecord();
  env_.runUntilIdle();
  ASSERT_EQ(delegate_.finished.size(), 1u);
  EXPECT_EQ(delegate_.finished[0].amrPath, folder + "/imRecord_2.amr");
  EXPECT_TRUE(kit::fileExists(folder + "/imRecord_2.amr"));
}

TEST_F(PXAudioRecordTest, MetersEveryTenthOfASecondNeverBelowMinus45UntilStopped) {
  audio_.setInputPower(-12.5f);
  record_.startForFilePath(cachePath("m.caf"), true);
  env_.fastForwardBy(300ms);
  EXPECT_EQ(delegate_.levels, (std::vector<double>{-12.5, -12.5, -12.5}));
  audio_.setInputPower(-80);
  env_.fastForwardBy(100ms);
  EXPECT_EQ(delegate_.levels.back(), -45);

  // The reports go on after the finish until the client stops them.
  record_.stopRecord();
  env_.fastForwardBy(200ms);
  EXPECT_EQ(delegate_.finished.size(), 1u);
  EXPECT_EQ(delegate_.levels.size(), 6u);
  record_.stopUpdateMeters();
  EXPECT_FALSE(record_.isUpdatingMeters());
  env_.fastForwardBy(1s);
  EXPECT_EQ(delegate_.levels.size(), 6u);
}

TEST_F(PXAudioRecordTest, StartsThatDoNothing) {
  record_.startForFilePath(cachePath("a.caf"), false);
  record_.startForFilePath(cachePath("b.caf"), true);  // while recording
  EXPECT_EQ(audio_.recordersCreated(), 1);
  EXPECT_EQ(record_.recordPath(), cachePath("a.caf"));
  EXPECT_FALSE(record_.isUpdatingMeters());
  record_.stopRecord();
  env_.runUntilIdle();
  delegate_.finished.clear();

  audio_.session().setFailSetCategory(true);
  record_.startForFilePath(cachePath("c.caf"), true);
  EXPECT_EQ(audio_.recordersCreated(), 1);
  audio_.session().setFailSetCategory(false);

  // No microphone: nothing recorded, reported or metered.
  audio_.setHasInputDevice(false);
  ASSERT_TRUE(kit::writeFileAtomically(cachePath("d.caf"), "old"));
  record_.startForFilePath(cachePath("d.caf"), true);
  EXPECT_FALSE(kit::fileExists(cachePath("d.caf"))) << "an existing file is removed first";
  EXPECT_FALSE(record_.recorder());
  record_.stopRecord();
  env_.fastForwardBy(61s);
  EXPECT_TRUE(delegate_.finished.empty());
  EXPECT_TRUE(delegate_.levels.empty());
}

TEST_F(PXAudioRecordTest, NewRecordingBeforeTheLastReportLosesNeither) {
  record_.startForFilePath(cachePath("first.caf"), false);
  env_.fastForwardBy(1s);
  record_.stopRecord();
  record_.startForFilePath(cachePath("second.caf"), false);  // the first report is still queued
  env_.fastForwardBy(2s);
  record_.stopRecord();
  env_.runUntilIdle();

  ASSERT_EQ(delegate_.finished.size(), 2u);
  EXPECT_EQ(delegate_.finished[0].amrPath, cachePath("first.amr"));
  EXPECT_FLOAT_EQ(delegate_.finished[0].length, 1.0f);
  EXPECT_EQ(delegate_.finished[1].amrPath, cachePath("second.amr"));
  EXPECT_FLOAT_EQ(delegate_.finished[1].length, 2.0f);
  EXPECT_EQ(kit::readFile(cachePath("first.amr"))->size(), 6u + 50 * 32);
  EXPECT_EQ(kit::readFile(cachePath("second.amr"))->size(), 6u + 100 * 32);
}

TEST_F(PXAudioRecordTest, ARecorderThatHasReportedGoesWithTheNextRecording) {
  for (const char* name : {"a.caf", "b.caf", "c.caf", "d.caf"}) {
    record_.startForFilePath(cachePath(name), false);
    env_.fastForwardBy(1s);
    record_.stopRecord();
    env_.runUntilIdle();
  }
  EXPECT_EQ(delegate_.finished.size(), 4u);
  EXPECT_EQ(record_.recordersHeldForTesting(), 1u);
  // One stopped but not yet reported is still kept, and reports.
  record_.startForFilePath(cachePath("e.caf"), false);
  record_.stopRecord();
  record_.startForFilePath(cachePath("f.caf"), false);
  EXPECT_EQ(record_.recordersHeldForTesting(), 2u);
  env_.runUntilIdle();
  EXPECT_EQ(delegate_.finished.size(), 5u);
  EXPECT_EQ(record_.recordersHeldForTesting(), 1u);
}

TEST_F(PXAudioRecordTest, UnreadableRecordingReportsTheWallClockLengthAndNoFile) {
  record_.startForFilePath(cachePath("gone.caf"), false);
  env_.fastForwardBy(2s);
  record_.stopRecord();
  kit::removeFile(cachePath("gone.caf"));  // before the report arrives
  env_.clock().jumpBy(500ms);
  env_.runUntilIdle();
  ASSERT_EQ(delegate_.finished.size(), 1u);
  EXPECT_FLOAT_EQ(delegate_.finished[0].length, 2.5f);
  EXPECT_FALSE(kit::fileExists(cachePath("gone.amr")));
}

}  // namespace
