#include "core/audio/PXAudioRecord.h"

#include <algorithm>
#include <chrono>
#include <span>

#include "core/audio/PXAmrConversion.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/base/Time.h"
#include "kit/services/AudioService.h"
#include "kit/services/CafFile.h"

namespace {

constexpr auto kMaximumLength = std::chrono::seconds(60);
constexpr auto kMeterInterval = std::chrono::milliseconds(100);
constexpr double kLowestLevel = -45;

double nowSeconds() { return kit::Time::now().secondsSince1970(); }

}  // namespace

PXAudioRecord& PXAudioRecord::sharedInstance() { return kit::AppContext::current().singleton<PXAudioRecord>(); }

PXAudioRecord::PXAudioRecord() {
  // Linear PCM, 8000 Hz, mono, 16-bit, interleaved, integer, little-endian.
  recordSettings_.sampleRate = 8000;
  recordSettings_.channels = 1;
  recordSettings_.bitsPerSample = 16;
}

PXAudioRecord::~PXAudioRecord() = default;

void PXAudioRecord::startForFilePath(const std::string& filePath, bool needMeters) {
  if (recorder_ && recorder_->isRecording()) return;
  kit::AudioSession& session = kit::AudioService::current().session();
  if (!session.setCategory(kit::AudioSessionCategory::kPlayAndRecord)) return;
  session.setActive(true);

  recordPath_ = filePath;
  if (kit::fileExists(recordPath_)) kit::removeFile(recordPath_);

  // A recorder that has reported is done with; one still to report is kept
  // until it does. Keeping every finished one would hold each recording's
  // samples for the life of the process.
  if (recorder_ && recorderReported_) {
    kit::MainQueue::deleteSoon(std::move(recorder_));
  } else if (recorder_) {
    finishing_.push_back({std::move(recorder_), recordTime_});
  }
  recorderReported_ = false;
  timer_.stop();
  recorder_ = kit::AudioService::current().createRecorder(recordPath_, recordSettings_);
  if (!recorder_) {
    KIT_LOG(kWarning) << "cannot record into " << recordPath_;
    return;
  }
  recorder_->setDelegate(weakFactory_.weakPtr());
  recorder_->prepareToRecord();
  recorder_->setMeteringEnabled(true);
  recorder_->recordForDuration(kMaximumLength);
  recordTime_ = nowSeconds();
  // Safe: timer_ is a member and stops with this object.
  if (needMeters) timer_.start(kMeterInterval, [this] { updateMeters(); });
}

void PXAudioRecord::stopRecord() {
  if (recorder_) recorder_->stop();
}

void PXAudioRecord::stopUpdateMeters() { timer_.stop(); }

void PXAudioRecord::updateMeters() {
  if (!recorder_) return;
  recorder_->updateMeters();
  const double level = std::max<double>(recorder_->averagePowerForChannel(0), kLowestLevel);
  if (PXAudioRecordDelegate* target = delegate_.get()) target->audioRecordMeterUpdate(level);
}

void PXAudioRecord::audioRecorderDidFinishRecording(kit::AudioRecorder& recorder, bool /*successfully*/) {
  double wallLength = 0;
  if (&recorder == recorder_.get()) {
    recorderReported_ = true;
    recordTime_ = nowSeconds() - recordTime_;
    wallLength = recordTime_;
  } else {
    const auto it = std::find_if(finishing_.begin(), finishing_.end(),
                                 [&](const Finishing& f) { return f.recorder.get() == &recorder; });
    if (it == finishing_.end()) return;
    wallLength = nowSeconds() - it->startTime;
    // Destroyed after this report has returned.
    kit::MainQueue::deleteSoon(std::move(it->recorder));
    finishing_.erase(it);
  }

  const std::string cafPath = recorder.path();
  const std::string amrPath = amrPathForRecordPath(cafPath);
  KIT_LOG(kDebug) << "documentPath=" << kit::AppContext::current().sandbox().documentsPath();
  const std::optional<std::string> caf = kit::readFile(cafPath);
  std::optional<double> length;
  if (caf) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(caf->data()), caf->size());
    if (const std::optional<PXBytes> amr = encodeCafToAmr(bytes, 1, 16)) {
      const std::string_view text(reinterpret_cast<const char*>(amr->data()), amr->size());
      if (!kit::writeFileAtomically(amrPath, text, 0644)) KIT_LOG(kError) << "cannot write " << amrPath;
    }
    length = kit::cafDurationSeconds(*caf);
  }
  kit::removeFile(cafPath);
  if (PXAudioRecordDelegate* target = delegate_.get()) {
    target->audioRecordFinished(amrPath, static_cast<float>(length.value_or(wallLength)));
  }
}

std::vector<std::string> PXAudioRecord::pathsInUse() const {
  std::vector<std::string> paths;
  const auto add = [&paths](const kit::AudioRecorder& recorder) {
    paths.push_back(recorder.path());
    paths.push_back(amrPathForRecordPath(recorder.path()));
  };
  if (recorder_ && !recorderReported_) add(*recorder_);
  for (const Finishing& finishing : finishing_) add(*finishing.recorder);
  return paths;
}

std::string PXAudioRecord::amrPathForRecordPath(const std::string& recordPath) {
  constexpr std::string_view kCaf = ".caf";
  if (recordPath.ends_with(kCaf)) return recordPath.substr(0, recordPath.size() - kCaf.size()) + ".amr";
  // Any other name keeps its folder and gains the extension, so the AMR file
  // lands beside the recording and never replaces it.
  return recordPath + ".amr";
}
