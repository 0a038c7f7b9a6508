#include "kit/services/testing/FakeAudioService.h"

#include <cstdint>

#include "kit/base/Files.h"

namespace kit::testing {

namespace {

std::uint32_t readLittleEndian(std::string_view bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

}  // namespace

FakeAudioService::FakeAudioService() = default;
FakeAudioService::~FakeAudioService() = default;

FakeAudioService& FakeAudioService::install() {
  // A service installed earlier would win: a test that installs late has a bug.
  return static_cast<FakeAudioService&>(AudioService::install(std::make_unique<FakeAudioService>()));
}

std::unique_ptr<AudioRecorder> FakeAudioService::createRecorder(const std::string& path,
                                                                const AudioRecorderSettings& settings) {
  if (!hasInputDevice_) return nullptr;
  ++recordersCreated_;
  return std::make_unique<FakeAudioRecorder>(*this, path, settings);
}

std::unique_ptr<AudioPlayer> FakeAudioService::createPlayer(const std::string& path) {
  const std::optional<std::string> file = readFile(path);
  if (!file) return nullptr;
  const std::optional<double> duration = wavDurationSeconds(*file);
  if (!duration) return nullptr;
  return std::make_unique<FakeAudioPlayer>(*this, path, *duration);
}

std::string makeWavFile(std::string_view pcm, int sampleRate) {
  std::string wav;
  auto append = [&wav](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<char>(value >> (8 * i)));
  };
  const auto rate = static_cast<std::uint32_t>(sampleRate);
  wav += "RIFF";
  append(static_cast<std::uint32_t>(36 + pcm.size()), 4);
  wav += "WAVEfmt ";
  append(16, 4);
  append(1, 2);  // PCM
  append(1, 2);  // channels
  append(rate, 4);
  append(rate * 2, 4);
  append(2, 2);
  append(16, 2);
  wav += "data";
  append(static_cast<std::uint32_t>(pcm.size()), 4);
  wav += pcm;
  return wav;
}

std::optional<double> wavDurationSeconds(std::string_view wav) {
  if (wav.size() < 12 || wav.substr(0, 4) != "RIFF" || wav.substr(8, 4) != "WAVE") return std::nullopt;
  std::uint32_t byteRate = 0;
  for (std::size_t at = 12; wav.size() - at >= 8;) {
    const std::string_view id = wav.substr(at, 4);
    const std::uint32_t size = readLittleEndian(wav, at + 4, 4);
    const std::size_t body = at + 8;
    if (size > wav.size() - body) return std::nullopt;
    if (id == "fmt " && size >= 16) {
      if (readLittleEndian(wav, body, 2) != 1) return std::nullopt;  // PCM only
      byteRate = readLittleEndian(wav, body + 8, 4);
    } else if (id == "data") {
      if (byteRate == 0) return std::nullopt;
      return static_cast<double>(size) / byteRate;
    }
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

}  // namespace kit::testing
