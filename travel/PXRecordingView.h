#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/audio/PXAudioRecord.h"
#include "core/move/PXUploadManager.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/Layer.h"
#include "kit/gui/View.h"

// The overlay shown while a voice note of the running trip is recorded: a
// microphone in a circle that swells with the input level, a hint line and,
// from the 55th second, a large 5-to-0 countdown. The recording ends when the
// host stops it or at 60 s and is then uploaded as a voice note of the trip.
// The host shows, hides and brings the view to the front; the view never does.
//
// All recording views share the one recorder: a view starts only when the
// recorder is idle and really starts, and a view leaves the recorder alone
// when it did not start it. `recording` is YES from a start until the upload
// of that recording answers, or until a cancel. A view that goes before its
// recording is uploaded (its screen left) leaves the recording to the upload
// queue, and an upload handed over goes on as owed work: a note is never lost
// with its screen. Main thread only.
class PXRecordingView : public kit::View, public PXAudioRecordDelegate {
 public:
  static constexpr char kTipText[] = "手指上滑，取消录音";
  static constexpr char kUploadDoneText[] = "录音上传完成";
  static constexpr char kUploadFailedText[] = "录音上传失败";
  static constexpr double kCountDownDelay = 55;
  static constexpr int kCountDownFrom = 5;
  static constexpr double kMinRadius = 29.5;
  static constexpr double kMaxRadius = 37.5;
  static constexpr double kLowestLevel = -45;

  explicit PXRecordingView(const kit::Rect& frame);
  ~PXRecordingView() override;

  bool recording() const { return recording_; }
  // Whether this view's recording is being captured now (started here and
  // not yet stopped); a guardian's request is answered by such a recording.
  bool capturing() const { return ownsRecorder_; }
  // The centre of the level circle and the microphone, in the view's coordinates.
  kit::Point recordCenter() const { return recordCenter_; }
  kit::Label* countLabel() const { return countLabel_; }
  kit::Label* tipLabel() const { return tipLabel_; }
  kit::ImageView* bgView() const { return bgView_; }
  kit::View* recordView() const { return recordView_; }
  kit::ShapeLayer* recordExpandLayer() const { return recordExpandLayer_; }
  PXUploadManager* uploadManager() const { return uploadManager_.get(); }
  // The radius of the level circle now drawn.
  double levelRadius() const { return levelRadius_; }

  // Ids of the guardians' requests a recording answers, comma-separated.
  std::optional<std::string> msg_ids;

  // The path of `fileName` in the Caches folder, which is made when missing.
  static std::string fullPathAtCache(const std::string& fileName);
  // "imRecord_<seconds>_<lat>_<lng>.caf" for now and the trip's position.
  static std::string recordFileName();
  // `path`, or when a recording already uses that name, the first free
  // "<name>_<n>.caf" beside it.
  static std::string unusedPath(const std::string& path);

  virtual void startRecord();
  virtual void setupCountDown();
  void showCountDown();
  // One step of the countdown: shows the seconds left, and stops the recording at 0.
  void updateRecordTimeLeft(int secondsLeft);
  virtual void stopRecord();
  void cancelRecord();

  // The flag of the first recording view among `view`'s subviews; NO when none.
  static bool isRecording(const kit::View* view);
  // The recording view among `view`'s subviews that captures now, or null.
  static PXRecordingView* capturingView(const kit::View* view);

  // PXAudioRecordDelegate:
  void audioRecordFinished(const std::string& amrPath, float recordLength) override;
  void audioRecordMeterUpdate(double level) override;

 protected:
  // Shows the seconds left in the countdown, 0 when it has run out.
  virtual void showTimeLeft(int secondsLeft);
  // Whether the last startRecord really started a recording.
  bool startedRecorder() const { return ownsRecorder_; }
  // Steps scheduled on this view (the countdown); stopRecord cancels them.
  kit::OneShotTimer stepTimer_;
  kit::OneShotTimer stopTimer_;
  kit::Label* countLabel_ = nullptr;
  kit::Label* tipLabel_ = nullptr;

 private:
  void createRecordView();
  void setLevelRadius(double radius);
  void uploadDidEnd(bool success);
  // The files of recordings cancelled before their recorder reported.
  static std::set<std::string>& cancelledRecordings();

  kit::Point recordCenter_;
  kit::ImageView* bgView_ = nullptr;
  kit::View* recordView_ = nullptr;
  kit::ShapeLayer* recordExpandLayer_ = nullptr;
  double levelRadius_ = kMinRadius;
  bool recording_ = false;
  bool ownsRecorder_ = false;  // this view started the recorder and has not stopped it
  bool awaitingFinish_ = false;  // stopped here; the recorder's finish report is still to come
  int32_t moveId_ = 0;           // the trip the last recording was made in
  // Who was signed in when the last recording started here: the note is
  // theirs, sent only as them, whoever is signed in when it ends.
  PXGenericRequest::Identity maker_;
  std::string amrPath_;          // the file the last recording started here becomes
  std::unique_ptr<PXUploadManager> uploadManager_;
  kit::WeakPtrFactory<PXRecordingView> weakFactory_{this};  // Last member.
};
