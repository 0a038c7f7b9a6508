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
  // Safe: end_ is a member and stops with this player.
  end_.start(kit::seconds(duration_ * (loops_ + 1)), [this] { finishPlaying(true); });
  return true;
}

void FakeAudioPlayer::stop() {
  playing_ = false;
  end_.stop();
}

void FakeAudioPlayer::finishPlaying(bool successfully) {
  stop();
  reportFinish(successfully);
}

}  // namespace kit::testing
