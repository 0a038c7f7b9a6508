#include "reports/PXAlarmEvidence.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "core/move/PXMoveContext.h"
#include "core/net/PXFastServiceRequest.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/base/Time.h"
#include "reports/PXAlarmMessage.h"
#include "ui/alerts/PXFastServiceAlertView.h"

namespace {

constexpr char kTestRecordingName[] = "RecordTest.caf";
constexpr std::string_view kSegmentPrefix = "alarmRecord_";

// `name` in the user's Caches folder, which is made when it is missing; a
// folder that cannot be made is logged and the path used all the same.
std::string fullPathAtCache(const std::string& name) {
  const std::string caches = kit::AppContext::current().sandbox().cachesPath();
  if (!kit::isDirectory(caches) && !kit::makeDirectories(caches)) {
    KIT_LOG(kError) << "create dir path=" << caches << ", error=" << std::strerror(errno);
  }
  return kit::joinPath(caches, name);
}

}  // namespace

PXAlarmEvidence& PXAlarmEvidence::sharedInstance() {
  return kit::AppContext::current().singleton<PXAlarmEvidence>();
}

PXAlarmEvidence* PXAlarmEvidence::existingInstance() {
  kit::AppContext* context = kit::AppContext::currentOrNull();
  return context ? context->existingSingleton<PXAlarmEvidence>() : nullptr;
}

PXAlarmEvidence::PXAlarmEvidence() {
  deliveredObservation_ = kit::NotificationCenter::defaultCenter().addObserver(
      PXFastServiceRequest::kDidDeliverFileNotification,
      [](const kit::Notification& n) { removeDeliveredSegment(n.userInfo["file"].stringValue()); });
  adoptSavedAlarms();
}

// What is still in flight is cancelled with the context: the process ends.
PXAlarmEvidence::~PXAlarmEvidence() = default;

void PXAlarmEvidence::sendAlarmRequest(const std::string& content) {
  PXMoveContext& context = PXMoveContext::sharedInstance();
  const int32_t moveId = context.move_id() >= 1 ? context.move_id() : 0;
  auto request = PXGenericRequest::create(kAlarmPath, PXParams{{"pos", context.curr_pos().toDictionary()},
                                                               {"content", content},
                                                               {"move_id", moveId},
                                                               {"type", kAlarmType},
                                                               {"isme", 1},
                                                               {kAlarmIdParam, newAlarmId()}});
  request->setMethod(PXGenericRequest::kPost);
  PXOwedRequests::sharedInstance().send(std::move(request), kRetryLevel, alarmHandlers());
}

std::string PXAlarmEvidence::newAlarmId() {
  // The installation, the moment and a count: unique across runs and phones.
  static uint64_t count = 0;
  char stamp[32];
  std::snprintf(stamp, sizeof(stamp), "%.6f", kit::Time::now().secondsSince1970());
  return PXLiteStorage::sharedInstance().udid().value_or("") + "-" + stamp + "-" + std::to_string(++count);
}

PXOwedRequests::Handlers PXAlarmEvidence::alarmHandlers() {
  PXOwedRequests::Handlers handlers;
  handlers.onRetrying = [](int, const std::string&) { tellSoon(kNotDeliveredText); };
  handlers.onEnded = [](const PXResult&, int errNo, const std::string& message) {
    if (errNo == 0) return;
    // The person must know nobody acts on it, and call instead.
    tellSoon(message.empty() || errNo == PXGenericRequest::kUnreadableReply
                 ? std::string(kRefusedText)
                 : std::string(kRefusedText) + "：" + message);
  };
  return handlers;
}

void PXAlarmEvidence::tellSoon(const std::string& text) {
  // A toast replaces the one shown: a notice still on screen (the text
  // message that failed, the recording that could not start) is left its
  // time first.
  PXFastServiceAlertView::sharedInstance().showInTurn(text);
}

void PXAlarmEvidence::adoptSavedAlarms() {
  // Alarms an earlier run had not delivered are sent again in this run, as
  // long as delivery stays open, like new ones.
  PXOwedRequests::sharedInstance().adopt(
      kRetryLevel, [](const PXGenericRequest& request) { return request.url() == kAlarmPath; },
      [](const PXGenericRequest&) { return alarmHandlers(); });
}

size_t PXAlarmEvidence::pendingAlarmRequests() const {
  return PXOwedRequests::sharedInstance().pendingCount(kAlarmPath);
}

std::string PXAlarmEvidence::testRecordingPath() {
  return kit::joinPath(kit::AppContext::current().sandbox().tmpPath(), kTestRecordingName);
}

bool PXAlarmEvidence::recordsInto(const std::string& path) {
  const PXAudioRecord& record = PXAudioRecord::sharedInstance();
  return record.recorder() && record.recorder()->isRecording() && record.recordPath() == path;
}

void PXAlarmEvidence::startTestRecording() {
  PXAudioRecord& record = PXAudioRecord::sharedInstance();
  // Someone else's recording is never cut short, nor its report taken over.
  if (record.recorder() && record.recorder()->isRecording()) return;
  record.setDelegate(weakFactory_.weakPtr());
  record.startForFilePath(testRecordingPath(), /*needMeters=*/false);
}

bool PXAlarmEvidence::isTestRecording() const { return recordsInto(testRecordingPath()); }

void PXAlarmEvidence::stopTestRecording() {
  if (isTestRecording()) PXAudioRecord::sharedInstance().stopRecord();
}

bool PXAlarmEvidence::isRecording() const {
  return !segmentPath_.empty() && recordsInto(segmentPath_);
}

bool PXAlarmEvidence::startSegment(kit::WeakPtr<PXAlarmEvidenceDelegate> delegate) {
  PXAudioRecord& record = PXAudioRecord::sharedInstance();
  if (isTestRecording()) {
    // The recorder is free again at once; the test recording's report follows.
    record.stopRecord();
  } else if (record.recorder() && record.recorder()->isRecording()) {
    KIT_LOG(kWarning) << "alarm evidence: the recorder is busy with " << record.recordPath();
    return false;
  }
  std::optional<kit::LocationCoordinate2D> location;
  if (const std::optional<kit::Location>& fix = PXMoveContext::sharedInstance().location()) {
    location = fix->coordinate;
  }
  const std::string path =
      fullPathAtCache(segmentFileName(kit::Time::now().secondsSince1970(), location));
  record.setDelegate(weakFactory_.weakPtr());
  record.startForFilePath(path, /*needMeters=*/true);
  if (!recordsInto(path)) {
    KIT_LOG(kWarning) << "alarm evidence: nothing records into " << path;
    return false;
  }
  segmentPath_ = path;
  // The trip may end while this segment records; its evidence still belongs to it.
  const int32_t moveId = std::max(PXMoveContext::sharedInstance().move_id(), 0);
  segments_.push_back({PXAudioRecord::amrPathForRecordPath(path), std::move(delegate), moveId});
  return true;
}

void PXAlarmEvidence::stopSegment() {
  if (isRecording()) PXAudioRecord::sharedInstance().stopRecord();
}

void PXAlarmEvidence::stopUpdateMeters() {
  PXAudioRecord& record = PXAudioRecord::sharedInstance();
  if (!segmentPath_.empty() && record.recordPath() == segmentPath_) record.stopUpdateMeters();
}

void PXAlarmEvidence::forgetDelegate() {
  for (Segment& segment : segments_) segment.delegate = nullptr;
}

std::string PXAlarmEvidence::segmentFileName(
    double secondsSince1970, const std::optional<kit::LocationCoordinate2D>& location) {
  const kit::LocationCoordinate2D where = location.value_or(kit::LocationCoordinate2D{});
  return "alarmRecord_" + PXAlarmMessage::decimalText(secondsSince1970) + "_" +
         PXAlarmMessage::decimalText(where.latitude) + "_" +
         PXAlarmMessage::decimalText(where.longitude) + ".caf";
}

void PXAlarmEvidence::audioRecordMeterUpdate(double level) {
  if (segments_.empty() || !isRecording()) return;
  if (PXAlarmEvidenceDelegate* delegate = segments_.back().delegate.get())
    delegate->alarmEvidenceMeterUpdate(level);
}

void PXAlarmEvidence::audioRecordFinished(const std::string& amrPath, float recordLength) {
  if (amrPath == PXAudioRecord::amrPathForRecordPath(testRecordingPath())) {
    kit::removeFile(amrPath);
    return;
  }
  auto it = std::find_if(segments_.begin(), segments_.end(),
                         [&](const Segment& segment) { return segment.amrPath == amrPath; });
  if (it == segments_.end()) return;  // not one of ours
  const Segment segment = *it;
  segments_.erase(it);
  PXAlarmEvidenceDelegate::UploadReport report = PXAlarmEvidenceDelegate::UploadReport::kNothing;
  // The screen may start the next segment from here, before this one is uploaded.
  if (PXAlarmEvidenceDelegate* delegate = segment.delegate.get())
    report = delegate->alarmEvidenceSegmentFinished();
  upload(amrPath, recordLength, segment.moveId, segment.delegate, report);
}

void PXAlarmEvidence::upload(const std::string& amrPath, float recordLength, int32_t moveId,
                             kit::WeakPtr<PXAlarmEvidenceDelegate> delegate,
                             PXAlarmEvidenceDelegate::UploadReport report) {
  uploads_.push_back({std::make_unique<PXUploadManager>(), amrPath, std::move(delegate), report});
  PXUploadManager* manager = uploads_.back().manager.get();
  // Nothing else keeps a segment: it goes once the server has it (or refused it).
  manager->removesFileWhenEnded = true;
  // Safe: the manager belongs to this owner, which outlives it.
  manager->onComplete = [this, manager](const PXResult&) { uploadFinished(manager, true); };
  manager->onError = [this, manager](int, const std::string&) { uploadFinished(manager, false); };
  if (!manager->uploadAudioWithPath(amrPath, recordLength, std::nullopt, moveId)) {
    // No file to send (the recording could not be read): a screen waiting for
    // this answer hears of a failed upload rather than waiting for ever.
    KIT_LOG(kWarning) << "alarm evidence: no recording at " << amrPath;
    uploadFinished(manager, false);
  }
}

void PXAlarmEvidence::uploadFinished(PXUploadManager* manager, bool succeeded) {
  auto it = std::find_if(uploads_.begin(), uploads_.end(),
                         [&](const Upload& upload) { return upload.manager.get() == manager; });
  if (it == uploads_.end()) return;
  const kit::WeakPtr<PXAlarmEvidenceDelegate> delegate = it->delegate;
  const PXAlarmEvidenceDelegate::UploadReport report = it->report;
  // It may be inside its own callback: destroyed once that has returned.
  kit::MainQueue::deleteSoon(std::move(it->manager));
  uploads_.erase(it);
  if (report == PXAlarmEvidenceDelegate::UploadReport::kNothing) return;
  if (PXAlarmEvidenceDelegate* target = delegate.get())
    target->alarmEvidenceUploadFinished(report, succeeded);
}

void PXAlarmEvidence::removeDeliveredSegment(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return;
  const std::string name = path.substr(slash + 1);
  // Only a segment of ours: the queue also delivers other features' uploads.
  if (!name.starts_with(kSegmentPrefix) || !name.ends_with(".amr") ||
      path.substr(0, slash) != kit::AppContext::current().sandbox().cachesPath()) {
    return;
  }
  if (kit::removeFile(path)) KIT_LOG(kInfo) << "alarm evidence: removed " << name << ", its upload left by an earlier run ended";
}

void PXAlarmEvidence::removeLeftSegments(const std::string& cachesPath) {
  std::vector<std::string> segments;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(cachesPath, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(kSegmentPrefix) && (name.ends_with(".amr") || name.ends_with(".caf")) &&
        entry.is_regular_file(error)) {
      segments.push_back(name);
    }
  }
  if (segments.empty()) return;
  // The retry queue's archives name the files their uploads send.
  std::string archives;
  for (const auto& entry : std::filesystem::directory_iterator(kit::joinPath(cachesPath, "network"), error)) {
    // An upload's archive names its file in a few hundred bytes; an oversize
    // one is no archive of ours and is not read.
    if (!entry.is_regular_file(error) || entry.file_size(error) > PXFastServiceRequest::kLargestArchive) continue;
    if (std::optional<std::string> text = kit::readFile(entry.path().string())) archives += *text;
  }
  for (const std::string& name : segments) {
    if (name.ends_with(".amr") && archives.find(name) != std::string::npos) continue;
    if (kit::removeFile(kit::joinPath(cachesPath, name))) {
      KIT_LOG(kInfo) << "alarm evidence: removed " << name << ", left by an earlier run";
    }
  }
}
