#pragma once

#include <memory>
#include <string>

#include "kit/linux/FeedbackdVibrator.h"
#include "kit/services/AudioService.h"
#include "kit/services/BasicAudioSession.h"

namespace kit {

// Sound on a desktop through SDL2: the microphone (capture device) records
// into CAF files, and WAV files play on the output device. SDL converts
// between the device's format and ours.
//
// Without a usable device nothing hangs: no recorder can be made, and a
// player's play() fails and reports an unsuccessful finish on the main queue.
// SDL_AUDIODRIVER picks the driver ("disk" reads and writes raw files, see
// SDL_DISKAUDIOFILEIN and SDL_DISKAUDIOFILE).
class LinuxAudioService final : public AudioService {
 public:
  LinuxAudioService();
  ~LinuxAudioService() override;
  LinuxAudioService(const LinuxAudioService&) = delete;
  LinuxAudioService& operator=(const LinuxAudioService&) = delete;

  // False when SDL's audio could not start (no driver); everything then fails.
  // SDL's audio starts on first use, not with the app.
  bool isAvailable();

  AudioSession& session() override;
  std::unique_ptr<AudioRecorder> createRecorder(const std::string& path,
                                                const AudioRecorderSettings& settings) override;
  std::unique_ptr<AudioPlayer> createPlayer(const std::string& path) override;
  // Through the vibrator when one is set, else only logged.
  void playVibration() override;
  void setVibrator(std::unique_ptr<FeedbackdVibrator> vibrator) { vibrator_ = std::move(vibrator); }

 private:
  std::unique_ptr<FeedbackdVibrator> vibrator_;
  bool started_ = false;
  bool available_ = false;
  // The desktop's mixer keeps the system volume and has no categories to switch.
  BasicAudioSession session_;
};

}  // namespace kit
