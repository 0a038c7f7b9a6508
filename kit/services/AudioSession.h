#pragma once

#include <functional>

namespace kit {

// What the app means to do with sound, which decides how it mixes with other
// sound and whether the microphone is open.
enum class AudioSessionCategory {
  kSoloAmbient,   // the default: playback only, silenced by the ring switch
  kPlayback,      // playback that keeps playing
  kPlayAndRecord  // recording, with playback allowed
};

// The app's one audio session (AudioService::session()). Main thread only.
class AudioSession {
 public:
  virtual ~AudioSession() = default;

  virtual AudioSessionCategory category() const = 0;
  // False when the category cannot be taken; the category is then unchanged.
  virtual bool setCategory(AudioSessionCategory category) = 0;
  virtual bool setActive(bool active) = 0;
  virtual bool isActive() const = 0;
  // The system output volume, 0 to 1.
  virtual float outputVolume() const = 0;
  // Asks whether the app may record; `answer` hears it on the main thread,
  // on a phone once the user has chosen. A desktop has no prompt: granted,
  // before this returns.
  virtual void requestRecordPermission(std::function<void(bool granted)> answer) {
    if (answer) answer(true);
  }
};

}  // namespace kit
