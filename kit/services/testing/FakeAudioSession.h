#pragma once

#include <functional>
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
  // Answers at once as scripted, or keeps the question for answerRecordPermission().
  void requestRecordPermission(std::function<void(bool granted)> answer) override {
    ++recordPermissionRequests_;
    if (recordPermissionLate_) {
      pendingRecordPermissions_.push_back(std::move(answer));
    } else if (answer) {
      answer(recordPermissionGranted_);
    }
  }

  void setFailSetCategory(bool fail) { failSetCategory_ = fail; }
  void setOutputVolume(float volume) { outputVolume_ = volume; }
  // What the user answers to a record-permission question, and whether the answer comes later.
  void setRecordPermission(bool granted, bool late = false) {
    recordPermissionGranted_ = granted;
    recordPermissionLate_ = late;
  }
  // Answers the questions kept so far.
  void answerRecordPermission(bool granted) {
    std::vector<std::function<void(bool)>> pending = std::move(pendingRecordPermissions_);
    pendingRecordPermissions_.clear();
    for (auto& answer : pending) {
      if (answer) answer(granted);
    }
  }
  int recordPermissionRequests() const { return recordPermissionRequests_; }
  // Every category asked for, in order, including refused ones.
  const std::vector<AudioSessionCategory>& categoryRequests() const { return categoryRequests_; }

 private:
  bool failSetCategory_ = false;
  float outputVolume_ = 0.5f;
  std::vector<AudioSessionCategory> categoryRequests_;
  bool recordPermissionGranted_ = true;
  bool recordPermissionLate_ = false;
  int recordPermissionRequests_ = 0;
  std::vector<std::function<void(bool)>> pendingRecordPermissions_;
};

}  // namespace kit::testing
