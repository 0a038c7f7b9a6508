#include "kit/linux/LinuxAudioService.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/base/WorkerQueue.h"
#include "kit/services/CafFile.h"
#include "kit/linux/SdlLibrary.h"

namespace kit {

namespace {

constexpr float kSilenceDecibels = -160.0f;

// How often a recording writes what it has captured so far.
constexpr TimeDelta kFlushInterval = std::chrono::seconds(1);

// The longest a device may fall behind a sound's length before its player
// gives up and reports an unsuccessful finish.
constexpr TimeDelta kPlaybackGrace = std::chrono::seconds(2);

class LinuxAudioRecorder final : public AudioRecorder {
 public:
  LinuxAudioRecorder(std::string path, AudioRecorderSettings settings)
      : path_(std::move(path)), settings_(settings) {}

  ~LinuxAudioRecorder() override { closeDevice(); }

  // Opens the capture device, paused until record(). False when there is none.
  bool openDevice() {
    SDL_AudioSpec want{};
    want.freq = settings_.sampleRate;
    want.format = AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(settings_.channels);
    want.samples = 512;
    want.callback = &LinuxAudioRecorder::capture;
    want.userdata = this;
    device_ = sdl().OpenAudioDevice(nullptr, 1, &want, nullptr, 0);
    if (device_ == 0) KIT_LOG(kWarning) << "no audio input: " << sdl().GetError();
    return device_ != 0;
  }

  const std::string& path() const override { return path_; }
  bool prepareToRecord() override { return device_ != 0; }
  void setMeteringEnabled(bool enabled) override { meteringEnabled_ = enabled; }

  bool recordForDuration(TimeDelta duration) override {
    if (!record()) return false;
    // Safe: limit_ is a member and stops with this recorder.
    limit_.start(duration - currentTime(), [this] { finish(); });
    return true;
  }

  bool record() override {
    if (device_ == 0) return false;
    recording_ = true;
    sdl().PauseAudioDevice(device_, 0);
    // Safe: the timer is a member and stops with this recorder.
    if (!flushTimer_.isRunning()) flushTimer_.start(kFlushInterval, [this] { flushCaptured(); });
    return true;
  }

  void stop() override {
    if (!recording_) return;
    finish();
  }

  bool isRecording() const override { return recording_; }

  TimeDelta currentTime() const override {
    return TimeDelta(static_cast<std::int64_t>(capturedBytes_) * 1'000'000 / bytesPerSecond());
  }

  void updateMeters() override {
    std::lock_guard lock(mutex_);
    if (!meteringEnabled_ || meterSamples_ == 0) {
      power_ = kSilenceDecibels;
    } else {
      const double meanSquare = meterSumSquares_ / static_cast<double>(meterSamples_) / (32768.0 * 32768.0);
      power_ = meanSquare > 0 ? std::max(kSilenceDecibels, static_cast<float>(10 * std::log10(meanSquare)))
                              : kSilenceDecibels;
    }
    meterSumSquares_ = 0;
    meterSamples_ = 0;
  }

  float averagePowerForChannel(int /*channel*/) const override { return power_; }

 private:
  std::int64_t bytesPerSecond() const {
    return std::int64_t{settings_.sampleRate} * settings_.channels * (settings_.bitsPerSample / 8);
  }

  // On SDL's audio thread.
  static void capture(void* self, Uint8* stream, int length) {
    static_cast<LinuxAudioRecorder*>(self)->didCapture(stream, static_cast<std::size_t>(length));
  }

  void didCapture(const Uint8* stream, std::size_t length) {
    std::lock_guard lock(mutex_);
    pcm_.append(reinterpret_cast<const char*>(stream), length);
    for (std::size_t i = 0; i + 1 < length; i += 2) {
      const double sample = static_cast<std::int16_t>(stream[i] | (stream[i + 1] << 8));
      meterSumSquares_ += sample * sample;
    }
    meterSamples_ += length / 2;
    // The main thread's view of the length recorded, one post per buffer.
    MainQueue::postFromAnyThread([weak = weakFactory_.weakPtr(), captured = pcm_.size()] {
      if (LinuxAudioRecorder* self = weak.get()) self->capturedBytes_ = std::max(self->capturedBytes_, captured);
    });
  }

  // Hands what was captured since the last flush to the worker queue, which
  // writes it into the recording's file at its place, after the head of a
  // file whose audio runs to its end: a process killed while it records
  // leaves the audio up to the last flush in a file a later run can read.
  void flushCaptured() {
    std::string samples;
    std::size_t from = 0;
    {
      std::lock_guard lock(mutex_);
      if (pcm_.size() <= flushed_) return;
      from = flushed_;
      samples = pcm_.substr(from);
      flushed_ = pcm_.size();
    }
    if (from == 0) samples.insert(0, makeCafHeadOfUnknownLength(settings_));
    const off_t at = from == 0 ? 0 : static_cast<off_t>(kCafAudioOffset + from);
    WorkerQueue::post([partial = partial_, samples = std::move(samples), at] {
      std::lock_guard lock(partial->mutex);
      if (partial->closed) return;
      const int fd = ::open(partial->path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      bool written = fd >= 0;
      for (std::size_t done = 0; written && done < samples.size();) {
        const ssize_t n = ::pwrite(fd, samples.data() + done, samples.size() - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<std::size_t>(n);
      }
      if (fd >= 0) ::close(fd);
      if (!written) KIT_LOG(kWarning) << "cannot write the recording so far to " << partial->path;
    });
  }

  void closeDevice() {
    if (device_ == 0) return;
    // Waits for a running capture callback to return.
    sdl().CloseAudioDevice(device_);
    device_ = 0;
  }

  void finish() {
    recording_ = false;
    limit_.stop();
    flushTimer_.stop();
    closeDevice();
    {
      // No flush writes into the whole file that replaces the partial one.
      std::lock_guard lock(partial_->mutex);
      partial_->closed = true;
    }
    std::string pcm;
    {
      std::lock_guard lock(mutex_);
      pcm = pcm_;
    }
    capturedBytes_ = pcm.size();
    const bool written = writeFileAtomically(path_, makeCafFile(pcm, settings_), 0644);
    if (!written) KIT_LOG(kError) << "cannot write the recording " << path_;
    MainQueue::post([weak = weakFactory_.weakPtr(), written] {
      if (LinuxAudioRecorder* self = weak.get()) self->reportFinish(written);
    });
  }

  std::string path_;
  AudioRecorderSettings settings_;
  SDL_AudioDeviceID device_ = 0;
  bool meteringEnabled_ = false;
  bool recording_ = false;
  float power_ = kSilenceDecibels;
  std::size_t capturedBytes_ = 0;
  OneShotTimer limit_;
  // The recording so far, written every kFlushInterval while it records.
  struct PartialFile {
    explicit PartialFile(std::string file) : path(std::move(file)) {}
    std::mutex mutex;
    const std::string path;
    bool closed = false;  // the finish wrote the whole file
  };
  std::shared_ptr<PartialFile> partial_ = std::make_shared<PartialFile>(path_);
  std::size_t flushed_ = 0;  // bytes of pcm_ handed to the partial file
  RepeatingTimer flushTimer_;

  mutable std::mutex mutex_;  // guards what the audio thread writes
  std::string pcm_;
  double meterSumSquares_ = 0;
  std::size_t meterSamples_ = 0;

  WeakPtrFactory<LinuxAudioRecorder> weakFactory_{this};
};

class LinuxAudioPlayer final : public AudioPlayer {
 public:
  LinuxAudioPlayer(std::string path, const SDL_AudioSpec& spec, std::vector<Uint8> sound)
      : path_(std::move(path)), spec_(spec), sound_(std::move(sound)) {
    const int bytesPerFrame = spec_.channels * SDL_AUDIO_BITSIZE(spec_.format) / 8;
    duration_ = spec_.freq > 0 && bytesPerFrame > 0
                    ? static_cast<double>(sound_.size()) / (static_cast<double>(spec_.freq) * bytesPerFrame)
                    : 0;
  }

  ~LinuxAudioPlayer() override { closeDevice(); }

  const std::string& path() const override { return path_; }
  bool prepareToPlay() override { return true; }
  void setNumberOfLoops(int loops) override { loops_ = loops; }
  int numberOfLoops() const override { return loops_; }
  void setVolume(float volume) override { volume_.store(std::clamp(volume, 0.0f, 1.0f)); }
  float volume() const override { return volume_.load(); }
  bool isPlaying() const override { return playing_; }
  double duration() const override { return duration_; }

  bool play() override {
    if (playing_) return true;
    if (paused_) return resume();
    if (device_ == 0) {
      SDL_AudioSpec want = spec_;
      want.samples = 512;
      want.callback = &LinuxAudioPlayer::fill;
      want.userdata = this;
      device_ = sdl().OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
      if (device_ == 0) {
        KIT_LOG(kWarning) << "no audio output: " << sdl().GetError();
        // The caller waits for a finish: it comes, unsuccessful, on the next turn.
        MainQueue::post([weak = weakFactory_.weakPtr()] {
          if (LinuxAudioPlayer* self = weak.get()) self->reportFinish(false);
        });
        return false;
      }
    }
    {
      std::lock_guard lock(mutex_);
      loopsLeft_ = loops_;
      ended_ = false;
    }
    playing_ = true;
    ++generation_;
    sdl().PauseAudioDevice(device_, 0);
    if (loops_ >= 0) {
      // Safe: watchdog_ is a member and stops with this player.
      watchdog_.start(kit::seconds(duration_ * (loops_ + 1)) + kPlaybackGrace, [this] { didEnd(false); });
    }
    return true;
  }

  void stop() override {
    if (!playing_ && !paused_) return;
    playing_ = false;
    paused_ = false;
    watchdog_.stop();
    closeDevice();
    std::lock_guard lock(mutex_);
    position_ = 0;
  }

  void pause() override {
    if (!playing_) return;
    sdl().PauseAudioDevice(device_, 1);
    playing_ = false;
    paused_ = true;
    watchdogLeft_.reset();
    if (watchdog_.isRunning()) watchdogLeft_ = watchdog_.desiredRunTime() - TimeTicks::now();
    watchdog_.stop();
  }

 private:
  bool resume() {
    paused_ = false;
    playing_ = true;
    sdl().PauseAudioDevice(device_, 0);
    // Safe: watchdog_ is a member and stops with this player.
    if (watchdogLeft_) watchdog_.start(*watchdogLeft_, [this] { didEnd(false); });
    bool ended = false;
    {
      std::lock_guard lock(mutex_);
      ended = ended_;
    }
    // The end came just before the pause, and its report found the player paused.
    if (ended) {
      MainQueue::post([weak = weakFactory_.weakPtr(), generation = generation_.load()] {
        LinuxAudioPlayer* player = weak.get();
        if (player && player->generation_ == generation) player->didEnd(true);
      });
    }
    return true;
  }

  // On SDL's audio thread.
  static void fill(void* self, Uint8* stream, int length) {
    static_cast<LinuxAudioPlayer*>(self)->fill(stream, static_cast<std::size_t>(length));
  }

  void fill(Uint8* stream, std::size_t length) {
    std::memset(stream, spec_.silence, length);
    std::lock_guard lock(mutex_);
    const int volume = static_cast<int>(std::lround(volume_.load() * SDL_MIX_MAXVOLUME));
    std::size_t written = 0;
    while (written < length && !ended_) {
      if (position_ == sound_.size()) {
        if (loopsLeft_ == 0 || sound_.empty()) {
          ended_ = true;
          MainQueue::postFromAnyThread([weak = weakFactory_.weakPtr(), generation = generation_.load()] {
            LinuxAudioPlayer* player = weak.get();
            if (player && player->generation_ == generation) player->didEnd(true);
          });
          break;
        }
        if (loopsLeft_ > 0) --loopsLeft_;
        position_ = 0;
      }
      const std::size_t chunk = std::min(length - written, sound_.size() - position_);
      sdl().MixAudioFormat(stream + written, sound_.data() + position_, spec_.format, static_cast<Uint32>(chunk),
                         volume);
      written += chunk;
      position_ += chunk;
    }
  }

  void didEnd(bool successfully) {
    if (!playing_) return;
    stop();
    reportFinish(successfully);
  }

  void closeDevice() {
    if (device_ == 0) return;
    sdl().CloseAudioDevice(device_);
    device_ = 0;
  }

  std::string path_;
  SDL_AudioSpec spec_;
  std::vector<Uint8> sound_;
  double duration_ = 0;
  int loops_ = 0;
  bool playing_ = false;
  bool paused_ = false;
  SDL_AudioDeviceID device_ = 0;
  OneShotTimer watchdog_;
  std::optional<TimeDelta> watchdogLeft_;  // while paused
  std::atomic<float> volume_{1.0f};
  // Tells a finish posted by the audio thread apart from a later play().
  std::atomic<int> generation_{0};

  std::mutex mutex_;  // guards the playing position shared with the audio thread
  std::size_t position_ = 0;
  int loopsLeft_ = 0;
  bool ended_ = false;

  WeakPtrFactory<LinuxAudioPlayer> weakFactory_{this};
};

}  // namespace

LinuxAudioService::LinuxAudioService() = default;

void LinuxAudioService::playVibration() {
  if (vibrator_) {
    vibrator_->vibrate();
  } else {
    AudioService::playVibration();
  }
}

bool LinuxAudioService::isAvailable() {
  if (!started_) {
    started_ = true;
    if (!sdl().loaded) {
      KIT_LOG(kWarning) << "no audio: " << sdl().error;
      return available_;
    }
    available_ = sdl().InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!available_) KIT_LOG(kWarning) << "no audio: " << sdl().GetError();
  }
  return available_;
}

LinuxAudioService::~LinuxAudioService() {
  if (available_) sdl().QuitSubSystem(SDL_INIT_AUDIO);
}

AudioSession& LinuxAudioService::session() { return session_; }

std::unique_ptr<AudioRecorder> LinuxAudioService::createRecorder(const std::string& path,
                                                                 const AudioRecorderSettings& settings) {
  if (!isAvailable() || settings.bitsPerSample != 16 || settings.channels < 1 || settings.channels > 2) return nullptr;
  auto recorder = std::make_unique<LinuxAudioRecorder>(path, settings);
  if (!recorder->openDevice()) return nullptr;
  return recorder;
}

std::unique_ptr<AudioPlayer> LinuxAudioService::createPlayer(const std::string& path) {
  // Reading the file needs no device; without one, play() reports the failure.
  isAvailable();
  if (!sdl().loaded) return nullptr;  // Said once, by isAvailable().
  SDL_AudioSpec spec{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (sdl().LoadWAV(path.c_str(), &spec, &buffer, &length) == nullptr) {
    KIT_LOG(kInfo) << "cannot play " << path << ": " << sdl().GetError();
    return nullptr;
  }
  std::vector<Uint8> sound(buffer, buffer + length);
  sdl().FreeWAV(buffer);
  return std::make_unique<LinuxAudioPlayer>(path, spec, std::move(sound));
}

}  // namespace kit
