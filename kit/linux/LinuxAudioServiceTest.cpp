#include "kit/linux/LinuxAudioService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "kit/base/Files.h"
#include "kit/services/CafFile.h"
#include "kit/services/testing/FakeAudioService.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

using namespace std::chrono_literals;

class Delegate : public AudioRecorderDelegate, public AudioPlayerDelegate {
 public:
  void audioRecorderDidFinishRecording(AudioRecorder&, bool successfully) override {
    recorded = successfully ? 1 : -1;
  }
  void audioPlayerDidFinishPlaying(AudioPlayer&, bool successfully) override { played = successfully ? 1 : -1; }

  int recorded = 0;  // 1 success, -1 failure
  int played = 0;
  WeakPtrFactory<Delegate> weakFactory{this};
};

// Runs SDL with the given audio driver for one test; "disk" reads the
// microphone from in.raw and plays into out.raw in the test's home.
class LinuxAudioServiceTest : public ::testing::Test {
 protected:
  void useDriver(const char* driver) {
    setenv("SDL_AUDIODRIVER", driver, 1);
    setenv("SDL_DISKAUDIOFILEIN", path("in.raw").c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", path("out.raw").c_str(), 1);
    service_ = std::make_unique<LinuxAudioService>();
  }
  void TearDown() override {
    service_.reset();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILEIN");
    unsetenv("SDL_DISKAUDIOFILE");
  }
  std::string path(const char* name) { return joinPath(env_.homePath(), name); }
  // A tenth of a second of one repeated sample.
  static std::string tenthOfASecond() {
    std::string pcm;
    for (int i = 0; i < 800; ++i) pcm += std::string("\x00\x10", 2);
    return pcm;
  }
  // A player of `pcm` on the disk driver, reporting to delegate_; null when that cannot be made.
  std::unique_ptr<AudioPlayer> diskPlayer(const std::string& pcm) {
    useDriver("disk");
    if (!service_->isAvailable() || !writeFileAtomically(path("a.wav"), testing::makeWavFile(pcm))) return nullptr;
    std::unique_ptr<AudioPlayer> player = service_->createPlayer(path("a.wav"));
    if (player) player->setDelegate(delegate_.weakFactory.weakPtr());
    return player;
  }

  // One second of a constant 0x1234 on the microphone of the disk driver,
  // recorded into a.caf (metered, reporting to delegate_) for up to 60 s;
  // null when it does not record.
  std::unique_ptr<AudioRecorder> recordHeard() {
    for (int i = 0; i < 8000; ++i) heard_ += std::string("\x34\x12", 2);
    if (!writeFileAtomically(path("in.raw"), heard_)) return nullptr;
    useDriver("disk");
    std::unique_ptr<AudioRecorder> recorder = service_->createRecorder(path("a.caf"), {});
    if (!recorder) return nullptr;
    recorder->setDelegate(delegate_.weakFactory.weakPtr());
    recorder->setMeteringEnabled(true);
    if (!recorder->prepareToRecord() || !recorder->recordForDuration(60s)) return nullptr;
    return recorder;
  }

  testing::TestEnvironment env_;
  std::string heard_;  // what recordHeard() plays into the microphone
  std::unique_ptr<LinuxAudioService> service_;
  Delegate delegate_;
};

TEST_F(LinuxAudioServiceTest, WithoutADeviceRecordingFailsAndPlayingReportsAFailedFinish) {
  useDriver("no-such-driver");
  EXPECT_FALSE(service_->isAvailable());
  EXPECT_FALSE(service_->createRecorder(path("a.caf"), {}));

  ASSERT_TRUE(writeFileAtomically(path("a.wav"), testing::makeWavFile(std::string(1600, '\0'))));
  std::unique_ptr<AudioPlayer> player = service_->createPlayer(path("a.wav"));
  ASSERT_TRUE(player);
  EXPECT_DOUBLE_EQ(player->duration(), 0.1);
  player->setDelegate(delegate_.weakFactory.weakPtr());
  EXPECT_FALSE(player->play());
  EXPECT_FALSE(player->isPlaying());
  env_.runUntilIdle();
  EXPECT_EQ(delegate_.played, -1);
}

TEST_F(LinuxAudioServiceTest, RefusesFilesThatAreNotWav) {
  useDriver("disk");
  ASSERT_TRUE(writeFileAtomically(path("a.wav"), "#!AMR\n0123456789"));
  EXPECT_FALSE(service_->createPlayer(path("a.wav")));
  EXPECT_FALSE(service_->createPlayer(path("missing.wav")));
}

TEST_F(LinuxAudioServiceTest, PlaysToTheEndThroughTheDevice) {
  const std::string pcm = tenthOfASecond();
  std::unique_ptr<AudioPlayer> player = diskPlayer(pcm);
  ASSERT_TRUE(player);
  player->setVolume(1.0f);
  ASSERT_TRUE(player->play());
  EXPECT_TRUE(player->isPlaying());
  ASSERT_TRUE(env_.runUntil([&] { return delegate_.played != 0; }));
  EXPECT_EQ(delegate_.played, 1);
  EXPECT_FALSE(player->isPlaying());
  // The device got the whole sound. It may have played silence before it: an
  // open device plays silence until it is unpaused, which a slow build can see.
  const std::string out = readFile(path("out.raw")).value_or("");
  EXPECT_NE(out.find(pcm), std::string::npos);
}

TEST_F(LinuxAudioServiceTest, PlayAfterPauseGoesOnToTheEnd) {
  const std::string pcm = tenthOfASecond();
  std::unique_ptr<AudioPlayer> player = diskPlayer(pcm);
  ASSERT_TRUE(player);
  ASSERT_TRUE(player->play());
  player->pause();
  EXPECT_FALSE(player->isPlaying());
  ASSERT_TRUE(player->play());
  EXPECT_TRUE(player->isPlaying());
  ASSERT_TRUE(env_.runUntil([&] { return delegate_.played != 0; }));
  EXPECT_EQ(delegate_.played, 1);
  // Every sample reached the device once, with silence wherever the pause fell.
  const std::string out = readFile(path("out.raw")).value_or("");
  EXPECT_EQ(std::count(out.begin(), out.end(), '\x10'), 800);
}

TEST_F(LinuxAudioServiceTest, RecordsTheMicrophoneIntoACafFile) {
  std::unique_ptr<AudioRecorder> recorder = recordHeard();
  ASSERT_TRUE(recorder);
  ASSERT_TRUE(env_.runUntil([&] { return recorder->currentTime() >= 200ms; }));
  recorder->updateMeters();
  // A constant 0x1234 (4660 of 32768) is 20 log10(0.1422) = -16.94 dB.
  EXPECT_NEAR(recorder->averagePowerForChannel(0), -16.94, 0.05);
  recorder->stop();
  EXPECT_FALSE(recorder->isRecording());
  env_.runUntilIdle();
  EXPECT_EQ(delegate_.recorded, 1);

  const std::string caf = readFile(path("a.caf")).value_or("");
  ASSERT_GT(caf.size(), 4096u);
  const std::string audio = caf.substr(4096);
  EXPECT_EQ(audio.size() % 2, 0u);
  EXPECT_EQ(audio.substr(0, 3200), heard_.substr(0, 3200));
  EXPECT_EQ(cafDurationSeconds(caf), static_cast<double>(audio.size()) / 16000);
}

// Cut off while it records (the process killed: no stop, no finish), a
// recording leaves what it had captured by its last write, every second, in
// a file that reads as audio.
TEST_F(LinuxAudioServiceTest, ARecordingCutOffLeavesWhatItCapturedInItsFile) {
  std::unique_ptr<AudioRecorder> recorder = recordHeard();
  ASSERT_TRUE(recorder);
  ASSERT_TRUE(env_.runUntil([&] { return recorder->currentTime() >= 300ms; }));
  env_.fastForwardBy(1s);
  constexpr size_t kHead = 4096, kTenth = 1600;
  ASSERT_TRUE(env_.runUntil([&] { return readFile(path("a.caf")).value_or("").size() >= kHead + 3 * kTenth; }));
  recorder.reset();
  env_.runUntilIdle();

  const std::string caf = readFile(path("a.caf")).value_or("");
  ASSERT_GE(caf.size(), kHead + 3 * kTenth);
  EXPECT_EQ(caf.substr(kHead, 3 * kTenth), heard_.substr(0, 3 * kTenth));
  const std::optional<double> seconds = cafDurationSeconds(caf);
  ASSERT_TRUE(seconds.has_value());
  EXPECT_EQ(*seconds, static_cast<double>(caf.size() - kHead) / 16000);
}

}  // namespace
}  // namespace kit
