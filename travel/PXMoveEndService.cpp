#include "travel/PXMoveEndService.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/PXNotification.h"
#include "core/move/PXMoveContext.h"
#include "core/move/PXMoveRescheduleService.h"
#include "core/net/PXOwedRequests.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/Application.h"
#include "kit/gui/Window.h"
#include "travel/PXGuardianRequests.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/alerts/PXProgressOverlay.h"

namespace {

constexpr int kWalk = 1;
constexpr int kCarRide = 2;
// The trip screen's alarm button.
constexpr char kAlarmBellName[] = "alarmBtn";

// A trip of no known kind (one the server named) is named by neither.
const char* kindName(int type) { return type == kWalk ? "走夜路" : type == kCarRide ? "搭夜车" : ""; }

}  // namespace

PXMoveEndService& PXMoveEndService::sharedInstance() {
  return kit::AppContext::current().singleton<PXMoveEndService>();
}

PXMoveEndService::PXMoveEndService() = default;
PXMoveEndService::~PXMoveEndService() = default;

std::string PXMoveEndService::quitText(int type) { return std::string("正在退出") + kindName(type) + "保护模式..."; }

std::string PXMoveEndService::endedByServerText(int type) {
  return std::string(kindName(type)) + "保护模式已结束，守护人不再收到您的位置";
}

void PXMoveEndService::tellEndedByServer(int type) {
  // In turn: another notice never takes its place before it can be read.
  PXFastServiceAlertView::sharedInstance().showInTurn(endedByServerText(type));
}

void PXMoveEndService::sendQuitRequestInBackground(bool inBackground, Completion complete) {
  PXMoveContext& context = PXMoveContext::sharedInstance();
  if (!context.isMoving()) return;
  PXOwedRequests& owed = PXOwedRequests::sharedInstance();
  // An end whose first attempt has not been answered is replaced: its
  // callbacks, one of which may end the trip again, never run. The new one
  // carries its key: an attempt of the first may have reached the server,
  // which must take one end of the trip, however often it is asked. Its
  // record goes once the new one is written: a kill between leaves an end.
  const uint64_t replaced = std::exchange(quitKey_, 0);
  const std::string sameEnd = owed.idempotencyKeyOf(replaced);
  quit_.reset();
  const int32_t moveId = context.move_id();
  PXParams params{{"pos", context.recentPositionParameter()},
                  {"context", context.toDictionaryWithKeys({"latest_expect", "delay_times", "time_used"})},
                  {"arrived", context.is_arrived() ? 1 : 0}};
  // The trip's delays or estimates have not reached the server: the end may
  // wait for an attempt of theirs on its way, and nobody waits for it here;
  // the trip ends here as after an end that found no answer.
  const bool changesOwed =
      owed.anyPending([moveId](const PXGenericRequest& request) { return isChangeOf(request, moveId); });
  auto request = PXGenericRequest::create("move/" + std::to_string(moveId) + "/end", std::move(params));
  const double timeOut = request->timeOutSeconds();
  if (!sameEnd.empty()) request->setIdempotencyKey(sameEnd);

  kit::Window* window = kit::Application::shared().keyWindow();
  if (window && !inBackground && !changesOwed) {
    PXProgressOverlay* overlay = PXProgressOverlay::showHUDAddedTo(*window, true);
    overlay->setLabelText(quitText(context.type()));
    // The trip screen's alarm bell answers under it.
    overlay->setLetThroughNames({kAlarmBellName});
  }
  quit_ = std::make_unique<Quit>();
  quit_->complete = std::move(complete);

  // Guardians are owed the end: it is stored before its first attempt, goes
  // at once as the person who ran the trip, and is sent again until the
  // server has it, whatever becomes of the trip here.
  PXOwedRequests::Handlers handlers = endHandlers(moveId);
  Quit* quit = quit_.get();
  const auto isThisQuit = [weak = weakFactory_.weakPtr(), quit]() -> PXMoveEndService* {
    PXMoveEndService* self = weak.get();
    return self && self->quit_.get() == quit ? self : nullptr;
  };
  handlers.onEnded = [isThisQuit, delivered = std::move(handlers.onEnded)](const PXResult& result, int errNo,
                                                                          const std::string& message) {
    if (delivered) delivered(result, errNo, message);
    if (PXMoveEndService* self = isThisQuit()) {
      self->quit_->delivered = true;
      self->finishQuit();
    }
  };
  handlers.onFirstOutcome = [isThisQuit](const PXResult& result, int errNo, const std::string& message) {
    PXMoveEndService* self = isThisQuit();
    if (!self || self->quit_->outcome) return;
    self->quit_->outcome = true;
    self->quit_->result = result;
    self->quit_->errNo = errNo;
    self->quit_->message = message;
    self->finishQuit();
  };
  handlers.onStoredChanged = [isThisQuit](bool) {
    if (PXMoveEndService* self = isThisQuit()) self->finishQuit();
  };
  // An outcome may come before sendKept() returns (no network): it is acted
  // on once the key is known.
  quit->sending = true;
  const uint64_t key = owed.keep(std::move(request), kRetryLevel, std::move(handlers));
  owed.drop(replaced);
  quitKey_ = key;
  owed.sendKept(key);
  if (!quit_ || quit_.get() != quit) return;
  quit->sending = false;
  if (changesOwed) {
    quit_->outcome = true;
    quit_->errNo = PXGenericRequest::kNoNetwork;
    quit_->message = PXGenericRequest::kNoNetworkMessage;
  } else {
    // Nobody waits longer than one attempt may take, however its answer
    // trickles in: the end goes on being sent, the trip ends here.
    quit_->bound.start(kit::seconds(timeOut), [isThisQuit] {
      PXMoveEndService* self = isThisQuit();
      if (!self || self->quit_->outcome) return;
      KIT_LOG(kWarning) << "the trip's end has no answer yet; it goes on being sent";
      self->quit_->outcome = true;
      self->quit_->errNo = PXGenericRequest::kTransportFailure;
      self->finishQuit();
    });
  }
  finishQuit();
}

void PXMoveEndService::finishQuit() {
  if (!quit_ || !quit_->outcome || quit_->sending) return;
  if (endOnlyInMemory()) {
    // Only in memory: a kill now would lose the end, and the trip with it.
    // The trip stays shown running (the person can end it again, now or
    // after a restart) until its end is stored or delivered.
    quit_->bound.stop();
    if (kit::Window* window = kit::Application::shared().keyWindow()) {
      PXProgressOverlay::hideAllHUDsForView(*window, false);
    }
    if (!std::exchange(quit_->toldNotStored, true)) {
      // Told again in turn for as long as it is so.
      PXFastServiceAlertView::sharedInstance().showWhile(kEndNotStoredText, [weak = weakFactory_.weakPtr()] {
        PXMoveEndService* self = weak.get();
        return self && self->endOnlyInMemory();
      });
    }
    return;
  }
  std::unique_ptr<Quit> quit = std::move(quit_);
  quitKey_ = 0;
  if (quit->complete) quit->complete(quit->result, quit->errNo, quit->message);
  realQuitMove();
}

void PXMoveEndService::stopCoveringForAlarm() {
  if (!quit_) return;
  if (kit::Window* window = kit::Application::shared().keyWindow()) {
    PXProgressOverlay::hideAllHUDsForView(*window, false);
  }
}

bool PXMoveEndService::endOnlyInMemory() const {
  const PXOwedRequests& owed = PXOwedRequests::sharedInstance();
  return quit_ && !quit_->delivered && owed.isPending(quitKey_) && !owed.isStored(quitKey_);
}

void PXMoveEndService::realQuitMove() {
  if (kit::Window* window = kit::Application::shared().keyWindow()) {
    PXProgressOverlay::hideAllHUDsForView(*window, false);
  }
  // The end is stored or delivered now (or another end took its place).
  if (!endOnlyInMemory()) PXFastServiceAlertView::sharedInstance().withdraw(kEndNotStoredText);
  PXMoveContext& context = PXMoveContext::sharedInstance();
  const int32_t moveId = context.move_id();
  const int32_t type = context.type();
  context.resetContext();
  context.postMoveIdChangeNotification();
  kit::NotificationCenter::defaultCenter().post(
      PXNotification::kForceMoveDone, kit::Value{{"move_id", moveId}, {"move_type", type}});
}

PXMoveEndService::SignIn PXMoveEndService::SignIn::current() {
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  return {store.user_id(), store.token()};
}

void PXMoveEndService::endStartedTrip(int32_t moveId, const SignIn& signIn) {
  if (moveId <= 0) return;
  if (!mayEndStartedTrips()) {
    orphanedTrips_.emplace_back(moveId, signIn);
    return;
  }
  PXMoveContext& context = PXMoveContext::sharedInstance();
  if (moveId == context.move_id()) {
    KIT_LOG(kWarning) << "a late start named trip " << moveId << ", which this phone runs: it is not ended";
    return;
  }
  const std::string url = "move/" + std::to_string(moveId) + "/end";
  if (context.isEndDelivered(moveId) ||
      PXOwedRequests::sharedInstance().anyPending([&url](const PXGenericRequest& r) { return r.url() == url; })) {
    KIT_LOG(kInfo) << "the server names trip " << moveId << ", whose end is on its way: not given again";
    return;
  }
  sendKeptEnd(moveId,
              PXParams{{"pos", context.recentPositionParameter()}, {"context", kit::Value::dictionary()}, {"arrived", 0}},
              signIn);
}

std::shared_ptr<void> PXMoveEndService::startInFlight() {
  ++startsInFlight_;
  return std::shared_ptr<void>(nullptr, [weak = weakFactory_.weakPtr()](void*) {
    if (PXMoveEndService* self = weak.get()) self->startAnswered();
  });
}

void PXMoveEndService::startAnswered() {
  --startsInFlight_;
  if (!mayEndStartedTrips() || orphanedTrips_.empty()) return;
  // The mark goes with the start's callbacks, perhaps while its request is
  // being destroyed: the ends are sent from a task of their own.
  kit::MainQueue::post(weakFactory_.bind(&PXMoveEndService::endOrphanedTrips));
}

void PXMoveEndService::takeUpDone() {
  --takeUpsInFlight_;
  // Told from inside the take-up: the ends go from a task of their own.
  if (mayEndStartedTrips() && !orphanedTrips_.empty()) {
    kit::MainQueue::post(weakFactory_.bind(&PXMoveEndService::endOrphanedTrips));
  }
}

void PXMoveEndService::endOrphanedTrips() {
  // Each is looked at again: another start may have gone out meanwhile, and
  // the trip the phone runs now is never ended.
  for (auto& [moveId, signIn] : std::exchange(orphanedTrips_, {})) endStartedTrip(moveId, signIn);
}

void PXMoveEndService::endForSignOut() {
  PXMoveContext& context = PXMoveContext::sharedInstance();
  const int32_t moveId = context.move_id();
  if (moveId <= 0) {
    // No trip runs; a start in flight must not find its trip prepared here.
    context.resetContext();
    return;
  }
  // An end in flight answers for a sign-in about to go: this one replaces it,
  // under its key (the server takes one end of the trip), and its record goes
  // once the new one is written.
  PXOwedRequests& owed = PXOwedRequests::sharedInstance();
  const uint64_t replaced = std::exchange(quitKey_, 0);
  quit_.reset();
  context.setIs_arrived(false);
  sendKeptEnd(moveId,
              PXParams{{"pos", context.recentPositionParameter()},
                       {"context", context.toDictionaryWithKeys({"latest_expect", "delay_times", "time_used"})},
                       {"arrived", 0}},
              SignIn::current(), owed.idempotencyKeyOf(replaced));
  owed.drop(replaced);
  realQuitMove();
}

void PXMoveEndService::sendKeptEnd(int32_t moveId, PXParams params, const SignIn& signIn,
                                   std::string idempotencyKey) {
  auto request = PXGenericRequest::create("move/" + std::to_string(moveId) + "/end", std::move(params));
  request->setIdentity({signIn.uid, signIn.token});
  if (!idempotencyKey.empty()) request->setIdempotencyKey(std::move(idempotencyKey));
  PXOwedRequests::sharedInstance().sendNow(std::move(request), kRetryLevel, endHandlers(moveId));
}

bool PXMoveEndService::isChangeOf(const PXGenericRequest& request, int32_t moveId) {
  for (std::string_view what : {"delay", "reschedule"}) {
    if (PXMoveContext::tripOfRequest(request.url(), what) == moveId) return true;
  }
  return false;
}

PXOwedRequests::Handlers PXMoveEndService::endHandlers(int32_t moveId) {
  PXOwedRequests::Handlers handlers;
  // A trip's delays and estimates never land after its end: it waits for an
  // attempt of theirs on its way, and drops the others when it goes.
  handlers.follows = [moveId](const PXGenericRequest& other) { return isChangeOf(other, moveId); };
  // One end per trip, under one key, also when it goes once more.
  handlers.onceMoreUnderItsKey = true;
  // Once the server has the end, nothing more is sent about the trip.
  handlers.onEnded = [moveId](const PXResult&, int, const std::string&) {
    PXMoveContext::sharedInstance().noteEndDelivered(moveId);
  };
  return handlers;
}

void PXMoveEndService::adoptSavedRequests() {
  // Until they are taken up, nobody can tell which trips' ends are owed.
  PXMoveEndService& self = sharedInstance();
  ++self.takeUpsInFlight_;
  // Read together, so that a trip's changes are taken up before its end.
  PXOwedRequests::sharedInstance().adopt(
      std::vector<int>{PXOwedRequests::kTripChangeLevel, kRetryLevel},
      [](const PXGenericRequest& request) { return isOwedToGuardians(request.url()); }, savedRequestHandlers,
      [weak = self.weakFactory_.weakPtr()](size_t) {
        if (PXMoveEndService* service = weak.get()) service->takeUpDone();
      });
}

PXOwedRequests::Handlers PXMoveEndService::savedRequestHandlers(const PXGenericRequest& request) {
  // An estimate moves the due time of its trip when the answer takes it,
  // as in the run that made it.
  if (PXMoveContext::tripOfRequest(request.url(), "reschedule")) {
    return PXMoveRescheduleService::savedEstimateHandlers(request);
  }
  if (const std::optional<int32_t> moveId = PXMoveContext::tripOfRequest(request.url(), "delay")) {
    return PXMoveRescheduleService::tripChangeHandlers(*moveId);
  }
  if (PXGuardianRequests::invitationOf(request)) {
    // The newest answer to an invitation is the person's word: it supersedes
    // the older ones, which the take-up removes rather than sends after it.
    PXOwedRequests::Handlers handlers;
    handlers.follows = PXGuardianRequests::sameInvitationAs(request);
    return handlers;
  }
  const std::optional<int32_t> moveId = PXMoveContext::tripOfRequest(request.url(), "end");
  if (!moveId) return {};
  // The end was given (stored) in an earlier run that ended before it could
  // end the trip on the phone: the trip this run restored is shown ended now,
  // and the end goes, whatever became of its first attempt.
  if (PXMoveContext::sharedInstance().move_id() == *moveId) {
    KIT_LOG(kInfo) << "trip " << *moveId << " was ended in an earlier run: ended here too";
    sharedInstance().quit_.reset();
    sharedInstance().quitKey_ = 0;
    sharedInstance().realQuitMove();
  }
  return endHandlers(*moveId);
}

bool PXMoveEndService::isOwedToGuardians(std::string_view url) {
  for (std::string_view answer : {"guardian/audit/", "guardian/deny/"}) {
    if (url.starts_with(answer) && url.size() > answer.size()) return true;
  }
  for (std::string_view what : {"delay", "reschedule", "end"}) {
    if (PXMoveContext::tripOfRequest(url, what).has_value()) return true;
  }
  return false;
}
