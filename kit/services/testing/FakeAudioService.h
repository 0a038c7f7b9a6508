#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/services/AudioService.h"
#include "kit/services/testing/FakeAudioPlayer.h"
#include "kit/services/testing/FakeAudioRecorder.h"
#include "kit/services/testing/FakeAudioSession.h"

namespace kit::testing {

// The audio service of tests:
//   auto& audio = kit::testing::FakeAudioService::install();
// Recorders write real CAF files from the PCM given with setInputPcm(); players
// accept WAV files (a "RIFF" file with "fmt " and "data" chunks) and play them
// for their duration on the virtual clock.
class FakeAudioService : public AudioService {
 public:
  FakeAudioService();
  ~FakeAudioService() override;

  // Installs a new fake into the current AppContext and returns it.
  static FakeAudioService& install();

  FakeAudioSession& session() override { return session_; }
  std::unique_ptr<AudioRecorder> createRecorder(const std::string& path,
                                                const AudioRecorderSettings& settings) override;
  std::unique_ptr<AudioPlayer> createPlayer(const std::string& path) override;
  void playVibration() override { ++vibrations_; }
  int vibrations() const { return vibrations_; }

  // What the microphone hears: interleaved little-endian PCM in the recorder's format.
  void setInputPcm(std::string pcm) { inputPcm_ = std::move(pcm); }
  const std::string& inputPcm() const { return inputPcm_; }
  // The level updateMeters() measures, in dB.
  void setInputPower(float decibels) { inputPower_ = decibels; }
  float inputPower() const { return inputPower_; }
  // With no input device, createRecorder() answers null.
  void setHasInputDevice(bool has) { hasInputDevice_ = has; }

  // The recorder or player alive now (the last made), or null.
  FakeAudioRecorder* recorder() const { return recorder_; }
  FakeAudioPlayer* player() const { return player_; }
  int recordersCreated() const { return recordersCreated_; }
  // Every path play() was called for, in order.
  const std::vector<std::string>& playedPaths() const { return playedPaths_; }
  WeakPtr<FakeAudioService> weakPtr() { return weakFactory_.weakPtr(); }

 private:
  friend class FakeAudioRecorder;
  friend class FakeAudioPlayer;

  FakeAudioSession session_;
  std::string inputPcm_;
  float inputPower_ = -160.0f;
  bool hasInputDevice_ = true;
  FakeAudioRecorder* recorder_ = nullptr;
  FakeAudioPlayer* player_ = nullptr;
  int recordersCreated_ = 0;
  int vibrations_ = 0;
  std::vector<std::string> playedPaths_;
  WeakPtrFactory<FakeAudioService> weakFactory_{this};  // Last member.
};

// A WAV file (16-byte format chunk) of 16-bit mono little-endian PCM.
std::string makeWavFile(std::string_view pcm, int sampleRate = 8000);

// The duration in seconds of a PCM WAV file, or nullopt when it is not one.
std::optional<double> wavDurationSeconds(std::string_view wav);

}  // namespace kit::testing
