#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "kit/base/WeakPtr.h"
#include "kit/services/AudioPlayer.h"
#include "kit/services/AudioSession.h"

// Plays voice notes kept on the application server: downloads the AMR file
// into the temporary folder, converts it once to a WAV file beside it and
// plays that, with the audio session switched to playback. Main thread only.
class PXFastServiceAudio final : public kit::AudioPlayerDelegate {
 public:
  static PXFastServiceAudio& sharedInstance();

  PXFastServiceAudio();
  ~PXFastServiceAudio();
  PXFastServiceAudio(const PXFastServiceAudio&) = delete;
  PXFastServiceAudio& operator=(const PXFastServiceAudio&) = delete;

  // Called when playing finishes while this service is the player's delegate.
  std::function<void()> onAudioDidStop;

  // Downloads (or takes from the cache), converts and plays the note at the
  // server path, e.g. "file/<id>". A download still running is cancelled. A
  // failed download reaches `delegate` as a decode error with no player, the
  // request's code and {"message": message}. The note plays even when the
  // delegate has gone meanwhile.
  void playAudioWithUrl(const std::string& url, kit::WeakPtr<kit::AudioPlayerDelegate> delegate);
  // Plays a local sound file with `delegate` as the player's delegate.
  void playAudioWithPath(const std::string& path, kit::WeakPtr<kit::AudioPlayerDelegate> delegate);
  // Stops and drops the current player, if any.
  void stopAudio();

  // kit::AudioPlayerDelegate, when the service itself is the player's delegate:
  // runs onAudioDidStop and puts the audio session's category back.
  void audioPlayerDidFinishPlaying(kit::AudioPlayer& player, bool successfully) override;

  // Where a note of `url` is kept: the temporary folder and the last "/"-separated part.
  static std::string localPathForUrl(const std::string& url);

  kit::AudioPlayer* player() const { return player_.get(); }
  PXGenericRequest* request() const { return request_.get(); }
  float currentVolumeLevel() const { return currentVolumeLevel_; }
  const std::optional<kit::AudioSessionCategory>& currentCategory() const { return currentCategory_; }
  kit::WeakPtr<PXFastServiceAudio> weakPtr() { return weakFactory_.weakPtr(); }

 private:
  void downloadDidFinish(const std::string& localPath, const kit::WeakPtr<kit::AudioPlayerDelegate>& delegate);

  std::unique_ptr<kit::AudioPlayer> player_;
  float currentVolumeLevel_ = 0;
  std::unique_ptr<PXGenericRequest> request_;
  std::optional<kit::AudioSessionCategory> currentCategory_;
  kit::WeakPtrFactory<PXFastServiceAudio> weakFactory_{this};  // Last member.
};
