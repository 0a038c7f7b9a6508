#pragma once

#include <vector>

#include "kit/services/AudioSession.h"

namespace kit::testing {

// An audio session a test can inspect and make fail.
class FakeAudioSession : public AudioSession {
 public:
  AudioSessionCategory category() const override { return category_; }
  bool setCategory(AudioSessionCategory category) override {
    categoryRequests_.push_back(category);
    if (failSetCategory_) return false;
    category_ = category;
    return true;
  }
  bool setActive(bool active) override {
    active_ = active;
    return true;
  }
  bool isActive() const override { return active_; }
  float outputVolume() const override { return outputVolume_; }

  void setFailSetCategory(bool fail) { failSetCategory_ = fail; }
  void setOutputVolume(float volume) { outputVolume_ = volume; }
  // Every category asked for, in order, including refused ones.
  const std::vector<AudioSessionCategory>& categoryRequests() const { return categoryRequests_; }

 private:
  AudioSessionCategory category_ = AudioSessionCategory::kSoloAmbient;
  bool active_ = false;
  bool failSetCategory_ = false;
  float outputVolume_ = 0.5f;
  std::vector<AudioSessionCategory> categoryRequests_;
};

}  // namespace kit::testing
