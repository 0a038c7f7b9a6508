#pragma once

#include <vector>

#include "kit/services/BasicAudioSession.h"

namespace kit::testing {

// An audio session a test can inspect and make fail.
class FakeAudioSession : public BasicAudioSession {
 public:
  bool setCategory(AudioSessionCategory category) override {
    categoryRequests_.push_back(category);
    if (failSetCategory_) return false;
    return BasicAudioSession::setCategory(category);
  }
  float outputVolume() const override { return outputVolume_; }

  void setFailSetCategory(bool fail) { failSetCategory_ = fail; }
  void setOutputVolume(float volume) { outputVolume_ = volume; }
  // Every category asked for, in order, including refused ones.
  const std::vector<AudioSessionCategory>& categoryRequests() const { return categoryRequests_; }

 private:
  bool failSetCategory_ = false;
  float outputVolume_ = 0.5f;
  std::vector<AudioSessionCategory> categoryRequests_;
};

}  // namespace kit::testing
