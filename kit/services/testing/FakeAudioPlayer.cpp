#include "kit/services/testing/FakeAudioPlayer.h"

#include "kit/services/testing/FakeAudioService.h"

namespace kit::testing {

FakeAudioPlayer::FakeAudioPlayer(FakeAudioService& service, std::string path, double duration)
    : service_(service.weakPtr()), path_(std::move(path)), duration_(duration) {
  service.player_ = this;
}

FakeAudioPlayer::~FakeAudioPlayer() {
  if (FakeAudioService* service = service_.get(); service && service->player_ == this) service->player_ = nullptr;
}

bool FakeAudioPlayer::play() {
  if (FakeAudioService* service = service_.get()) service->playedPaths_.push_back(path_);
  playing_ = true;
  const TimeDelta left = left_.value_or(kit::seconds(duration_ * (loops_ + 1)));
  left_.reset();
  // Safe: end_ is a member and stops with this player.
  end_.start(left, [this] { finishPlaying(true); });
  return true;
}

void FakeAudioPlayer::stop() {
  playing_ = false;
  left_.reset();
  end_.stop();
}

void FakeAudioPlayer::pause() {
  if (!playing_) return;
  playing_ = false;
  left_ = end_.desiredRunTime() - TimeTicks::now();
  end_.stop();
}

void FakeAudioPlayer::beginInterruption() {
  pause();
  reportBeginInterruption();
}

void FakeAudioPlayer::endInterruption(int options) { reportEndInterruption(options); }

void FakeAudioPlayer::finishPlaying(bool successfully) {
  stop();
  reportFinish(successfully);
}

}  // namespace kit::testing
