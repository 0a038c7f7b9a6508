#include "kit/services/testing/FakeAudioService.h"

#include <gtest/gtest.h>

#include "kit/base/Files.h"
#include "kit/services/CafFile.h"
#include "kit/testing/TestEnvironment.h"

namespace kit::testing {
namespace {

using namespace std::chrono_literals;

class RecordingDelegate : public AudioRecorderDelegate, public AudioPlayerDelegate {
 public:
  void audioRecorderDidFinishRecording(AudioRecorder&, bool successfully) override {
    recordings.push_back(successfully);
  }
  void audioPlayerDidFinishPlaying(AudioPlayer&, bool successfully) override { playings.push_back(successfully); }
  void audioPlayerBeginInterruption(AudioPlayer& player) override {
    interruptions.push_back(player.isPlaying() ? "begin while playing" : "begin");
  }
  void audioPlayerEndInterruption(AudioPlayer&, int options) override {
    interruptions.push_back("end " + std::to_string(options));
  }

  std::vector<bool> recordings;
  std::vector<bool> playings;
  std::vector<std::string> interruptions;
  WeakPtrFactory<RecordingDelegate> weakFactory{this};
};

class FakeAudioServiceTest : public ::testing::Test {
 protected:
  std::string path(const char* name) { return joinPath(env_.context().sandbox().cachesPath(), name); }

  TestEnvironment env_;
  FakeAudioService& audio_ = FakeAudioService::install();
  RecordingDelegate delegate_;
};

TEST_F(FakeAudioServiceTest, RecorderWritesTheHeardPcmAsCafAndReportsLater) {
  EXPECT_EQ(&AudioService::current(), &audio_);
  std::string pcm;
  for (int i = 0; i < 40000; ++i) pcm.push_back(static_cast<char>(i));
  audio_.setInputPcm(pcm);
  std::unique_ptr<AudioRecorder> recorder = audio_.createRecorder(path("a.caf"), {});
  ASSERT_TRUE(recorder);
  recorder->setDelegate(delegate_.weakFactory.weakPtr());
  ASSERT_TRUE(recorder->record());
  env_.fastForwardBy(2s);
  recorder->stop();
  EXPECT_TRUE(delegate_.recordings.empty()) << "reported from the main queue, not inside stop()";
  env_.runUntilIdle();
  EXPECT_EQ(delegate_.recordings, std::vector<bool>{true});

  // Two seconds keep 32000 bytes of the input.
  const std::optional<std::string> caf = readFile(path("a.caf"));
  ASSERT_TRUE(caf);
  EXPECT_EQ(caf->substr(4096), pcm.substr(0, 32000));
  EXPECT_EQ(cafDurationSeconds(*caf), 2.0);
}

TEST_F(FakeAudioServiceTest, RecordingPastTheInputIsSilenceAndALimitEndsIt) {
  audio_.setInputPcm(std::string(100, '\x7F'));
  std::unique_ptr<AudioRecorder> recorder = audio_.createRecorder(path("b.caf"), {});
  recorder->setDelegate(delegate_.weakFactory.weakPtr());
  recorder->setMeteringEnabled(true);
  audio_.setInputPower(-20);
  ASSERT_TRUE(recorder->recordForDuration(60s));
  recorder->updateMeters();
  EXPECT_EQ(recorder->averagePowerForChannel(0), -20.0f);
  env_.fastForwardBy(59s);
  EXPECT_TRUE(recorder->isRecording());
  env_.fastForwardBy(2s);
  EXPECT_FALSE(recorder->isRecording());
  EXPECT_EQ(delegate_.recordings, std::vector<bool>{true});
  const std::string caf = *readFile(path("b.caf"));
  EXPECT_EQ(caf.size(), 4096u + 60 * 16000);
  EXPECT_EQ(caf.substr(4096, 100), std::string(100, '\x7F'));
  EXPECT_EQ(caf.back(), '\0');
}

TEST_F(FakeAudioServiceTest, DestroyedRecorderNeverReports) {
  std::unique_ptr<AudioRecorder> recorder = audio_.createRecorder(path("c.caf"), {});
  recorder->setDelegate(delegate_.weakFactory.weakPtr());
  recorder->record();
  recorder->stop();
  recorder.reset();
  env_.runUntilIdle();
  EXPECT_TRUE(delegate_.recordings.empty());

  audio_.setHasInputDevice(false);
  EXPECT_FALSE(audio_.createRecorder(path("d.caf"), {}));
}

TEST_F(FakeAudioServiceTest, PlayerPlaysAWavForItsDuration) {
  // A one-second WAV: 16000 bytes of 8000 Hz mono 16-bit PCM.
  const std::string wav = makeWavFile(std::string(16000, '\0'));
  ASSERT_TRUE(writeFileAtomically(path("one.wav"), wav));
  ASSERT_TRUE(writeFileAtomically(path("not.wav"), "#!AMR\n"));

  EXPECT_FALSE(audio_.createPlayer(path("missing.wav")));
  EXPECT_FALSE(audio_.createPlayer(path("not.wav")));
  std::unique_ptr<AudioPlayer> player = audio_.createPlayer(path("one.wav"));
  ASSERT_TRUE(player);
  EXPECT_EQ(player->duration(), 1.0);
  player->setDelegate(delegate_.weakFactory.weakPtr());
  ASSERT_TRUE(player->play());
  env_.fastForwardBy(999ms);
  EXPECT_TRUE(player->isPlaying());
  env_.fastForwardBy(1ms);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(delegate_.playings, std::vector<bool>{true});
  EXPECT_EQ(audio_.playedPaths(), std::vector<std::string>{path("one.wav")});

  // stop() ends without a report.
  player->play();
  player->stop();
  env_.fastForwardBy(2s);
  EXPECT_EQ(delegate_.playings.size(), 1u);
}

TEST_F(FakeAudioServiceTest, PauseKeepsThePlaceAndAnInterruptionPausesBeforeItsReport) {
  ASSERT_TRUE(writeFileAtomically(path("two.wav"), makeWavFile(std::string(32000, '\0'))));
  std::unique_ptr<AudioPlayer> owned = audio_.createPlayer(path("two.wav"));
  ASSERT_TRUE(owned);
  auto& player = static_cast<FakeAudioPlayer&>(*owned);
  player.setDelegate(delegate_.weakFactory.weakPtr());
  player.pause();  // not playing: nothing to keep
  player.play();
  env_.fastForwardBy(500ms);
  player.pause();
  EXPECT_FALSE(player.isPlaying());
  env_.fastForwardBy(10s);
  EXPECT_TRUE(delegate_.playings.empty());
  player.play();  // 1.5 s left
  env_.fastForwardBy(500ms);
  player.beginInterruption();
  EXPECT_FALSE(player.isPlaying());
  env_.fastForwardBy(10s);
  player.endInterruption(1);
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(delegate_.interruptions, (std::vector<std::string>{"begin", "end 1"}));
  player.play();  // 1 s left
  env_.fastForwardBy(999ms);
  EXPECT_TRUE(delegate_.playings.empty());
  env_.fastForwardBy(1ms);
  EXPECT_EQ(delegate_.playings, std::vector<bool>{true});

  // A stop forgets the place: the next play lasts the whole sound.
  player.play();
  env_.fastForwardBy(1s);
  player.pause();
  player.stop();
  player.play();
  env_.fastForwardBy(1999ms);
  EXPECT_TRUE(player.isPlaying());
  env_.fastForwardBy(1ms);
  EXPECT_EQ(delegate_.playings, (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace kit::testing
