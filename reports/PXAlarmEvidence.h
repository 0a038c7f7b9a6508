#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/audio/PXAudioRecord.h"
#include "core/move/PXUploadManager.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXOwedRequests.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Time.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Window.h"
#include "kit/services/LocationCoordinate2D.h"
#include "kit/services/MessageComposeViewController.h"

class PXProgressOverlay;

// What the screen that raised an alarm wants of the owner below. All calls
// come on the main thread, and only while the screen lives.
class PXAlarmEvidenceDelegate {
 public:
  // How the screen wants to hear of a segment's upload.
  enum class UploadReport { kNothing, kToast, kToastAndPage };

  // The input level in dB (never below -45) while a segment records.
  virtual void alarmEvidenceMeterUpdate(double /*level*/) {}
  // A segment this screen started has ended; its upload starts right after
  // this returns, whatever the answer.
  virtual UploadReport alarmEvidenceSegmentFinished() = 0;
  // What became of a segment's upload at its first outcome.
  enum class UploadOutcome {
    kDelivered,
    kFailed,         // refused for good, or not delivered yet (it goes on being sent)
    kKeptForSignIn,  // refused for its raiser's lost sign-in: it goes at their next sign-in
  };
  // The upload of a segment whose finish asked for a report has ended.
  virtual void alarmEvidenceUploadFinished(UploadReport /*report*/, UploadOutcome /*outcome*/) {}

 protected:
  ~PXAlarmEvidenceDelegate() = default;
};

// The owner of an alarm's requests and voice evidence, one per AppContext,
// made on first use and kept to the end: what it sends reaches the server
// whether or not the screen that raised the alarm still exists.
// - The alarm request is owed work (PXOwedRequests): in the retry store before
//   its first attempt, sent as the person who raised it, with an id of its own
//   ("alarm_id", the same in every attempt, so that a server that got it twice
//   can keep one), and sent again while delivery is open (no answer, a reset,
//   a time-out, 408, 429, 5xx, an unreadable 200), for as long as the app runs
//   and in the next run when it ends first. An envelope or a refusal page ends
//   it; the user is told once per alarm that it has not reached the server
//   yet, and that it was refused (with the server's words when there are any).
//   One the outbox cannot hold is kept in the spare outbox, which the next
//   start takes up too; only when neither can hold it does it live only in
//   memory.
//   Neither notice hides one already on screen (the text message that failed).
// - It is the recorder's delegate for the recordings it starts: the throw-away
//   test recording (whose file it removes) and the evidence segments. Every
//   segment it started that ends is uploaded as owed work (PXUploadManager):
//   on disk before its first attempt (in the spare outbox when the outbox
//   cannot hold it, as the alarm), to the trip it was recorded in, as the
//   person signed in, sent again while delivery is open; several may be in
//   flight at once. A segment is removed once an answer has ended its upload;
//   the upload of one a killed run left is taken up at the next launch
//   (PXUploadManager::adoptSavedUploads) and the segment removed once an
//   answer ends it, or once a replay pass has delivered it (the owner is made
//   at launch so that it hears of both). An orderly end stops the segment
//   recording, starts no other, and hands it over like any other before the
//   app ends, waiting (bounded) for the answer to its upload, so that one the
//   server accepts meanwhile is not sent again by the next start; what a
//   kill cuts off stays on the phone (removeLeftSegments).
// - The screen that started a segment hears its level, its end and, when it
//   asks, its upload's outcome, through a weak pointer: a screen that has gone
//   hears nothing, and its segments are uploaded all the same.
// - What is said of an alarm (not arrived yet, refused, kept for a sign-in,
//   late, arrived) is said only to its raiser: while they are signed in, or,
//   with nobody signed in, when theirs was the last sign-in of this run and
//   it was lost rather than ended by choice (the phone is still in their
//   hands). Another person signed in, or nobody since a start or a
//   sign-out, hears nothing of it, and no alarm is ever sent as them.
// - An alarm is made by the person at the phone at the press of "发送":
//   whoever is signed in; with nobody signed in, the person whose sign-in
//   this run lost last (replaced elsewhere, refused: not signed out by
//   choice), with the token they last had, so that a refusal keeps it for
//   their next sign-in like an alarm raised a second earlier, and of the
//   trip that loss ended (PXMoveContext::tripOfLostSignIn()), with its
//   evidence. Only after a start without a sign-in, or a sign-out by choice,
//   is it nobody's (sent without uid or token; a refusal then ends it).
// - Its evidence is its raiser's from "发送" on: every segment recorded for it
//   goes as them (their token when it is handed over, else the one they
//   raised it with), kept for their next sign-in when theirs has been lost.
// Main thread only.
//
//   PXAlarmEvidence& evidence = PXAlarmEvidence::sharedInstance();
//   evidence.owe(*composer, message, position);  // the alarm of the text message, from "发送" on
//   if (evidence.startSegment(weakFactory_.weakPtr()) != PXAlarmEvidence::SegmentStart::kRecording) { ... }
class PXAlarmEvidence final : public PXAudioRecordDelegate {
 public:
  static constexpr char kAlarmPath[] = "alarm";
  static constexpr int kAlarmType = 3;
  static constexpr char kNotDeliveredText[] = "报警信息暂未送达，正在重试";
  static constexpr char kRefusedText[] = "报警信息未被受理，请直接拨打报警电话";
  static constexpr char kRefusedAlertButton[] = "确定";
  // Refused because its raiser's sign-in was replaced (signed in elsewhere):
  // kept, it goes as soon as they sign in again on this phone.
  static constexpr char kKeptForSignInText[] =
      "登录已失效，报警信息暂未送达，请直接拨打报警电话。重新登录后，报警信息将自动补发";
  // Going this long after it was raised (taken up by a later run, sent at
  // its raiser's next sign-in, or still being sent again), an alarm is late:
  // its raiser is told once (the raise time's "HH:mm", or "M月d日HH:mm" on
  // another day, before this text) and every attempt from then on carries
  // kLateParam.
  static constexpr double kLateAfter = 300;
  static constexpr char kLateText[] = "发起的报警未送达，正在重新发送";
  // An alarm kept for its raiser's next sign-in, or one they were told had
  // not arrived, has reached the server.
  static constexpr char kDeliveredText[] = "报警信息已送达";
  // Fields the server may ignore: when the alarm was raised (whole seconds
  // since 1970, the same in every attempt) and, on one sent late, 1.
  static constexpr char kRaiseTimeParam[] = "alarm_time";
  static constexpr char kLateParam[] = "late";
  // Where segments the server did not accept are kept (in Documents): they
  // are the person's recording, never sent again and never removed here.
  static constexpr char kKeptFolder[] = "alarmRecords";
  // The alarm could not be written to the phone: it lives only while the app runs.
  static constexpr char kNotStoredText[] = "报警信息未能存入手机，送达前请勿关闭应用";
  // A field the server may ignore: the same in every attempt of one alarm.
  static constexpr char kAlarmIdParam[] = "alarm_id";
  // Alarms replay before anything else in the retry queue.
  static constexpr int kRetryLevel = 1;

  static PXAlarmEvidence& sharedInstance();
  // The context's owner if it was made, else null (for clean-up that must not make one).
  static PXAlarmEvidence* existingInstance();

  PXAlarmEvidence();
  ~PXAlarmEvidence();
  PXAlarmEvidence(const PXAlarmEvidence&) = delete;
  PXAlarmEvidence& operator=(const PXAlarmEvidence&) = delete;

  // Posts "alarm" with the position, `content`, the running trip (0 for
  // none; made as the person whose sign-in was just lost, the trip the loss
  // ended), type 3, "isme" 1 and the time it is raised. The segments recorded
  // for it from now on belong to that trip, though it ends meanwhile. The
  // person is told at once when it cannot be stored on the phone.
  void sendAlarmRequest(const std::string& content);
  // The trip the last alarm was raised in (0: none); nullopt before any.
  std::optional<int32_t> alarmTrip() const { return alarmTrip_; }
  // The alarm of the text message `composer` holds, owed from the press of
  // "发送" and never before (a composer closed, cancelled or cut off by a
  // kill before it sends nothing): stored then, as the person at the phone
  // then (personAtThePhone()), so that a kill while the message is on its
  // way loses nothing (the next run sends it), and sent then, past every
  // other owed request: the press is the person's commitment, and the
  // message's outcome only tells of the text, whatever becomes of the
  // composer or the screen. Before presenting `composer`.
  // The alarm's own notices (not delivered yet) wait for the composer's
  // outcome, so that the person first reads what became of the text (they
  // may have to call), or this long after the press without one.
  // `position` is the "pos" the alarm names (empty: unknown), made from the
  // fix `content` was made from: the text and the request tell of one fix,
  // however many come while the sheet is open.
  void owe(kit::MessageComposeViewController& composer, const std::string& content, kit::Value position);
  static constexpr kit::TimeDelta kLongestComposerWait = kit::seconds(6);

  // An alarm of this run lives only in memory: its record could be written
  // neither in the outbox nor in the spare one, and the server has not
  // answered it yet. The person reads kNotStoredText meanwhile.
  bool hasAlarmOnlyInMemory() const;
  // The app ends in order (SIGTERM, SIGHUP, SIGINT, the window's close, its display lost):
  // every alarm of this run the server has not answered, stored or not, is
  // sent at once (past any back-off) and again kRetryPauseAtEnd after each
  // failure, with kSendingAtEndText over the window, until the server has
  // answered them all or kLongestWaitAtEnd has passed; `proceed` then runs on
  // a later turn of the main loop. When the bound runs out first, the window
  // and the log say what became of them for kLastWordsTime before `proceed`:
  // kept on the phone for the next start (kKeptAtEndText), or lost
  // (kLostAtEndText) when nothing could hold one. An alarm kept for its
  // raiser's next sign-in cannot go now: not waited for (it is on disk). One
  // the server refuses meanwhile, plainly or for its raiser's replaced
  // sign-in, is told for kLastWordsTime before the end: the person must call
  // (kRefusedText), and, refused for the sign-in, it goes at their next
  // sign-in (kKeptForSignInAtEndText) or, nothing holding it, it is lost
  // (kLostAtEndText). One the server accepts while the last words show
  // changes them to what is true now (kDeliveredText once all have gone),
  // read for kLastWordsTime. The words are shown only to a raiser of one of
  // the alarms (as every notice of an alarm): to anyone else the window says
  // nothing of them, and the end waits all the same; the log says it all.
  // Once the display is gone (displayGone()), nobody can read them: the log
  // says them, and `proceed` follows at once. At once (on the next turn)
  // when nothing is owed. A later call runs nothing more.
  // `save` stores what the end keeps (the settings): as the end begins to
  // wait, and each time the last words begin to be read (shown, or changed),
  // so that what the app holds is on disk before anything holds the end up
  // (a session manager kills the app 5 s after its SIGTERM, and the words
  // alone may last longer). `proceed` still follows the words, and saves
  // last what changed while they showed.
  void beforeOrderlyEnd(std::function<void()> proceed, std::function<void()> save = {});
  // The app's window can no longer be seen: its display ended, or stopped
  // answering and was taken as gone. The end's words then go to the log
  // alone, marked as not shown, and hold the end up no longer (words showing
  // now end at once); the end's wait for the alarms themselves is unchanged.
  void displayGone();
  static constexpr kit::TimeDelta kLongestWaitAtEnd = kit::seconds(3);
  static constexpr kit::TimeDelta kRetryPauseAtEnd = kit::milliseconds(300);
  static constexpr kit::TimeDelta kLastWordsTime = kit::seconds(2);
  static constexpr char kSendingAtEndText[] = "正在发送报警信息，送达后应用将关闭";
  // One line each, as the sending text: the box over the window does not wrap.
  static constexpr char kKeptAtEndText[] = "报警信息暂未送达，下次打开应用时发送";
  static constexpr char kLostAtEndText[] = "报警信息已丢失，请直接拨打报警电话";
  static constexpr char kKeptForSignInAtEndText[] = "报警未送达，请电话报警，登录后补发";
  bool isWaitingBeforeEndForTesting() const { return endWait_.isRunning() || lastWords_.isRunning(); }

  // How long the orderly end waits, at most, for the segment recording when
  // it began to be handed over to the outbox, and for the server's answer to
  // the first attempt of each segment's upload.
  static constexpr kit::TimeDelta kLongestHandOverAtEnd = kit::seconds(1);

  // A short recording that gets the microphone ready, in the home folder's
  // tmp/; nothing of it is kept. Not started while another recording runs.
  void startTestRecording();
  // Ends the test recording when it still runs; its file is removed when its
  // finish arrives.
  void stopTestRecording();
  bool isTestRecording() const;
  static std::string testRecordingPath();

  // What startSegment() did; only kRecording started or changed anything.
  enum class SegmentStart {
    kRecording,     // the segment really records
    kBusy,          // another recording holds the microphone now: it may be free shortly
    kCannotRecord,  // no recorder can be made, or the app is ending
  };
  // Starts one segment of evidence in the Caches folder, with the level
  // reported, for `delegate`; a test recording still running is ended first.
  SegmentStart startSegment(kit::WeakPtr<PXAlarmEvidenceDelegate> delegate);
  // Ends the segment that records; its finish (and upload) follows.
  void stopSegment();
  void stopUpdateMeters();
  // The segments not yet finished stop telling their screen anything; they
  // are still uploaded.
  void forgetDelegate();
  // A segment started here records now.
  bool isRecording() const;

  // Alarm requests not yet ended; segment uploads whose first outcome has
  // not come yet.
  size_t pendingAlarmRequests() const;
  size_t pendingUploads() const { return uploads_.size(); }

  // "alarmRecord_<time>_<latitude>_<longitude>.caf", each written as "%lf"
  // does (0.000000 for a coordinate not known).
  static std::string segmentFileName(double secondsSince1970,
                                     const std::optional<kit::LocationCoordinate2D>& location);

  // Sorts what an earlier run left of its segments in `cachesPath` (a run
  // killed during an alarm), on the worker queue: segments whose upload an
  // archive in `archiveFolders` still holds stay for it; the others (refused,
  // cut off unfinished, or never handed over: nothing says the server has
  // them) move to kKeptFolder in `documentsPath`. Only segments recorded
  // before the call are looked at, so one this run records is never touched.
  // `done` hears on the main loop how many were kept (tests). Once at start.
  static void removeLeftSegments(const std::string& cachesPath, const std::string& documentsPath,
                                 std::vector<std::string> archiveFolders, std::function<void(size_t)> done = {});
  // The folders holding the archives of uploads still owed.
  static std::vector<std::string> owedArchiveFolders(const std::string& cachesPath);
  // Moves the segment at `path` into kKeptFolder in `documentsPath`; false
  // when it could not be moved (it then stays where it is).
  static bool keepSegment(const std::string& path, const std::string& documentsPath);

  // PXAudioRecordDelegate:
  void audioRecordFinished(const std::string& amrPath, float recordLength) override;
  void audioRecordMeterUpdate(double level) override;

 private:
  struct Segment {
    std::string amrPath;
    kit::WeakPtr<PXAlarmEvidenceDelegate> delegate;
    int32_t moveId = 0;  // the trip it was recorded in (0: none)
    // Who raised the alarm it is evidence of (unset: no alarm yet).
    std::optional<PXGenericRequest::Identity> raiser;
  };
  // What became of an alarm the orderly end waited for, the gravest last:
  // the end's words tell the gravest of those whose raiser is here.
  enum class EndOutcome { kDelivered, kKept, kKeptForSignIn, kRefused, kLost };
  // What an alarm's raiser has been told of it; shared by its handlers.
  struct AlarmNotices {
    std::optional<std::string> raiser;  // uid
    bool toldLate = false;
    // Kept for a sign-in, or told it had not arrived: its arrival is told.
    bool owesArrival = false;
    // What the server said of it while the app ended: accepted, refused, or
    // refused for its raiser's replaced sign-in.
    std::optional<EndOutcome> answeredAtEnd;
  };
  struct KeptAlarm {
    uint64_t key = 0;
    std::shared_ptr<AlarmNotices> notices;
  };
  struct Upload {
    std::unique_ptr<PXUploadManager> manager;
    std::string amrPath;
    kit::WeakPtr<PXAlarmEvidenceDelegate> delegate;
    PXAlarmEvidenceDelegate::UploadReport report;
  };

  // The recorder records into `path` now.
  static bool recordsInto(const std::string& path);
  void upload(const std::string& amrPath, float recordLength, int32_t moveId,
              const std::optional<PXGenericRequest::Identity>& raiser,
              kit::WeakPtr<PXAlarmEvidenceDelegate> delegate,
              PXAlarmEvidenceDelegate::UploadReport report);
  void uploadFinished(PXUploadManager* manager, PXAlarmEvidenceDelegate::UploadOutcome outcome);
  // Whether `path` names one of our segments in this run's Caches folder.
  static bool isOwnSegment(const std::string& path);
  // The server has the upload of `path`: removed when it is a segment.
  static void removeDeliveredSegment(const std::string& path);
  // The server refused the upload of `path`: kept when it is a segment.
  static void keepRefusedSegment(const std::string& path);
  // The time an alarm request was raised, from its fields; nullopt when it
  // names none.
  static std::optional<double> raiseTimeOf(const PXGenericRequest& request);
  // What a later run tells of an alarm raised at `raisedAt`.
  static std::string lateText(double raisedAt);
  // Shows the refusal of the alarm as an alert that stays until answered.
  static void showRefusal(const std::string& words);
  static std::string newAlarmId();
  // Stores the alarm request naming `position` without sending it, as the
  // person at the phone (personAtThePhone()), of the trip running or, made
  // as the person whose sign-in was just lost, the trip that loss ended.
  KeptAlarm keepAlarmRequest(const std::string& content, kit::Value position);
  // Who a press of 发送 now is made by: the person signed in; with nobody
  // signed in, the one whose sign-in this run lost last, with the token they
  // last had (a refusal keeps their alarm for their next sign-in); nobody
  // after a start or a sign-out by choice.
  PXGenericRequest::Identity personAtThePhone() const;
  // Sends `alarm` at once; one its record could not hold is told of while
  // it lives only in memory.
  void sendKeptAlarm(const KeptAlarm& alarm);
  // `key`: the alarm's key once kept (0 for one taken up).
  static PXOwedRequests::Handlers alarmHandlers(const kit::WeakPtr<PXAlarmEvidence>& owner,
                                                std::shared_ptr<const uint64_t> key,
                                                std::shared_ptr<AlarmNotices> notices);
  // Whether the person at the phone is the one who raised an alarm as `raiser`.
  bool raiserIsHere(const std::optional<std::string>& raiser) const;
  static bool raiserIsHere(const kit::WeakPtr<PXAlarmEvidence>& owner, const std::optional<std::string>& raiser);
  // Marks `alarm` late when it goes kLateAfter after it was raised, and
  // tells its raiser once.
  static void markWhenLate(PXGenericRequest& alarm, const kit::WeakPtr<PXAlarmEvidence>& owner,
                           AlarmNotices& notices);
  // The composer of the alarm of `key` told how its message ended, or the
  // bound passed: a notice the alarm owes follows in turn.
  void composerTold(uint64_t key);
  // The first attempt of the alarm of `key` left delivery open.
  void alarmNotDelivered(uint64_t key, AlarmNotices& notices);
  bool isOnlyInMemory(uint64_t key) const;
  // An alarm was stored, answered, given a retry or kept for a sign-in: the
  // notice and an orderly end that waits follow.
  void alarmChanged();
  // An alarm of this run the orderly end waits for: not answered, and not
  // kept for its raiser's next sign-in.
  bool alarmAwaitedAtEnd() const;
  // The end's bound ran out with an alarm undelivered, or the server refused
  // one while the end waited: the truth, then the end.
  void sayLastWords();
  // Tells what is true now of the alarms the end waited for, in the log and
  // to a raiser who is here, for kLastWordsTime from when it changed; the
  // end follows at once when nothing is shown.
  void tellLastWords();
  // What became of `alarm` so far, nullopt when the end has nothing to say
  // of it (answered before the end began, or kept for a sign-in then, on disk).
  std::optional<EndOutcome> endOutcomeOf(const KeptAlarm& alarm) const;
  // The gravest outcome of the alarms the end waited for, of those whose
  // raiser is here only when `toldOnly`.
  std::optional<EndOutcome> gravestEndOutcome(bool toldOnly) const;
  // Shows `text` (none: the turning picture alone) over everything on
  // screen, in a window of its own above alerts and notices.
  void showOverEverything(const std::string& text, bool turning);
  void endWaitOver();
  // Shows `text`, a notice of an alarm `raiser` raised, as a toast once the
  // one on screen, if another, has had its time, and only if the raiser is
  // still the one at the phone then.
  static void tellSoon(const std::string& text, const kit::WeakPtr<PXAlarmEvidence>& owner,
                       const std::optional<std::string>& raiser);
  // Takes up the alarms an earlier run stored and had not delivered.
  void adoptSavedAlarms();
  // The app ends: the segment recording stops, no screen starts another, and
  // its finish hands it to the outbox as its raiser's, which sends it now or
  // at the next start. Returns what runs `proceed` once every segment
  // started has been handed over and the first attempt of every upload has
  // its outcome, or kLongestHandOverAtEnd after this call: nothing runs on
  // the main loop once the end has run, so an answer that came later would
  // leave its record to be sent again by the next start.
  std::function<void()> handOverSegmentsBeforeEnd(std::function<void()> proceed);
  // No segment is left to hand over, and no upload's first outcome to hear.
  bool evidenceSettled() const;
  void evidenceSettledBeforeEnd();
  // Started, not yet finished; the last one may be recording.
  std::vector<Segment> segments_;
  std::string segmentPath_;  // the last segment's recording
  bool toldBusy_ = false;    // the log has said the recorder is busy since the last start
  std::vector<Upload> uploads_;
  std::optional<int32_t> alarmTrip_;
  // Who raised the last alarm, as they were signed in then (forgotten when
  // another person signs in).
  std::optional<PXGenericRequest::Identity> alarmRaiser_;
  // With nobody signed in, the sign-in this run lost last (replaced
  // elsewhere, refused), its uid and the token it had: the phone is still in
  // that person's hands. None before a loss, after a sign-out by choice, and
  // while someone is signed in.
  std::optional<PXGenericRequest::Identity> lostSignIn_;
  // The alarms this run raised, while they are pending.
  std::vector<KeptAlarm> alarms_;
  // Those pending when the orderly end began, answered or not since.
  std::vector<KeptAlarm> endAlarms_;
  // Alarms whose composer has not told yet.
  struct ComposedAlarm {
    uint64_t key = 0;
    std::shared_ptr<AlarmNotices> notices;
    kit::OneShotTimer bound;
    bool retryOwed = false;
  };
  std::list<ComposedAlarm> composed_;
  kit::OneShotTimer endWait_;
  kit::OneShotTimer lastWords_;
  // The end's words, above every other window while the app ends.
  std::unique_ptr<kit::Window> endWindow_;
  PXProgressOverlay* endOverlay_ = nullptr;
  // The last words as last told: the log line and the text shown (empty: none).
  std::string lastWordsLogged_;
  std::string lastWordsShown_;
  std::function<void()> proceedToEnd_;
  std::function<void()> saveAtEnd_;
  bool ending_ = false;
  bool displayGone_ = false;
  // The end waits for the segments' hand-over until this runs out.
  kit::OneShotTimer handOverBound_;
  std::function<void()> afterHandOver_;
  kit::ObserverToken deliveredObservation_;
  kit::ObserverToken refusedObservation_;
  kit::ObserverToken signInObservation_;
  kit::ObserverToken signInLossObservation_;
  kit::WeakPtrFactory<PXAlarmEvidence> weakFactory_{this};  // Last member.
};
