#pragma once

#include <string>

#include "kit/base/Time.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/services/AudioRecorder.h"

namespace kit::testing {

class FakeAudioService;

// A recorder on the virtual clock. It "hears" the PCM the test gave the
// service: a recording of d seconds keeps the first d seconds of it (silence
// past its end), and stop() writes them as a real CAF file.
class FakeAudioRecorder : public AudioRecorder {
 public:
  FakeAudioRecorder(FakeAudioService& service, std::string path, AudioRecorderSettings settings);
  ~FakeAudioRecorder() override;

  const std::string& path() const override { return path_; }
  bool prepareToRecord() override { return true; }
  void setMeteringEnabled(bool enabled) override { meteringEnabled_ = enabled; }
  bool recordForDuration(TimeDelta duration) override;
  bool record() override;
  void stop() override;
  bool isRecording() const override { return recording_; }
  TimeDelta currentTime() const override;
  void updateMeters() override;
  float averagePowerForChannel(int channel) const override;

  bool isMeteringEnabled() const { return meteringEnabled_; }
  const AudioRecorderSettings& settings() const { return settings_; }

 private:
  void finish();

  // The service may go first (a player waiting for deleteSoon outlives it).
  WeakPtr<FakeAudioService> service_;
  std::string path_;
  AudioRecorderSettings settings_;
  bool meteringEnabled_ = false;
  bool recording_ = false;
  TimeTicks startTicks_;
  TimeDelta recorded_{0};
  float power_ = -160.0f;
  OneShotTimer limit_;
  WeakPtrFactory<FakeAudioRecorder> weakFactory_{this};
};

}  // namespace kit::testing
