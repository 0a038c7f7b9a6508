#include "kit/services/AudioService.h"

#include "kit/base/AppContext.h"
#include "kit/base/Log.h"
#include "kit/services/BasicAudioSession.h"

namespace kit {
namespace {

// What a machine without any sound device has.
class NoAudioService final : public AudioService {
 public:
  AudioSession& session() override { return session_; }
  std::unique_ptr<AudioRecorder> createRecorder(const std::string&, const AudioRecorderSettings&) override {
    return nullptr;
  }
  std::unique_ptr<AudioPlayer> createPlayer(const std::string&) override { return nullptr; }

 private:
  BasicAudioSession session_;
};

}  // namespace

void AudioService::playVibration() { KIT_LOG(kInfo) << "vibrate (system sound 4095)"; }

AudioService& AudioService::current() {
  return AppContext::current().singleton<AudioService, NoAudioService>();
}

AudioService& AudioService::install(std::unique_ptr<AudioService> service) {
  return AppContext::current().setSingleton<AudioService>(std::move(service));
}

}  // namespace kit
