#pragma once

#include <optional>
#include <string>

#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/services/AudioPlayer.h"

namespace kit::testing {

class FakeAudioService;

// A player on the virtual clock: playing lasts the WAV file's duration, then
// reports a successful finish; a test may end it early with finishPlaying(),
// or interrupt it as a phone call would.
class FakeAudioPlayer : public AudioPlayer {
 public:
  FakeAudioPlayer(FakeAudioService& service, std::string path, double duration);
  ~FakeAudioPlayer() override;

  const std::string& path() const override { return path_; }
  bool prepareToPlay() override { return true; }
  void setNumberOfLoops(int loops) override { loops_ = loops; }
  int numberOfLoops() const override { return loops_; }
  void setVolume(float volume) override { volume_ = volume; }
  float volume() const override { return volume_; }
  bool play() override;
  void stop() override;
  void pause() override;
  bool isPlaying() const override { return playing_; }
  double duration() const override { return duration_; }

  // Ends playing now with the given outcome, as the device would.
  void finishPlaying(bool successfully);
  // As the device does when something else takes it: pauses, then reports.
  void beginInterruption();
  // Reports the end of an interruption; the player stays paused until play().
  void endInterruption(int options = 0);

 private:
  // The service may go first (a player waiting for deleteSoon outlives it).
  WeakPtr<FakeAudioService> service_;
  std::string path_;
  double duration_;
  int loops_ = 0;
  float volume_ = 1.0f;
  bool playing_ = false;
  std::optional<TimeDelta> left_;  // while paused, the time still to play
  OneShotTimer end_;
};

}  // namespace kit::testing
