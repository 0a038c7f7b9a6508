#include "kit/services/testing/FakeAudioRecorder.h"

#include <algorithm>

#include "kit/base/Files.h"
#include "kit/base/MainQueue.h"
#include "kit/services/CafFile.h"
#include "kit/services/testing/FakeAudioService.h"

namespace kit::testing {

FakeAudioRecorder::FakeAudioRecorder(FakeAudioService& service, std::string path, AudioRecorderSettings settings)
    : service_(service.weakPtr()), path_(std::move(path)), settings_(settings) {
  service.recorder_ = this;
}

FakeAudioRecorder::~FakeAudioRecorder() {
  if (FakeAudioService* service = service_.get(); service && service->recorder_ == this) service->recorder_ = nullptr;
}

bool FakeAudioRecorder::recordForDuration(TimeDelta duration) {
  if (!record()) return false;
  // Safe: limit_ is a member and stops with this recorder.
  limit_.start(duration - recorded_, [this] { finish(); });
  return true;
}

bool FakeAudioRecorder::record() {
  if (recording_) return true;
  recording_ = true;
  startTicks_ = TimeTicks::now();
  return true;
}

void FakeAudioRecorder::stop() {
  if (!recording_) return;
  finish();
}

TimeDelta FakeAudioRecorder::currentTime() const {
  return recording_ ? recorded_ + (TimeTicks::now() - startTicks_) : recorded_;
}

void FakeAudioRecorder::updateMeters() {
  power_ = meteringEnabled_ && service_ ? service_->inputPower() : -160.0f;
}

float FakeAudioRecorder::averagePowerForChannel(int /*channel*/) const { return power_; }

void FakeAudioRecorder::finish() {
  recorded_ = currentTime();
  recording_ = false;
  limit_.stop();
  const auto bytesPerSecond =
      static_cast<std::int64_t>(settings_.sampleRate) * settings_.channels * (settings_.bitsPerSample / 8);
  const auto bytesPerFrame = static_cast<std::size_t>(settings_.channels * (settings_.bitsPerSample / 8));
  auto length = static_cast<std::size_t>(recorded_.count() * bytesPerSecond / 1'000'000);
  length -= length % bytesPerFrame;
  std::string pcm = service_ ? service_->inputPcm().substr(0, length) : std::string();
  pcm.resize(length, '\0');
  const bool written = writeFileAtomically(path_, makeCafFile(pcm, settings_), 0644);
  MainQueue::post([weak = weakFactory_.weakPtr(), written] {
    if (FakeAudioRecorder* self = weak.get()) self->reportFinish(written);
  });
}

}  // namespace kit::testing
