#include "core/audio/PXFastServiceAudio.h"

#include <span>

#include "core/audio/PXAmrConversion.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/services/AudioService.h"

PXFastServiceAudio& PXFastServiceAudio::sharedInstance() {
  return kit::AppContext::current().singleton<PXFastServiceAudio>();
}

PXFastServiceAudio::PXFastServiceAudio() = default;

PXFastServiceAudio::~PXFastServiceAudio() = default;

std::string PXFastServiceAudio::localPathForUrl(const std::string& url) {
  const std::size_t slash = url.rfind('/');
  const std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
  return kit::joinPath(kit::AppContext::current().sandbox().tmpPath(), name);
}

void PXFastServiceAudio::playAudioWithUrl(const std::string& url, kit::WeakPtr<kit::AudioPlayerDelegate> delegate) {
  const std::string localPath = localPathForUrl(url);
  if (request_) {
    request_->cancel();
    // Freed later: this may run inside the old request's own callback.
    kit::MainQueue::deleteSoon(std::move(request_));
  }
  request_ = PXGenericRequest::create(url);
  // The request is a member, but a cached file completes inside
  // doDownloadFile(), and the caller's screen may go at any time: both are
  // held weakly.
  request_->onSuccess = [weak = weakFactory_.weakPtr(), localPath, delegate](const PXResult&) {
    if (PXFastServiceAudio* self = weak.get()) self->downloadDidFinish(localPath, delegate);
  };
  request_->onError = [delegate](int code, const std::string& message) {
    if (kit::AudioPlayerDelegate* target = delegate.get()) {
      target->audioPlayerDecodeErrorDidOccur(nullptr, kit::AudioError{"", code, kit::Dictionary{{"message", message}}});
    }
  };
  // A failed or cut transfer leaves no file at the local path, so only a
  // whole note is ever taken from the cache.
  request_->doDownloadFile(localPath, /*cacheable=*/true);
}

void PXFastServiceAudio::downloadDidFinish(const std::string& localPath,
                                           const kit::WeakPtr<kit::AudioPlayerDelegate>& delegate) {
  const std::string wavPath = localPath + ".wav";
  if (!kit::fileExists(wavPath)) {
    if (const std::optional<std::string> amr = kit::readFile(localPath)) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(amr->data());
      if (const std::optional<PXBytes> wav = decodeAmrToWav(std::span(bytes, amr->size()))) {
        const std::string_view text(reinterpret_cast<const char*>(wav->data()), wav->size());
        if (!kit::writeFileAtomically(wavPath, text, 0644)) KIT_LOG(kError) << "cannot write " << wavPath;
      }
    }
  }
  playAudioWithPath(wavPath, delegate);
}

void PXFastServiceAudio::playAudioWithPath(const std::string& path, kit::WeakPtr<kit::AudioPlayerDelegate> delegate) {
  if (path.empty()) return;
  stopAudio();
  kit::AudioService& audio = kit::AudioService::current();
  player_ = audio.createPlayer(path);
  if (!player_) {
    KIT_LOG(kInfo) << "cannot play " << path;
    return;
  }
  player_->setDelegate(std::move(delegate));
  kit::AudioSession& session = audio.session();
  currentCategory_ = session.category();
  currentVolumeLevel_ = session.outputVolume();
  session.setCategory(kit::AudioSessionCategory::kPlayback);
  player_->prepareToPlay();
  player_->setNumberOfLoops(0);
  player_->setVolume(1.0f);
  player_->play();
}

void PXFastServiceAudio::stopAudio() {
  if (!player_) return;
  player_->stop();
  player_->setVolume(currentVolumeLevel_);
  player_->setDelegate(nullptr);
  // A delegate may stop the player from inside its own finish report.
  kit::MainQueue::deleteSoon(std::move(player_));
}

void PXFastServiceAudio::audioPlayerDidFinishPlaying(kit::AudioPlayer& /*player*/, bool /*successfully*/) {
  if (onAudioDidStop) onAudioDidStop();
  if (!player_) return;
  player_->setVolume(currentVolumeLevel_);
  if (currentCategory_) kit::AudioService::current().session().setCategory(*currentCategory_);
}
