#pragma once

#include <string>

#include "kit/base/Value.h"
#include "kit/base/WeakPtr.h"

namespace kit {

class AudioPlayer;

// An error given to a player delegate: a domain (may be empty), a code and a
// dictionary of details.
struct AudioError {
  std::string domain;
  int code = 0;
  Value userInfo;
};

class AudioPlayerDelegate {
 public:
  // Playing ended: at the end of the sound (true), or because the sound could
  // not be played to its end (false).
  virtual void audioPlayerDidFinishPlaying(AudioPlayer& /*player*/, bool /*successfully*/) {}
  // The sound could not be decoded. `player` may be null when no player was made.
  virtual void audioPlayerDecodeErrorDidOccur(AudioPlayer* /*player*/, const AudioError& /*error*/) {}
  // Something else took the sound device (on a phone, a call): the player is
  // paused and stays so until told otherwise.
  virtual void audioPlayerBeginInterruption(AudioPlayer& /*player*/) {}
  // The interruption is over; `options` are flags from the device, 0 when it
  // gives none. The player does not resume by itself.
  virtual void audioPlayerEndInterruption(AudioPlayer& /*player*/, int /*options*/) {}

 protected:
  ~AudioPlayerDelegate() = default;
};

// Plays one sound file. Made by AudioService::createPlayer; main thread only;
// the finish report is posted to the main queue. Destroying a player stops it
// without a report. On Linux nothing interrupts a player (a desktop takes no
// phone calls), so the interruption reports come only from test fakes.
class AudioPlayer {
 public:
  virtual ~AudioPlayer() = default;

  void setDelegate(WeakPtr<AudioPlayerDelegate> delegate) { delegate_ = std::move(delegate); }
  AudioPlayerDelegate* delegate() const { return delegate_.get(); }

  virtual const std::string& path() const = 0;
  virtual bool prepareToPlay() = 0;
  // 0 plays once; n plays n more times; a negative number loops until stopped.
  virtual void setNumberOfLoops(int loops) = 0;
  virtual int numberOfLoops() const = 0;
  // The player's own gain, 0 to 1.
  virtual void setVolume(float volume) = 0;
  virtual float volume() const = 0;
  // False when playing cannot start; a device that fails later reports an
  // unsuccessful finish instead.
  virtual bool play() = 0;
  // Stops and rewinds; no finish is reported.
  virtual void stop() = 0;
  // Stops where it is: play() goes on from there. Does nothing when not playing.
  virtual void pause() = 0;
  virtual bool isPlaying() const = 0;
  virtual double duration() const = 0;

 protected:
  void reportFinish(bool successfully) {
    if (AudioPlayerDelegate* target = delegate_.get()) target->audioPlayerDidFinishPlaying(*this, successfully);
  }
  void reportBeginInterruption() {
    if (AudioPlayerDelegate* target = delegate_.get()) target->audioPlayerBeginInterruption(*this);
  }
  void reportEndInterruption(int options) {
    if (AudioPlayerDelegate* target = delegate_.get()) target->audioPlayerEndInterruption(*this, options);
  }

 private:
  WeakPtr<AudioPlayerDelegate> delegate_;
};

}  // namespace kit
