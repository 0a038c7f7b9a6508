#pragma once

#include <string>

#include "kit/base/Time.h"
#include "kit/base/WeakPtr.h"

namespace kit {

class AudioRecorder;

// The format a recorder writes: interleaved little-endian signed integer PCM
// in a CAF file (see CafFile.h).
struct AudioRecorderSettings {
  int sampleRate = 8000;
  int channels = 1;
  int bitsPerSample = 16;
};

class AudioRecorderDelegate {
 public:
  // The recording ended: stopped, or its duration reached. The file is complete.
  virtual void audioRecorderDidFinishRecording(AudioRecorder& /*recorder*/, bool /*successfully*/) {}

 protected:
  ~AudioRecorderDelegate() = default;
};

// Records the microphone into a CAF file. Made by AudioService::createRecorder;
// main thread only; the finish report is posted to the main queue, never made
// from inside stop(). Destroying a recorder stops it without a report.
class AudioRecorder {
 public:
  virtual ~AudioRecorder() = default;

  void setDelegate(WeakPtr<AudioRecorderDelegate> delegate) { delegate_ = std::move(delegate); }
  AudioRecorderDelegate* delegate() const { return delegate_.get(); }

  virtual const std::string& path() const = 0;
  virtual bool prepareToRecord() = 0;
  virtual void setMeteringEnabled(bool enabled) = 0;
  // Starts recording that ends by itself after `duration`. False when it cannot start.
  virtual bool recordForDuration(TimeDelta duration) = 0;
  // Starts (or resumes) recording without a limit. False when it cannot start.
  virtual bool record() = 0;
  // Ends the recording, completes the file and reports the finish.
  virtual void stop() = 0;
  virtual bool isRecording() const = 0;
  // The length recorded so far.
  virtual TimeDelta currentTime() const = 0;

  // Metering: updateMeters() takes the level of the input since the last
  // update; averagePowerForChannel() then answers it in dB, from -160 (silence) to 0.
  virtual void updateMeters() = 0;
  virtual float averagePowerForChannel(int channel) const = 0;

 protected:
  // Tells the delegate, if it still lives.
  void reportFinish(bool successfully) {
    if (AudioRecorderDelegate* target = delegate_.get()) target->audioRecorderDidFinishRecording(*this, successfully);
  }

 private:
  WeakPtr<AudioRecorderDelegate> delegate_;
};

}  // namespace kit
