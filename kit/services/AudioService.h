#pragma once

#include <memory>
#include <string>

#include "kit/services/AudioPlayer.h"
#include "kit/services/AudioRecorder.h"
#include "kit/services/AudioSession.h"

namespace kit {

// Sound in and out, one per AppContext: the audio session, recorders and
// players. app/ installs the real one (kit/linux), tests a fake; when nothing
// was installed the machine has no audio device: nothing can be recorded or
// played. Main thread only.
class AudioService {
 public:
  virtual ~AudioService() = default;

  static AudioService& current();
  // Makes `service` the current context's service. Install before anything
  // asks for it; an existing service is kept and `service` dropped.
  static AudioService& install(std::unique_ptr<AudioService> service);

  virtual AudioSession& session() = 0;
  // A recorder writing to `path`, or null when no recorder can be made (no
  // input device, an unsupported format).
  virtual std::unique_ptr<AudioRecorder> createRecorder(const std::string& path,
                                                        const AudioRecorderSettings& settings) = 0;
  // A player of the sound file at `path`, or null when the file is missing or
  // not a sound this service can play.
  virtual std::unique_ptr<AudioPlayer> createPlayer(const std::string& path) = 0;
  // One short vibration (the phone's system sound 4095); a machine that
  // cannot vibrate logs it.
  virtual void playVibration();
};

}  // namespace kit
