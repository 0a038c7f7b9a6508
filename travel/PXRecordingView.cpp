#include "travel/PXRecordingView.h"

#include <algorithm>
#include <cstdio>
#include <numbers>
#include <optional>
#include <set>
#include <utility>

#include "core/move/PXMoveContext.h"
#include "core/move/PXUploadQueue.h"
#include "core/system/PXAlarmGate.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/base/Time.h"
#include "kit/gui/Font.h"
#include "kit/gui/Image.h"
#include "kit/gui/Path.h"
#include "ui/alerts/PXFastServiceAlertView.h"

namespace {

kit::Path levelCircle(kit::Point center, double radius) {
  return kit::Path::arc(center, radius, 0, 2 * std::numbers::pi, true);
}

}  // namespace

PXRecordingView::PXRecordingView(const kit::Rect& frame) : kit::View(frame) {
  setBackgroundColor(kit::Color::clear());
  setOpaque(false);
  createRecordView();
}

PXRecordingView::~PXRecordingView() {
  // What was recorded is owed to the guardians: a recording still being
  // captured ends as a release would, and the file being written goes up
  // without this view. An upload handed over goes on without it.
  if (!ownsRecorder_ && !awaitingFinish_) return;
  kit::AppContext* context = kit::AppContext::currentOrNull();
  PXAudioRecord* recorder = context ? context->existingSingleton<PXAudioRecord>() : nullptr;
  if (!recorder || recorder->delegate() != static_cast<PXAudioRecordDelegate*>(this)) return;
  PXUploadQueue::sharedInstance().uploadWhenFinished(msg_ids, moveId_, maker_);
  if (ownsRecorder_) recorder->stopRecord();
}

void PXRecordingView::createRecordView() {
  const kit::Rect area = bounds();
  auto bg = std::make_unique<kit::ImageView>();
  bg->setFrame(area);
  bg->setImage(kit::Image::named("tip_bg").resizable({4, 4, 4, 4}));
  bg->setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleHeight);
  bgView_ = addSubview(std::move(bg));

  recordCenter_ = {area.width / 2, 60};

  auto record = std::make_unique<kit::View>(area);
  record->setBackgroundColor(kit::Color::clear());
  record->setOpaque(false);
  auto circle = std::make_unique<kit::ShapeLayer>();
  circle->setFrame(area);
  circle->setFillColor(kit::Color::fromWhite(1, 0.62f));
  circle->setStrokeColor(kit::Color::clear());
  circle->setLineWidth(0);
  recordExpandLayer_ = record->layer()->addSublayer(std::move(circle));
  auto microphone = std::make_unique<kit::ImageView>();
  microphone->setFrame({recordCenter_.x - 27.5, recordCenter_.y - 27.5, 55, 55});
  microphone->setImage(kit::Image::named("move_recording"));
  record->addSubview(std::move(microphone));
  recordView_ = addSubview(std::move(record));
  setLevelRadius(kMinRadius);

  auto tip = std::make_unique<kit::Label>(kit::Rect{0, 107, area.width, 14});
  tip->setBackgroundColor(kit::Color::clear());
  tip->setTextColor(kit::Color::white());
  tip->setFont(kit::Font::system(14));
  tip->setTextAlignment(kit::TextAlign::kCenter);
  tip->setText(kTipText);
  tipLabel_ = addSubview(std::move(tip));

  auto count = std::make_unique<kit::Label>(kit::Rect{0, 39, area.width, 44});
  count->setFont(kit::Font::named("Helvetica", 44));
  count->setTextAlignment(kit::TextAlign::kCenter);
  count->setHidden(true);
  countLabel_ = addSubview(std::move(count));
}

void PXRecordingView::setLevelRadius(double radius) {
  levelRadius_ = radius;
  recordExpandLayer_->setPath(levelCircle(recordCenter_, radius));
}

std::string PXRecordingView::fullPathAtCache(const std::string& fileName) {
  const std::string folder = kit::AppContext::current().sandbox().cachesPath();
  if (!kit::makeDirectories(folder)) {
    KIT_LOG(kWarning) << "create dir path=" << folder << ", error=cannot create";
  }
  return kit::joinPath(folder, fileName);
}

std::string PXRecordingView::recordFileName() {
  // The name tells where the note was recorded only by a recent fix of this
  // run; without one both coordinates read 0.000000, the name's "unknown".
  const std::optional<PXUserLocInfo> here = PXMoveContext::sharedInstance().recentPosition();
  const kit::LocationCoordinate2D position = here ? here->coordinate() : kit::LocationCoordinate2D{};
  char name[128];
  std::snprintf(name, sizeof name, "imRecord_%d_%f_%f.caf",
                static_cast<int>(kit::Time::now().wholeSecondsSince1970()), position.latitude,
                position.longitude);
  return name;
}

void PXRecordingView::startRecord() {
  PXAudioRecord& recorder = PXAudioRecord::sharedInstance();
  // The recorder ignores a start while it records: another view owns it then.
  if (recorder.recorder() && recorder.recorder()->isRecording()) return;
  // The alarm's evidence has the microphone first while the alarm screen is open.
  if (PXAlarmGate::sharedInstance().isAlarmOpen()) return;
  const std::string path = unusedPath(fullPathAtCache(recordFileName()));
  recorder.setDelegate(weakFactory_.weakPtr());
  recorder.startForFilePath(path, true);
  if (!recorder.recorder() || !recorder.recorder()->isRecording() || recorder.recordPath() != path) {
    // Nothing records, so no finish report would ever end this recording.
    return;
  }
  ownsRecorder_ = true;
  amrPath_ = PXAudioRecord::amrPathForRecordPath(path);
  // The note belongs to this trip even when the trip ends before the file is
  // written, and to its walker even when their sign-in ends before it does.
  moveId_ = PXMoveContext::sharedInstance().move_id();
  maker_ = PXGenericRequest::Identity::signedIn();
  setupCountDown();
  recording_ = true;
}

void PXRecordingView::setupCountDown() {
  // Safe: the timer belongs to this view.
  stepTimer_.start(kit::seconds(kCountDownDelay), [this] { showCountDown(); });
}

void PXRecordingView::showCountDown() {
  recordView_->setHidden(true);
  countLabel_->setHidden(false);
  updateRecordTimeLeft(kCountDownFrom);
}

void PXRecordingView::updateRecordTimeLeft(int secondsLeft) {
  if (secondsLeft > 0) {
    showTimeLeft(secondsLeft);
    // Safe: the timer belongs to this view.
    stepTimer_.start(kit::seconds(1), [this, secondsLeft] { updateRecordTimeLeft(secondsLeft - 1); });
  } else if (secondsLeft == 0) {
    stopTimer_.start(kit::seconds(0), [this] { stopRecord(); });
    showTimeLeft(0);
  }
}

void PXRecordingView::showTimeLeft(int secondsLeft) { countLabel_->setText(std::to_string(secondsLeft)); }

void PXRecordingView::stopRecord() {
  if (ownsRecorder_) {
    ownsRecorder_ = false;
    awaitingFinish_ = true;
    PXAudioRecord::sharedInstance().stopRecord();
  }
  stepTimer_.stop();
  stopTimer_.stop();
  recordView_->setHidden(false);
  countLabel_->setHidden(true);
}

std::set<std::string>& PXRecordingView::cancelledRecordings() {
  static std::set<std::string> paths;
  return paths;
}

void PXRecordingView::cancelRecord() {
  PXAudioRecord& recorder = PXAudioRecord::sharedInstance();
  if (recorder.delegate() == static_cast<PXAudioRecordDelegate*>(this)) recorder.setDelegate({});
  if (ownsRecorder_ || awaitingFinish_) cancelledRecordings().insert(amrPath_);
  stopRecord();
  awaitingFinish_ = false;
  recording_ = false;
  // The requests it was to answer are the host's to answer otherwise: they
  // never ride on a later note.
  msg_ids.reset();
}

std::string PXRecordingView::unusedPath(const std::string& path) {
  // Two recordings started within one second at one place would share a
  // name, and the second would delete the first's file before it is read.
  auto inUse = [](const std::string& candidate) {
    return candidate == PXAudioRecord::sharedInstance().recordPath() || kit::fileExists(candidate) ||
           kit::fileExists(PXAudioRecord::amrPathForRecordPath(candidate));
  };
  if (!inUse(path) || !path.ends_with(".caf")) return path;
  const std::string stem = path.substr(0, path.size() - 4);
  for (int n = 1;; ++n) {
    std::string candidate = stem + "_" + std::to_string(n) + ".caf";
    if (!inUse(candidate)) return candidate;
  }
}

bool PXRecordingView::isRecording(const kit::View* view) {
  if (!view) return false;
  for (const auto& subview : view->subviews()) {
    if (auto* recordingView = dynamic_cast<const PXRecordingView*>(subview.get())) return recordingView->recording();
  }
  return false;
}

PXRecordingView* PXRecordingView::capturingView(const kit::View* view) {
  if (!view) return nullptr;
  for (const auto& subview : view->subviews()) {
    auto* recordingView = dynamic_cast<PXRecordingView*>(subview.get());
    if (recordingView && recordingView->capturing()) return recordingView;
  }
  return nullptr;
}

void PXRecordingView::audioRecordMeterUpdate(double level) {
  const double clamped = std::clamp(level, kLowestLevel, 0.0);
  setLevelRadius(27.5 + 10 + clamped * 8 / 45);
}

void PXRecordingView::audioRecordFinished(const std::string& amrPath, float recordLength) {
  if (cancelledRecordings().erase(amrPath) > 0) {
    // A cancelled recording whose report reaches the view that records now:
    // it is nobody's to upload, and never that recording's answer.
    kit::removeFile(amrPath);
    return;
  }
  awaitingFinish_ = false;
  PXAudioRecord::sharedInstance().stopUpdateMeters();
  if (!kit::fileExists(amrPath)) {
    // The recording could not be read: nothing will be uploaded, so the
    // recording ends here rather than never.
    msg_ids.reset();
    uploadDidEnd(false);
    return;
  }
  // The old manager's upload, if any, goes on without reporting here.
  uploadManager_ = std::make_unique<PXUploadManager>();
  // Safe: the manager belongs to this view and reports nothing once it is gone.
  uploadManager_->onComplete = [this](const PXResult&) { uploadDidEnd(true); };
  uploadManager_->onError = [this](int, const std::string&) { uploadDidEnd(false); };
  uploadManager_->maker = maker_;
  // The requests this recording answered are answered; a later note of the
  // user's own goes without them.
  uploadManager_->uploadAudioWithPath(amrPath, recordLength, std::exchange(msg_ids, std::nullopt), moveId_);
}

void PXRecordingView::uploadDidEnd(bool success) {
  PXFastServiceAlertView::show(success ? kUploadDoneText : kUploadFailedText);
  recording_ = false;
}
