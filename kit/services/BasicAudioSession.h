#pragma once

#include "kit/services/AudioSession.h"

namespace kit {

// An audio session that only keeps what it is told: any category is taken and
// the output is full scale. Fits a sound system with no categories to switch
// (the desktop's mixer, or no device at all).
class BasicAudioSession : public AudioSession {
 public:
  AudioSessionCategory category() const override { return category_; }
  bool setCategory(AudioSessionCategory category) override {
    category_ = category;
    return true;
  }
  bool setActive(bool active) override {
    active_ = active;
    return true;
  }
  bool isActive() const override { return active_; }
  float outputVolume() const override { return 1.0f; }

 private:
  AudioSessionCategory category_ = AudioSessionCategory::kSoloAmbient;
  bool active_ = false;
};

}  // namespace kit
