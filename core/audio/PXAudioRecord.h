#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/services/AudioRecorder.h"

class PXAudioRecordDelegate {
 public:
  // The recording ended and its AMR file is written (when the recording could
  // be read). `recordLength` is in seconds.
  virtual void audioRecordFinished(const std::string& /*amrPath*/, float /*recordLength*/) {}
  // The input level in dB while metering, never below -45.
  virtual void audioRecordMeterUpdate(double /*level*/) {}

 protected:
  ~PXAudioRecordDelegate() = default;
};

// The application's one voice recorder: records 8000 Hz mono 16-bit PCM into
// a CAF file the caller names, reports the input level every 0.1 s when asked,
// and when the recording ends (stopped, or after 60 s) converts it to an AMR
// file beside it, deletes the CAF file and tells the delegate. Main thread only.
class PXAudioRecord final : public kit::AudioRecorderDelegate {
 public:
  static PXAudioRecord& sharedInstance();

  PXAudioRecord();
  ~PXAudioRecord();
  PXAudioRecord(const PXAudioRecord&) = delete;
  PXAudioRecord& operator=(const PXAudioRecord&) = delete;

  // Starts recording into `filePath` (an existing file there is removed).
  // Nothing happens while a recording runs, or when the audio session refuses
  // to record; when no recorder can be made nothing is recorded or reported.
  void startForFilePath(const std::string& filePath, bool needMeters);
  // Ends the recording; the finish report follows from the recorder.
  void stopRecord();
  // Stops the level reports (they outlive the recording until this is called).
  void stopUpdateMeters();
  // One level report.
  void updateMeters();

  // kit::AudioRecorderDelegate: converts, measures, deletes the CAF file and
  // tells the delegate, whether or not the recorder reports success.
  void audioRecorderDidFinishRecording(kit::AudioRecorder& recorder, bool successfully) override;

  // Where the AMR file of a recording goes: a final ".caf" becomes ".amr";
  // any other path gets ".amr" appended. Folder names are never touched.
  static std::string amrPathForRecordPath(const std::string& recordPath);

  // The files of recordings not yet handed to their delegate: the CAF file of
  // each recorder still recording or still to report its finish, and the AMR
  // file it becomes. Whatever clears caches must leave them.
  std::vector<std::string> pathsInUse() const;

  PXAudioRecordDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(kit::WeakPtr<PXAudioRecordDelegate> delegate) { delegate_ = std::move(delegate); }
  const kit::AudioRecorderSettings& recordSettings() const { return recordSettings_; }
  kit::AudioRecorder* recorder() const { return recorder_.get(); }
  const std::string& recordPath() const { return recordPath_; }
  // Start time (seconds since 1970) while recording; after the finish, the
  // wall-clock length in seconds.
  double recordTime() const { return recordTime_; }
  bool isUpdatingMeters() const { return timer_.isRunning(); }
  // Recorders held: the current one and those still to report their finish.
  size_t recordersHeldForTesting() const { return finishing_.size() + (recorder_ ? 1 : 0); }

 private:
  // A stopped recorder whose finish report has not come yet; kept so that a
  // new recording started meanwhile does not lose the old one.
  struct Finishing {
    std::unique_ptr<kit::AudioRecorder> recorder;
    double startTime;
  };

  kit::WeakPtr<PXAudioRecordDelegate> delegate_;
  kit::AudioRecorderSettings recordSettings_;
  std::unique_ptr<kit::AudioRecorder> recorder_;
  bool recorderReported_ = false;  // recorder_ has reported its finish
  std::string recordPath_;
  double recordTime_ = 0;
  kit::RepeatingTimer timer_;
  std::vector<Finishing> finishing_;
  kit::WeakPtrFactory<PXAudioRecord> weakFactory_{this};  // Last member.
};
