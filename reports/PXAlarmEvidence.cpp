#include "reports/PXAlarmEvidence.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/PXNotification.h"
#include "core/kit/QKDateFormatter.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXFastServiceRequest.h"
#include "core/storage/PXLiteStorage.h"
#include "core/system/PXOwedAlarms.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/base/Time.h"
#include "kit/base/WorkerQueue.h"
#include "kit/gui/Application.h"
#include "kit/gui/Window.h"
#include "reports/PXAlarmMessage.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/alerts/PXProgressOverlay.h"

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

// The alarm's own word: it shows over the alarm screen and its sheet (every
// other alert waits for them) and stays until answered.
void showAlarmNotice(const std::string& text) {
  PXMaskAlertView::Options options;
  options.waitsForAlarm = false;
  PXMaskAlertView::show(
      std::make_unique<PXMaskAlertView>("", "", text, nullptr, PXAlarmEvidence::kRefusedAlertButton,
                                        std::vector<std::string>{}, std::move(options)));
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
  refusedObservation_ = kit::NotificationCenter::defaultCenter().addObserver(
      PXUploadManager::kFileRefusedNotification,
      [](const kit::Notification& n) { keepRefusedSegment(n.userInfo["file"].stringValue()); });
  // Safe: the tokens are members; destroying this owner ends the observations.
  // A lost sign-in (replaced elsewhere, refused) is told while the person and
  // their token are still stored; a sign-out by choice is not, and leaves
  // the phone to anyone.
  signInLossObservation_ = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kSignInWillEnd, [this](const kit::Notification&) {
        PXGenericRequest::Identity lost = PXGenericRequest::Identity::signedIn();
        if (lost.uid && !lost.uid->empty()) lostSignIn_ = std::move(lost);
      });
  signInObservation_ = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kSignedInPersonChange, [this](const kit::Notification&) {
        const std::optional<std::string> uid = PXLiteStorage::sharedInstance().user_id();
        if (!uid || uid->empty()) return;
        lostSignIn_.reset();
        // What another person records next is no evidence of this alarm.
        if (alarmRaiser_ && alarmRaiser_->uid != uid) alarmRaiser_.reset();
      });
  // Asked before a sign-out by choice: the person must hear that their
  // alarm has not arrived. Any alarm the outbox still sends counts, taken up
  // from an earlier run or kept for a sign-in.
  PXOwedAlarms::sharedInstance().setCheck([](const std::string& uid) {
    return PXOwedRequests::sharedInstance().anyPending([&uid](const PXGenericRequest& request) {
      return request.url() == kAlarmPath && request.identity() && request.identity()->uid == uid;
    });
  });
  adoptSavedAlarms();
}

// What is still in flight is cancelled with the context: the process ends.
PXAlarmEvidence::~PXAlarmEvidence() = default;

void PXAlarmEvidence::sendAlarmRequest(const std::string& content) {
  sendKeptAlarm(
      keepAlarmRequest(content, PXMoveContext::sharedInstance().recentPositionParameter()));
}

void PXAlarmEvidence::owe(kit::MessageComposeViewController& composer, const std::string& content,
                          kit::Value position) {
  // The key of this composition's alarm, from the press of "发送" on.
  auto key = std::make_shared<uint64_t>(0);
  // Whatever the message's outcome, the person has raised the alarm: it goes
  // at the press, and nothing of it waits for the text.
  composer.onSendPressed = [weak = weakFactory_.weakPtr(), content, position = std::move(position), key] {
    PXAlarmEvidence* self = weak.get();
    if (!self) return;
    const KeptAlarm kept = self->keepAlarmRequest(content, position);
    *key = kept.key;
    ComposedAlarm& alarm = self->composed_.emplace_back();
    alarm.key = *key;
    alarm.notices = kept.notices;
    // Safe: the timer belongs to this owner's list, which it leaves only
    // when the composer tells or the bound passes.
    alarm.bound.start(kLongestComposerWait, [self, key = *key] { self->composerTold(key); });
    self->sendKeptAlarm(kept);
  };
  composer.onSendOutcome = [weak = weakFactory_.weakPtr(), key](kit::MessageComposeResult, kit::MessageDelivery) {
    if (PXAlarmEvidence* self = weak.get()) self->composerTold(*key);
  };
}

void PXAlarmEvidence::composerTold(uint64_t key) {
  auto it = std::find_if(composed_.begin(), composed_.end(),
                         [key](const ComposedAlarm& alarm) { return alarm.key == key; });
  if (it == composed_.end()) return;
  const bool retryOwed = it->retryOwed;
  const std::shared_ptr<AlarmNotices> notices = it->notices;
  composed_.erase(it);
  // In turn after the screen's own notice of the message.
  if (retryOwed && PXOwedRequests::sharedInstance().isPending(key) && !isOnlyInMemory(key) &&
      raiserIsHere(notices->raiser)) {
    notices->owesArrival = true;
    PXFastServiceAlertView::sharedInstance().showInTurn(kNotDeliveredText);
  }
}

void PXAlarmEvidence::alarmNotDelivered(uint64_t key, AlarmNotices& notices) {
  // An alarm only in memory is told of as such: that notice says it has not
  // arrived, and a lesser one must not take its place.
  if (!isOnlyInMemory(key)) {
    auto it = std::find_if(composed_.begin(), composed_.end(),
                           [key](const ComposedAlarm& alarm) { return alarm.key == key; });
    // What became of the text message is told first: the person may have to call.
    if (it != composed_.end()) {
      it->retryOwed = true;
    } else if (raiserIsHere(notices.raiser)) {
      notices.owesArrival = true;
      tellSoon(kNotDeliveredText, weakFactory_.weakPtr(), notices.raiser);
    }
  }
  alarmChanged();
}

void PXAlarmEvidence::sendKeptAlarm(const KeptAlarm& alarm) {
  if (alarm.key == 0) return;
  alarms_.push_back(alarm);
  PXOwedRequests::sharedInstance().sendKept(alarm.key);
  // Until it is stored or answered the person must know that closing the
  // app would lose it: told at once, over whatever covers the screen, and
  // kept readable while it holds.
  if (hasAlarmOnlyInMemory()) {
    PXFastServiceAlertView::sharedInstance().showWhile(kNotStoredText, [weak = weakFactory_.weakPtr()] {
      return weak && weak->hasAlarmOnlyInMemory();
    });
  }
}

bool PXAlarmEvidence::isOnlyInMemory(uint64_t key) const {
  const PXOwedRequests& owed = PXOwedRequests::sharedInstance();
  return key != 0 && owed.isPending(key) && !owed.isStored(key);
}

bool PXAlarmEvidence::hasAlarmOnlyInMemory() const {
  return std::any_of(alarms_.begin(), alarms_.end(),
                     [this](const KeptAlarm& alarm) { return isOnlyInMemory(alarm.key); });
}

bool PXAlarmEvidence::alarmAwaitedAtEnd() const {
  const PXOwedRequests& owed = PXOwedRequests::sharedInstance();
  return std::any_of(alarms_.begin(), alarms_.end(), [&owed](const KeptAlarm& alarm) {
    return owed.isPending(alarm.key) && !owed.isKeptForSignIn(alarm.key);
  });
}

void PXAlarmEvidence::alarmChanged() {
  const PXOwedRequests& owed = PXOwedRequests::sharedInstance();
  std::erase_if(alarms_, [&owed](const KeptAlarm& alarm) { return !owed.isPending(alarm.key); });
  // Stored or answered: the notice would now tell something untrue.
  if (!hasAlarmOnlyInMemory()) PXFastServiceAlertView::sharedInstance().withdraw(kNotStoredText);
  // The last words stay true to the end: an answer while they show changes them.
  if (lastWords_.isRunning()) {
    tellLastWords();
    return;
  }
  if (!endWait_.isRunning() || alarmAwaitedAtEnd()) return;
  // Every alarm the end waited for has its answer, or waits for a sign-in: a
  // refusal of either kind is read before the end, the person must call.
  if (gravestEndOutcome(/*toldOnly=*/false) > EndOutcome::kDelivered) {
    sayLastWords();
    return;
  }
  KIT_LOG(kInfo) << "alarm: the server has answered every alarm of this run; the app ends";
  endWaitOver();
}

void PXAlarmEvidence::beforeOrderlyEnd(std::function<void()> proceed, std::function<void()> save) {
  // The end is on its way already (a second signal, the window closed too).
  if (ending_) return;
  ending_ = true;
  saveAtEnd_ = std::move(save);
  proceed = handOverSegmentsBeforeEnd(std::move(proceed));
  PXOwedRequests& owed = PXOwedRequests::sharedInstance();
  // One more try to store them: the disk may have room again.
  owed.storeWhatIsNotStored();
  proceedToEnd_ = std::move(proceed);
  std::erase_if(alarms_, [&owed](const KeptAlarm& alarm) { return !owed.isPending(alarm.key); });
  endAlarms_ = alarms_;
  if (!alarmAwaitedAtEnd()) {
    // One kept for a sign-in that nothing could hold is lost with the process.
    if (hasAlarmOnlyInMemory()) {
      sayLastWords();
    } else {
      endWaitOver();
    }
    return;
  }
  // Before the wait: nothing the server or the window does then keeps it
  // from the disk.
  if (saveAtEnd_) saveAtEnd_();
  KIT_LOG(kWarning) << "alarm: the app ends with " << alarms_.size()
                    << " alarm(s) the server has not answered; sending now and waiting for the answer";
  // Another person at the phone learns nothing of an alarm not theirs: the
  // turning picture alone says the app is busy.
  const bool told =
      std::any_of(alarms_.begin(), alarms_.end(), [this, &owed](const KeptAlarm& alarm) {
        return !owed.isKeptForSignIn(alarm.key) && raiserIsHere(alarm.notices->raiser);
      });
  showOverEverything(told ? kSendingAtEndText : "", /*turning=*/true);
  // Safe: the timer is a member of this owner.
  endWait_.start(kLongestWaitAtEnd, [this] { sayLastWords(); });
  // Past any back-off, and again after every failure while the end waits.
  for (const KeptAlarm& alarm : std::vector<KeptAlarm>(alarms_))
    owed.hurry(alarm.key, kRetryPauseAtEnd);
}

void PXAlarmEvidence::sayLastWords() {
  endWait_.stop();
  // Written again first: the disk may have room again.
  PXOwedRequests::sharedInstance().storeWhatIsNotStored();
  tellLastWords();
}

std::optional<PXAlarmEvidence::EndOutcome> PXAlarmEvidence::endOutcomeOf(
    const KeptAlarm& alarm) const {
  const PXOwedRequests& owed = PXOwedRequests::sharedInstance();
  if (!owed.isPending(alarm.key)) return alarm.notices->answeredAtEnd;
  if (isOnlyInMemory(alarm.key)) return EndOutcome::kLost;
  // Kept for a sign-in before the end began: its raiser was told then.
  if (owed.isKeptForSignIn(alarm.key)) return alarm.notices->answeredAtEnd;
  return EndOutcome::kKept;
}

std::optional<PXAlarmEvidence::EndOutcome> PXAlarmEvidence::gravestEndOutcome(bool toldOnly) const {
  std::optional<EndOutcome> gravest;
  for (const KeptAlarm& alarm : endAlarms_) {
    if (toldOnly && !raiserIsHere(alarm.notices->raiser)) continue;
    gravest = std::max(gravest, endOutcomeOf(alarm));
  }
  return gravest;
}

void PXAlarmEvidence::tellLastWords() {
  const PXOwedRequests& owed = PXOwedRequests::sharedInstance();
  const std::optional<EndOutcome> outcome = gravestEndOutcome(/*toldOnly=*/false);
  const std::optional<EndOutcome> told = gravestEndOutcome(/*toldOnly=*/true);
  // The log is the terminal's last word, whoever is at the phone.
  std::string line;
  kit::LogLevel level = kit::LogLevel::kWarning;
  switch (outcome.value_or(EndOutcome::kDelivered)) {
    case EndOutcome::kDelivered:
      level = kit::LogLevel::kInfo;
      line = "alarm: delivered after all; the app ends";
      break;
    case EndOutcome::kKept:
      line = "alarm: not delivered before the end; kept on the phone, the next start sends it";
      break;
    case EndOutcome::kKeptForSignIn:
      line =
          "alarm: refused for its raiser's replaced sign-in: not delivered, the person must call; "
          "kept on the phone, it goes at their next sign-in";
      break;
    case EndOutcome::kRefused:
      line = "alarm: refused by the server; the person must call";
      break;
    case EndOutcome::kLost: {
      level = kit::LogLevel::kError;
      const bool refused =
          std::any_of(endAlarms_.begin(), endAlarms_.end(), [this, &owed](const KeptAlarm& alarm) {
            return isOnlyInMemory(alarm.key) && owed.isKeptForSignIn(alarm.key);
          });
      line = refused ? "alarm: refused for its raiser's replaced sign-in, and nothing on the "
                       "phone could keep it: it is lost with this run; the person must call"
                     : "alarm: not delivered, and nothing on the phone could keep it: it is lost "
                       "with this run";
      break;
    }
  }
  if (!told) {
    line += " (not shown: the person at the phone did not raise it)";
  } else if (displayGone_) {
    line += " (not shown: the display is gone)";
  }
  if (line != lastWordsLogged_) {
    kit::Log::write(level, line);
    lastWordsLogged_ = line;
  }
  // Nothing to show, or nobody to see it: nothing to wait for.
  if (!told || displayGone_) {
    endWaitOver();
    return;
  }
  std::string text;
  switch (*told) {
    case EndOutcome::kDelivered:
      text = kDeliveredText;
      break;
    case EndOutcome::kKept:
      text = kKeptAtEndText;
      break;
    case EndOutcome::kKeptForSignIn:
      text = kKeptForSignInAtEndText;
      break;
    case EndOutcome::kRefused:
      text = kRefusedText;
      break;
    case EndOutcome::kLost:
      text = kLostAtEndText;
      break;
  }
  // The same words go on being read for the rest of their time.
  if (text == lastWordsShown_ && lastWords_.isRunning()) return;
  lastWordsShown_ = text;
  // Read for kLastWordsTime from now, perhaps past a session's kill: what
  // the end keeps, with what changed until now, is on disk before.
  if (saveAtEnd_) saveAtEnd_();
  // What the window said while waiting no longer holds: the truth replaces
  // it, with nothing in progress any more.
  showOverEverything(text, /*turning=*/false);
  // Safe: the timer is a member of this owner.
  lastWords_.start(kLastWordsTime, [this] { endWaitOver(); });
}

void PXAlarmEvidence::displayGone() {
  displayGone_ = true;
  endOverlay_ = nullptr;
  endWindow_.reset();
  // Words being read: nobody reads them any more, and the end must not wait
  // for them (a session manager's SIGKILL may be on its way).
  if (lastWords_.isRunning()) endWaitOver();
}

void PXAlarmEvidence::showOverEverything(const std::string& text, bool turning) {
  if (!endOverlay_) {
    // Only while the app has a window on screen: the log tells it all the same.
    if (displayGone_ || !kit::Application::shared().keyWindow()) return;
    // Above every alert and notice (a refusal's alert, a lost sign-in's):
    // the app is ending, and this is what the person must read.
    endWindow_ = std::make_unique<kit::Window>();
    endWindow_->setWindowLevel(kit::Window::kLevelAlert + 3);
    endWindow_->setBackgroundColor(kit::Color::clear());
    endWindow_->setOpaque(false);
    endWindow_->setName("alarmEndWindow");
    endWindow_->setHidden(false);
    endOverlay_ = PXProgressOverlay::showHUDAddedTo(*endWindow_, /*animated=*/false);
  }
  endOverlay_->setMode(turning ? PXProgressOverlay::Mode::kIndeterminate
                               : PXProgressOverlay::Mode::kText);
  endOverlay_->setLabelText(text);
}

void PXAlarmEvidence::endWaitOver() {
  endWait_.stop();
  lastWords_.stop();
  endOverlay_ = nullptr;
  endWindow_.reset();
  // On a later turn: this may run inside an attempt's outcome.
  if (std::function<void()> proceed = std::exchange(proceedToEnd_, nullptr)) kit::MainQueue::post(std::move(proceed));
}

PXAlarmEvidence::KeptAlarm PXAlarmEvidence::keepAlarmRequest(const std::string& content, kit::Value position) {
  PXMoveContext& context = PXMoveContext::sharedInstance();
  const PXGenericRequest::Identity raiser = personAtThePhone();
  int32_t moveId = context.move_id() >= 1 ? context.move_id() : 0;
  // Pressed as the person whose sign-in was lost that second: of the trip the
  // loss ended (its end has gone, as not arrived), as a press a second
  // earlier would have been.
  if (moveId == 0 && lostSignIn_ && raiser.uid == lostSignIn_->uid) moveId = context.tripOfLostSignIn();
  // The evidence recorded for this alarm goes to this trip, though it ends meanwhile.
  alarmTrip_ = moveId;
  // Only a trip still running is marked: one ended already has nothing left
  // to end as arrived.
  context.noteAlarmRaised();
  // Where the phone is by a recent fix of this run, as of that fix; without
  // one the position is unknown (empty), never one an earlier run saved.
  auto request = PXGenericRequest::create(kAlarmPath, PXParams{{"pos", std::move(position)},
                                                               {"content", content},
                                                               {"move_id", moveId},
                                                               {"type", kAlarmType},
                                                               {"isme", 1},
                                                               {kAlarmIdParam, newAlarmId()},
                                                               {kRaiseTimeParam, kit::Time::now().wholeSecondsSince1970()}});
  request->setMethod(PXGenericRequest::kPost);
  // The alarm and its evidence are the person's who pressed 发送, though
  // their sign-in was lost that second.
  request->setIdentity(raiser);
  alarmRaiser_ = request->identity();
  auto notices = std::make_shared<AlarmNotices>();
  notices->raiser = alarmRaiser_->uid;
  // The handlers learn their alarm's key once it is kept.
  auto key = std::make_shared<uint64_t>(0);
  // No alarm lives only in memory while a second place can hold it.
  *key = PXOwedRequests::sharedInstance().keep(std::move(request), kRetryLevel,
                                               alarmHandlers(weakFactory_.weakPtr(), key, notices),
                                               PXOwedRequests::Place::kOutboxOrSpare);
  return {*key, notices};
}

std::string PXAlarmEvidence::newAlarmId() {
  // The installation, the moment and a count: unique across runs and phones.
  static uint64_t count = 0;
  char stamp[32];
  std::snprintf(stamp, sizeof(stamp), "%.6f", kit::Time::now().secondsSince1970());
  return PXLiteStorage::sharedInstance().udid().value_or("") + "-" + stamp + "-" + std::to_string(++count);
}

PXOwedRequests::Handlers PXAlarmEvidence::alarmHandlers(const kit::WeakPtr<PXAlarmEvidence>& owner,
                                                       std::shared_ptr<const uint64_t> key,
                                                       std::shared_ptr<AlarmNotices> notices) {
  PXOwedRequests::Handlers handlers;
  handlers.onRetrying = [weak = owner, key, notices](int, const std::string&) {
    if (PXAlarmEvidence* self = weak.get()) self->alarmNotDelivered(*key, *notices);
  };
  handlers.onEnded = [weak = owner, notices](const PXResult&, int errNo,
                                             const std::string& message) {
    // Answered while the app ends: the end's last words tell it.
    if (weak && weak->ending_)
      notices->answeredAtEnd = errNo == 0 ? EndOutcome::kDelivered : EndOutcome::kRefused;
    if (weak) weak->alarmChanged();
    if (!raiserIsHere(weak, notices->raiser)) return;
    if (errNo == 0) {
      if (notices->owesArrival) tellSoon(kDeliveredText, weak, notices->raiser);
      return;
    }
    showRefusal(errNo == PXGenericRequest::kUnreadableReply ? std::string() : message);
  };
  // The person must call now, and know the alarm is not lost: an alert that
  // stays until answered, as a refusal's. Anyone else learns nothing of it.
  handlers.onKeptForSignIn = [weak = owner, notices](int, const std::string&) {
    notices->owesArrival = true;
    // Refused for the sign-in while the app ends: the end's last words tell it.
    if (weak && weak->ending_) notices->answeredAtEnd = EndOutcome::kKeptForSignIn;
    if (raiserIsHere(weak, notices->raiser)) {
      showAlarmNotice(kKeptForSignInText);
    }
    // It waits for a sign-in: an orderly end cannot send it now.
    if (weak) weak->alarmChanged();
  };
  // However it came to go late (a later run, its raiser's sign-in again, a
  // server down for minutes), nobody may take an old alarm for a new one.
  handlers.amend = [weak = owner, notices](PXGenericRequest& alarm) { markWhenLate(alarm, weak, *notices); };
  handlers.onStoredChanged = [weak = owner](bool) {
    if (weak) weak->alarmChanged();
  };
  return handlers;
}

void PXAlarmEvidence::showRefusal(const std::string& words) {
  // Nobody acts on the alarm: the person must call, and must not miss it in
  // a toast that goes by itself, nor read it cut at the edges.
  const std::string text = words.empty() ? std::string(kRefusedText) : std::string(kRefusedText) + "：" + words;
  showAlarmNotice(text);
}

std::optional<double> PXAlarmEvidence::raiseTimeOf(const PXGenericRequest& request) {
  if (!request.params()) return std::nullopt;
  // The archive is a file: its values are checked, not trusted.
  if (const kit::Value* raised = request.params()->find(kRaiseTimeParam); raised && raised->isNumber()) {
    return raised->doubleValue();
  }
  // An alarm stored before it carried its time: the id holds the moment it was made.
  const kit::Value* id = request.params()->find(kAlarmIdParam);
  if (!id || !id->isString()) return std::nullopt;
  const std::string& text = id->asString();
  const size_t countDash = text.rfind('-');
  if (countDash == std::string::npos || countDash == 0) return std::nullopt;
  const size_t stampDash = text.rfind('-', countDash - 1);
  const size_t from = stampDash == std::string::npos ? 0 : stampDash + 1;
  const std::string stamp = text.substr(from, countDash - from);
  char* end = nullptr;
  const double seconds = std::strtod(stamp.c_str(), &end);
  if (stamp.empty() || end != stamp.c_str() + stamp.size() || !(seconds > 0)) return std::nullopt;
  return seconds;
}

std::string PXAlarmEvidence::lateText(double raisedAt) {
  const kit::Time raised = kit::Time::fromSecondsSince1970(raisedAt);
  const QKDateFormatter day("yyyyMMdd");
  const bool today = day.stringFromDate(raised) == day.stringFromDate(kit::Time::now());
  return QKDateFormatter(today ? "HH:mm" : "M月d日HH:mm").stringFromDate(raised) + kLateText;
}

void PXAlarmEvidence::tellSoon(const std::string& text, const kit::WeakPtr<PXAlarmEvidence>& owner,
                               const std::optional<std::string>& raiser) {
  // A toast replaces the one shown: a notice still on screen (the text
  // message that failed) is left its time first.
  PXFastServiceAlertView& toast = PXFastServiceAlertView::sharedInstance();
  const std::string shown = toast.visibleText();
  if (shown.empty() || shown.find(text) != std::string::npos) {
    PXFastServiceAlertView::show(text);
    return;
  }
  const double wait = PXFastServiceAlertView::displayDuration(shown) + PXFastServiceAlertView::kFadeDuration;
  // The person may have changed meanwhile: another learns nothing of it.
  kit::MainQueue::postDelayed(kit::seconds(wait), [text, owner, raiser] {
    if (raiserIsHere(owner, raiser)) PXFastServiceAlertView::show(text);
  });
}

void PXAlarmEvidence::markWhenLate(PXGenericRequest& alarm, const kit::WeakPtr<PXAlarmEvidence>& owner,
                                   AlarmNotices& notices) {
  const std::optional<double> raisedAt = raiseTimeOf(alarm);
  // One whose time is unknown cannot be called late.
  if (!raisedAt || kit::Time::now().secondsSince1970() - *raisedAt <= kLateAfter) return;
  // The server reads it in the request; the raiser is told, once, when they
  // are the one at the phone (else at a later attempt, when they are).
  PXParams params = alarm.params().value_or(PXParams{});
  params.set(kLateParam, 1);
  alarm.setParams(std::move(params));
  if (notices.toldLate || !raiserIsHere(owner, notices.raiser)) return;
  notices.toldLate = true;
  notices.owesArrival = true;
  tellSoon(lateText(*raisedAt), owner, notices.raiser);
}

bool PXAlarmEvidence::raiserIsHere(const std::optional<std::string>& raiser) const {
  const std::optional<std::string> uid = PXLiteStorage::sharedInstance().user_id();
  const bool signedIn = uid && !uid->empty();
  // An alarm raised by nobody signed in concerns nobody's sign-in.
  if (!raiser || raiser->empty()) return !signedIn;
  if (signedIn) return uid == raiser;
  // Nobody signed in: the phone is still in the hands of the person whose
  // sign-in this run lost last (replaced elsewhere, refused), not one who
  // signed out; after a start without one, in nobody's known.
  return lostSignIn_ && lostSignIn_->uid == raiser;
}

PXGenericRequest::Identity PXAlarmEvidence::personAtThePhone() const {
  PXGenericRequest::Identity signedIn = PXGenericRequest::Identity::signedIn();
  if (signedIn.uid && !signedIn.uid->empty()) return signedIn;
  return lostSignIn_.value_or(signedIn);
}

bool PXAlarmEvidence::raiserIsHere(const kit::WeakPtr<PXAlarmEvidence>& owner,
                                   const std::optional<std::string>& raiser) {
  const PXAlarmEvidence* self = owner.get();
  return self && self->raiserIsHere(raiser);
}

void PXAlarmEvidence::adoptSavedAlarms() {
  // Alarms an earlier run had not delivered are sent again in this run, as
  // long as delivery stays open, like new ones, as the person who raised them.
  PXOwedRequests::sharedInstance().adopt(
      kRetryLevel, [](const PXGenericRequest& request) { return request.url() == kAlarmPath; },
      [weak = weakFactory_.weakPtr()](const PXGenericRequest& request) {
        auto notices = std::make_shared<AlarmNotices>();
        if (request.identity()) notices->raiser = request.identity()->uid;
        // Taken up: stored, and no composer of this run.
        return alarmHandlers(weak, std::make_shared<const uint64_t>(0), std::move(notices));
      });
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

PXAlarmEvidence::SegmentStart PXAlarmEvidence::startSegment(kit::WeakPtr<PXAlarmEvidenceDelegate> delegate) {
  // What records once the end has begun could no longer be handed over.
  if (ending_) return SegmentStart::kCannotRecord;
  PXAudioRecord& record = PXAudioRecord::sharedInstance();
  if (isTestRecording()) {
    // The recorder is free again at once; the test recording's report follows.
    record.stopRecord();
  } else if (record.recorder() && record.recorder()->isRecording()) {
    // Once for each wait: a segment that waits asks again every moment.
    if (!std::exchange(toldBusy_, true)) {
      KIT_LOG(kWarning) << "alarm evidence: the recorder is busy with " << record.recordPath();
    }
    return SegmentStart::kBusy;
  }
  std::optional<kit::LocationCoordinate2D> location;
  if (const std::optional<kit::Location> fix = PXMoveContext::sharedInstance().recentFix()) {
    location = fix->coordinate;
  }
  const std::string path =
      fullPathAtCache(segmentFileName(kit::Time::now().secondsSince1970(), location));
  record.setDelegate(weakFactory_.weakPtr());
  record.startForFilePath(path, /*needMeters=*/true);
  if (!recordsInto(path)) {
    KIT_LOG(kWarning) << "alarm evidence: nothing records into " << path;
    return SegmentStart::kCannotRecord;
  }
  segmentPath_ = path;
  toldBusy_ = false;
  // Every segment of an alarm's recording belongs to the trip the alarm was
  // raised in, though the trip ends while it records.
  const int32_t moveId = alarmTrip_.value_or(std::max(PXMoveContext::sharedInstance().move_id(), 0));
  segments_.push_back({PXAudioRecord::amrPathForRecordPath(path), std::move(delegate), moveId, alarmRaiser_});
  return SegmentStart::kRecording;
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
  upload(amrPath, recordLength, segment.moveId, segment.raiser, segment.delegate, report);
  if (handOverBound_.isRunning() && evidenceSettled()) evidenceSettledBeforeEnd();
}

std::function<void()> PXAlarmEvidence::handOverSegmentsBeforeEnd(std::function<void()> proceed) {
  // No screen hears of the segment's finish, so none starts the next from
  // there; startSegment() refuses from now on.
  forgetDelegate();
  stopUpdateMeters();
  stopSegment();
  if (evidenceSettled()) return proceed;
  KIT_LOG(kInfo) << "alarm evidence: the app ends; handing the segment over and waiting for the server's "
                    "answer to its upload before the end";
  // Safe: the timer is a member of this owner.
  handOverBound_.start(kLongestHandOverAtEnd, [this] {
    if (!segments_.empty()) {
      KIT_LOG(kWarning) << "alarm evidence: a segment was not handed over before the end; "
                           "the next start keeps its file on the phone";
    } else {
      KIT_LOG(kWarning) << "alarm evidence: the server has not answered " << uploads_.size()
                        << " segment upload(s) before the end; the next start sends them again";
    }
    evidenceSettledBeforeEnd();
  });
  return [weak = weakFactory_.weakPtr(), proceed = std::move(proceed)] {
    PXAlarmEvidence* self = weak.get();
    if (!self || !self->handOverBound_.isRunning()) {
      proceed();
      return;
    }
    self->afterHandOver_ = proceed;
  };
}

bool PXAlarmEvidence::evidenceSettled() const { return segments_.empty() && uploads_.empty(); }

void PXAlarmEvidence::evidenceSettledBeforeEnd() {
  handOverBound_.stop();
  // On a later turn: this may run inside the recorder's report or an upload's answer.
  if (std::function<void()> proceed = std::exchange(afterHandOver_, nullptr)) kit::MainQueue::post(std::move(proceed));
}

void PXAlarmEvidence::upload(const std::string& amrPath, float recordLength, int32_t moveId,
                             const std::optional<PXGenericRequest::Identity>& raiser,
                             kit::WeakPtr<PXAlarmEvidenceDelegate> delegate,
                             PXAlarmEvidenceDelegate::UploadReport report) {
  uploads_.push_back({std::make_unique<PXUploadManager>(), amrPath, std::move(delegate), report});
  PXUploadManager* manager = uploads_.back().manager.get();
  // The evidence is its alarm's raiser's, whoever is signed in now (perhaps
  // nobody: their sign-in was lost while it recorded): with their token of
  // now when they are signed in, else the one they raised it with, which a
  // refusal keeps for their next sign-in.
  if (raiser) {
    PXGenericRequest::Identity maker = *raiser;
    PXLiteStorage& settings = PXLiteStorage::sharedInstance();
    if (maker.uid && settings.user_id() == maker.uid) maker.token = settings.token();
    manager->maker = maker;
  }
  // Nothing else keeps a segment: it goes once the server has it; one the
  // server refused is kept (kFileRefusedNotification).
  manager->removesFileWhenAccepted = true;
  // Kept as its alarm is: in the spare outbox when the outbox cannot hold it,
  // so that the next start still sends it.
  manager->place = PXOwedRequests::Place::kOutboxOrSpare;
  // Safe: the manager belongs to this owner, which outlives it.
  using Outcome = PXAlarmEvidenceDelegate::UploadOutcome;
  manager->onComplete = [this, manager](const PXResult&) {
    uploadFinished(manager, Outcome::kDelivered);
  };
  manager->onError = [this, manager](int, const std::string&) {
    uploadFinished(manager, Outcome::kFailed);
  };
  manager->onKeptForSignIn = [this, manager](int, const std::string&) {
    uploadFinished(manager, Outcome::kKeptForSignIn);
  };
  if (!manager->uploadAudioWithPath(amrPath, recordLength, std::nullopt, moveId)) {
    // No file to send (the recording could not be read): a screen waiting for
    // this answer hears of a failed upload rather than waiting for ever.
    KIT_LOG(kWarning) << "alarm evidence: no recording at " << amrPath;
    uploadFinished(manager, Outcome::kFailed);
  }
}

void PXAlarmEvidence::uploadFinished(PXUploadManager* manager,
                                     PXAlarmEvidenceDelegate::UploadOutcome outcome) {
  auto it = std::find_if(uploads_.begin(), uploads_.end(),
                         [&](const Upload& upload) { return upload.manager.get() == manager; });
  if (it == uploads_.end()) return;
  const kit::WeakPtr<PXAlarmEvidenceDelegate> delegate = it->delegate;
  const PXAlarmEvidenceDelegate::UploadReport report = it->report;
  // It may be inside its own callback: destroyed once that has returned.
  kit::MainQueue::deleteSoon(std::move(it->manager));
  uploads_.erase(it);
  // The answer came while the app ends: its record is ended now, before the process is.
  if (handOverBound_.isRunning() && evidenceSettled()) evidenceSettledBeforeEnd();
  if (report == PXAlarmEvidenceDelegate::UploadReport::kNothing) return;
  if (PXAlarmEvidenceDelegate* target = delegate.get())
    target->alarmEvidenceUploadFinished(report, outcome);
}

bool PXAlarmEvidence::isOwnSegment(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return false;
  const std::string name = path.substr(slash + 1);
  // Only a segment of ours: other features upload files too.
  return name.starts_with(kSegmentPrefix) && name.ends_with(".amr") &&
         path.substr(0, slash) == kit::AppContext::current().sandbox().cachesPath();
}

void PXAlarmEvidence::removeDeliveredSegment(const std::string& path) {
  if (!isOwnSegment(path)) return;
  if (kit::removeFile(path)) KIT_LOG(kInfo) << "alarm evidence: removed " << path << ", the server has it";
}

void PXAlarmEvidence::keepRefusedSegment(const std::string& path) {
  if (!isOwnSegment(path)) return;
  keepSegment(path, kit::AppContext::current().sandbox().documentsPath());
}

bool PXAlarmEvidence::keepSegment(const std::string& path, const std::string& documentsPath) {
  const std::string folder = kit::joinPath(documentsPath, kKeptFolder);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::filesystem::path name = std::filesystem::path(path).filename();
  std::string kept = kit::joinPath(folder, name.string());
  // A recording kept before under the same name is never replaced.
  for (int n = 1; std::filesystem::exists(kept, error) && n < 100; ++n) {
    kept = kit::joinPath(folder, name.stem().string() + "-" + std::to_string(n) + name.extension().string());
  }
  if (!std::filesystem::exists(kept, error)) std::filesystem::rename(path, kept, error);
  if (error || kit::fileExists(path)) {
    KIT_LOG(kWarning) << "alarm evidence: " << path << " stays where it is (" << error.message() << ")";
    return false;
  }
  KIT_LOG(kInfo) << "alarm evidence: " << path << ", which the server has not accepted, kept as " << kept;
  return true;
}

std::vector<std::string> PXAlarmEvidence::owedArchiveFolders(const std::string& cachesPath) {
  // The outbox's records, and the retry queue's archives of older runs.
  return {PXOwedRequests::folderBesideCaches(cachesPath), PXOwedRequests::spareFolderBesideCaches(cachesPath),
          kit::joinPath(cachesPath, "network")};
}

namespace {

// The regular files of `folder` whose names `wanted` picks; a folder that
// cannot be read, or an entry that fails, is passed over.
// `complete`, when given, turns false when a folder that exists could not be
// listed to its end.
std::vector<std::filesystem::path> filesIn(const std::string& folder,
                                           const std::function<bool(const std::string&)>& wanted,
                                           bool* complete = nullptr) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (kit::WorkerQueue::isCancelled()) break;
    std::error_code entryError;
    if (wanted(it->path().filename().string()) && it->is_regular_file(entryError)) files.push_back(it->path());
  }
  if (error && complete && error != std::errc::no_such_file_or_directory) *complete = false;
  return files;
}

// The seconds since 1970 in a segment's name, or nullopt.
std::optional<double> recordedAt(const std::string& name) {
  const std::string rest = name.substr(kSegmentPrefix.size());
  const size_t end = rest.find('_');
  if (end == std::string::npos || end == 0) return std::nullopt;
  const std::string stamp = rest.substr(0, end);
  char* parsed = nullptr;
  const double seconds = std::strtod(stamp.c_str(), &parsed);
  if (parsed != stamp.c_str() + stamp.size()) return std::nullopt;
  return seconds;
}

// Adds the names of the segments `text` names (an archive's text) to `names`.
void addSegmentNames(const std::string& text, std::set<std::string>& names) {
  constexpr std::string_view kSuffix = ".amr";
  // A segment's name is a few dozen characters; anything longer is no name.
  constexpr size_t kLongestName = 128;
  for (size_t at = text.find(kSegmentPrefix); at != std::string::npos; at = text.find(kSegmentPrefix, at + 1)) {
    const size_t end = text.find(kSuffix, at);
    if (end != std::string::npos && end - at <= kLongestName) names.insert(text.substr(at, end + kSuffix.size() - at));
  }
}

}  // namespace

void PXAlarmEvidence::removeLeftSegments(const std::string& cachesPath, const std::string& documentsPath,
                                         std::vector<std::string> archiveFolders, std::function<void(size_t)> done) {
  const double before = kit::Time::now().secondsSince1970();
  auto reply = [done = std::move(done)](size_t kept) {
    if (done) kit::MainQueue::postFromAnyThread([done, kept] { done(kept); });
  };
  kit::WorkerQueue::post([cachesPath, documentsPath, archiveFolders = std::move(archiveFolders), before,
                          reply = std::move(reply)] {
    std::vector<std::filesystem::path> segments = filesIn(cachesPath, [before](const std::string& name) {
      if (!name.starts_with(kSegmentPrefix) || !(name.ends_with(".amr") || name.ends_with(".caf"))) return false;
      // One this run records is no business of this sort.
      const std::optional<double> at = recordedAt(name);
      return !at || *at < before;
    });
    size_t kept = 0;
    if (!segments.empty()) {
      // The archives of owed uploads name the files they send: read one at a
      // time, only the names are kept, whatever the archives weigh together.
      std::set<std::string> named;
      bool complete = true;
      for (const std::string& folder : archiveFolders) {
        for (const auto& path : filesIn(folder, [](const std::string&) { return true; }, &complete)) {
          if (kit::WorkerQueue::isCancelled()) return;
          // An upload's archive names its file in a few hundred bytes; an
          // oversize one is no archive of ours and is not read.
          std::error_code error;
          if (std::filesystem::file_size(path, error) > PXFastServiceRequest::kLargestArchive || error) continue;
          if (std::optional<std::string> text = kit::readFile(path.string())) addSegmentNames(*text, named);
        }
      }
      // Not knowing every upload still owed, none is moved: it may be one of them.
      if (!complete) segments.clear();
      for (const auto& segment : segments) {
        if (kit::WorkerQueue::isCancelled()) return;
        const std::string name = segment.filename().string();
        if (name.ends_with(".amr") && named.count(name)) continue;
        if (keepSegment(segment.string(), documentsPath)) ++kept;
      }
    }
    reply(kept);
  });
}
