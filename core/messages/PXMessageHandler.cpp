#include "core/messages/PXMessageHandler.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/PXNotification.h"
#include "core/db/PXDBManager.h"
#include "core/launch/PXFastLaunchService.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/messages/PXMessageScreen.h"
#include "core/move/PXMoveContext.h"
#include "core/storage/PXLiteStorage.h"
#include "core/system/PXAlarmGate.h"
#include "core/system/PXModalAlert.h"
#include "kit/base/AppContext.h"
#include "kit/base/Check.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/services/AudioService.h"

using namespace std::chrono_literals;

namespace {

constexpr kit::TimeDelta kRecordingRetryDelay = 5s;
constexpr char kOk[] = "确定";
constexpr char kCancel[] = "取消";
constexpr char kAllow[] = "允许";
constexpr char kView[] = "查看";
constexpr char kClose[] = "关闭";

enum class Silence { kNever, kAlways, kTrackOfThisTripOnTop, kUnlessOwnToken, kOtherTripOrTripOnTop };
enum class Group { kNone, kTripStarted, kTripEnded, kTripChanged };

// The stored sign-in token ends with the message's token; an empty message
// token or no stored token never matches.
bool tokenMatches(const PXPushMessage& message) {
  if (message.token.empty()) return false;
  const std::optional<std::string> stored = PXLiteStorage::sharedInstance().token();
  return stored && stored->ends_with(message.token);
}

// A message is opened only for its person: a notification or prompt of
// someone who has signed out since is not the present person's to open, and
// one that came while nobody was signed in (it names nobody) is nobody's,
// also while nobody is signed in still. The signed-in-elsewhere message goes
// by its token.
bool isForSignedInPerson(const PXPushMessage& message) {
  if (message.msg_type == -10) return true;
  const std::string uid = PXLiteStorage::sharedInstance().user_id().value_or("");
  return !PXLiteStorage::isEmptyText(uid) && message.message_user_id == uid;
}

PXMessageScreen* asMessageScreen(PXScreen* screen) { return screen ? screen->messageScreen() : nullptr; }

bool isNamed(const PXScreen* screen, const char* name) { return screen && screen->screenName() == name; }

// The screen of the running trip by its type: 1 walking at night, 2 by car.
const char* runningTripScreen() {
  switch (PXMoveContext::sharedInstance().type()) {
    case 1:
      return PXMessageScreen::kWalkNight;
    case 2:
      return PXMessageScreen::kCar;
    default:
      return nullptr;
  }
}

}  // namespace

struct PXMessageHandler::TypeRule {
  bool save = false;
  bool read = true;
  Silence silence = Silence::kAlways;
  bool canOpen = false;
  Group group = Group::kNone;
};

const PXMessageHandler::TypeRule& PXMessageHandler::ruleFor(int32_t type) {
  using S = Silence;
  static const TypeRule kUnknown{};
  static const TypeRule kTripStarted{true, true, S::kTrackOfThisTripOnTop, true, Group::kTripStarted};
  static const TypeRule kTripEnded{true, true, S::kTrackOfThisTripOnTop, true, Group::kTripEnded};
  static const TypeRule kTripChanged{true, true, S::kTrackOfThisTripOnTop, true, Group::kTripChanged};
  static const TypeRule kNotice{true, true, S::kNever, false};                  // -9
  static const TypeRule kKicked{false, true, S::kUnlessOwnToken, false};        // -10
  static const TypeRule kSavedUnread{true, false, S::kAlways, false};           // 300, 303-305, 2017, 2019
  static const TypeRule kSavedUnreadOpens{true, false, S::kAlways, true};       // 301, 302, 306, 2016, 2018, 2021, 2022
  static const TypeRule kRunningTrip{false, true, S::kNever, true};             // 901, 902
  // Dispatched at once in the foreground too: the countdown to the automatic
  // end is the reminder, and without it the trip would run on past its due time.
  static const TypeRule kWillArrive{false, true, S::kAlways, true};            // 1001
  static const TypeRule kTripReminder{false, true, S::kOtherTripOrTripOnTop, true};  // 1002, 1003
  static const TypeRule kIdentityResult{true, true, S::kNever, true};           // 2015
  switch (type) {
    case 1: case 2: case 3:
      return kTripStarted;
    case -1: case 100: case 110:
      return kTripEnded;
    case -100: case -8: case -7: case -5: case -3: case 101: case 102: case 103: case 104: case 105:
      return kTripChanged;
    case -9:
      return kNotice;
    case -10:
      return kKicked;
    case 300: case 303: case 304: case 305: case 2017: case 2019:
      return kSavedUnread;
    case 301: case 302: case 306: case 2016: case 2018: case 2021: case 2022:
      return kSavedUnreadOpens;
    case 901: case 902:
      return kRunningTrip;
    case 1001:
      return kWillArrive;
    case 1002: case 1003:
      return kTripReminder;
    case 2015:
      return kIdentityResult;
    default:
      return kUnknown;  // 2020 and every type not listed
  }
}

// The held message put to its person now.
struct PXMessageHandler::HeldTurn {
  HeldMessage held;
  // A later held message ends its trip: it is not put as a trip to go and view.
  bool overtaken = false;
  bool done = false;
};

// Rides with a held message's prompt. A prompt that goes without a button
// pressed (the alert stack cleared as a sign-in ends) leaves its message
// kept, for a later turn to put again.
struct PXMessageHandler::HeldPromptWatch {
  kit::WeakPtr<PXMessageHandler> handler;
  std::shared_ptr<HeldTurn> turn;
  ~HeldPromptWatch() {
    if (PXMessageHandler* self = handler.get()) self->endHeldTurn(turn, /*answered=*/false);
  }
};

PXMessageHandler& PXMessageHandler::sharedInstance() {
  return kit::AppContext::current().singleton<PXMessageHandler>();
}

PXMessageHandler::PXMessageHandler() : database_(PXDBManager::sharedInstance()) {
  kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
  // Safe: the tokens are members; the observations end with this handler.
  observers_.push_back(center.addObserver(kit::ApplicationNotification::kDidBecomeActive,
                                          [this](const kit::Notification&) { didBecomeActive(); }));
  observers_.push_back(center.addObserver(PXNotification::kNewMessage,
                                          [this](const kit::Notification& n) { newMessage(n); }));
  observers_.push_back(center.addObserver(PXNotification::kAlarmGateChange,
                                          [this](const kit::Notification& n) { alarmGateChanged(n); }));
  // An activation's answer (at a start, or a return to the app) has told
  // whether the trip still runs: what an earlier run kept for the alarm
  // shows then, after the trip has heard the answer.
  observers_.push_back(center.addObserver(PXNotification::kGetLatestMoveId, [this](const kit::Notification&) {
    kit::MainQueue::post([weak = weakFactory_.weakPtr()] {
      if (PXMessageHandler* self = weak.get()) self->presentMessagesHeldForAlarm();
    });
  }));
  // A pull asked for one person never presents to the next, and ids waiting
  // to be acknowledged never go with the next one's sign-in: their rows stay
  // unacknowledged for their own person's next acknowledgement of all.
  // Identity-check records whose applicant is not known go at a sign-in:
  // whoever signs in need not be the person who applied.
  observers_.push_back(center.addObserver(PXNotification::kSignedInPersonChange, [this](const kit::Notification&) {
    pullRequest_.reset();
    // A held message put to the person before stays theirs, kept for their next turn.
    endHeldTurn(heldTurn_, /*answered=*/false);
    ackWaiting_.clear();
    ackAskedAgain_.clear();
    if (PXLiteStorage::sharedInstance().user_id()) dropUnownedIdentityVerifyRecords();
  }));
}

PXMessageHandler::~PXMessageHandler() = default;

bool PXMessageHandler::messageCanRead(const PXPushMessage& message) { return ruleFor(message.msg_type).canOpen; }

bool PXMessageHandler::messageShouldSave(const PXPushMessage& message) { return ruleFor(message.msg_type).save; }

bool PXMessageHandler::shouldUpdateReadStatusImmediately(const PXPushMessage& message) {
  return ruleFor(message.msg_type).read;
}

bool PXMessageHandler::shouldSilence(const PXPushMessage& message) {
  switch (ruleFor(message.msg_type).silence) {
    case Silence::kNever:
      return false;
    case Silence::kAlways:
      return true;
    case Silence::kTrackOfThisTripOnTop: {
      PXScreen* top = topScreen();
      PXMessageScreen* track = isNamed(top, PXMessageScreen::kTrack) ? asMessageScreen(top) : nullptr;
      return track && track->moveId() == std::to_string(message.move_id);
    }
    case Silence::kUnlessOwnToken:
      return !tokenMatches(message);
    case Silence::kOtherTripOrTripOnTop: {
      if (message.move_id != PXMoveContext::sharedInstance().move_id()) return true;
      const char* tripScreen = runningTripScreen();
      return tripScreen && isNamed(topScreen(), tripScreen);
    }
  }
  return true;
}

PXNavigationStack* PXMessageHandler::homeStack() {
  PXScreen* home = PXFastLaunchService::sharedInstance().homeNavi();
  return home ? home->navigationStack() : nullptr;
}

PXScreen* PXMessageHandler::topScreen() const {
  PXNavigationStack* stack = homeStack();
  return stack ? stack->topScreen() : nullptr;
}

void PXMessageHandler::dispatchMessage(const kit::Value& payload, bool fromClick) {
  KIT_DCHECK_ON_MAIN_THREAD();
  PXScreen* top = topScreen();
  PXMessageScreen* alarm = isNamed(top, PXMessageScreen::kAlarm) ? asMessageScreen(top) : nullptr;
  if (alarm && alarm->isRecording()) {
    // A recording is never interrupted: the message waits until it has ended.
    // It stays the person's it came for, whoever has signed in when it is handled.
    kit::MainQueue::postDelayed(kRecordingRetryDelay, [weak = weakFactory_.weakPtr(),
                                                       payload = PXPushMessage::claimedOnArrival(payload), fromClick] {
      if (PXMessageHandler* self = weak.get()) self->dispatchMessage(payload, fromClick);
    });
    return;
  }
  _dispatchMessage(PXPushMessage::initWithAPN(payload), fromClick);
}

void PXMessageHandler::_dispatchMessage(PXPushMessage message, bool fromClick) {
  // The row counts as acknowledged once the server has been told of it; a
  // message without an id is never acknowledged, so there is nothing to tell.
  message.is_feedback = message.msg_id > 0 ? 0 : 1;
  latestMessage_ = message;
  if (messageShouldSave(message)) message.local_id = saveMessage(message);
  const bool readNow = shouldUpdateReadStatusImmediately(message);
  if (fromClick || readNow) {
    message.is_read = 1;
    latestMessage_->is_read = 1;
    updateMessageRead(message);
  }
  // Another person's message is kept for them: it announces and opens
  // nothing here, and is acknowledged with their own sign-in, by their next
  // acknowledgement of all.
  if (!isForSignedInPerson(message)) return;
  if (message.msg_id > 0) sendAckRequest(std::to_string(message.msg_id));
  preDispatchMessage(message);
  presentMessage(message, fromClick);
}

bool PXMessageHandler::waitsForAlarm(const PXPushMessage& message, bool fromClick) {
  if (message.msg_type == -10 || !PXAlarmGate::sharedInstance().isAlarmOpen()) return false;
  // The server was told of it on arrival: it is kept until its person has
  // seen it, also across an app end.
  if (!holdMessageForAlarm(message, fromClick)) unstoredForAlarm_.push_back({0, ++lastUnstored_, message, fromClick});
  return true;
}

void PXMessageHandler::alarmGateChanged(const kit::Notification& notification) {
  if (!notification.userInfo["open"].boolValue()) presentMessagesHeldForAlarm();
}

void PXMessageHandler::presentMessagesHeldForAlarm() {
  if (heldTurn_ || PXAlarmGate::sharedInstance().isAlarmOpen()) return;
  // In the order they came, each its own person's; one the store could not
  // keep comes after the kept ones.
  std::vector<HeldMessage> held = messagesHeldForAlarm();
  std::erase_if(held, [this](const HeldMessage& entry) { return answeredRows_.count(entry.row) > 0; });
  for (const HeldMessage& entry : unstoredForAlarm_) {
    if (isForSignedInPerson(entry.message)) held.push_back(entry);
  }
  const PXMoveContext& trip = PXMoveContext::sharedInstance();
  for (auto it = held.begin(); it != held.end(); ++it) {
    const PXPushMessage& message = it->message;
    const int32_t type = message.msg_type;
    const bool aboutOwnTrip = type == 901 || type == 902 || (type >= 1001 && type <= 1003);
    if (aboutOwnTrip && (!trip.isMoving() || message.move_id != trip.move_id())) {
      KIT_LOG(kInfo) << "message: " << type << " kept for the alarm is of trip " << message.move_id
                     << ", which no longer runs";
      forgetHeldMessage(*it);
      continue;
    }
    auto turn = std::make_shared<HeldTurn>();
    turn->held = *it;
    const Group group = ruleFor(type).group;
    if ((group == Group::kTripStarted || group == Group::kTripChanged) && message.move_id != 0) {
      turn->overtaken = std::any_of(std::next(it), held.end(), [&](const HeldMessage& later) {
        return ruleFor(later.message.msg_type).group == Group::kTripEnded && later.message.move_id == message.move_id;
      });
    }
    heldTurn_ = turn;
    presentMessage(message, it->opens, turn);
    return;
  }
}

void PXMessageHandler::endHeldTurn(const std::shared_ptr<HeldTurn>& turn, bool answered) {
  if (!turn || turn->done) return;
  const std::shared_ptr<HeldTurn> ended = turn;  // `turn` may be heldTurn_ itself
  ended->done = true;
  if (heldTurn_ == ended) heldTurn_.reset();
  if (!answered) return;
  forgetHeldMessage(ended->held);
  kit::MainQueue::post([weak = weakFactory_.weakPtr()] {
    if (PXMessageHandler* self = weak.get()) self->presentMessagesHeldForAlarm();
  });
}

void PXMessageHandler::forgetHeldMessage(const HeldMessage& held) {
  if (held.row > 0) {
    // Put again, it would come back at once, over and over.
    if (!releaseMessageHeldForAlarm(held.row)) answeredRows_.insert(held.row);
    return;
  }
  std::erase_if(unstoredForAlarm_, [&](const HeldMessage& entry) { return entry.unstored == held.unstored; });
}

void PXMessageHandler::presentMessage(const PXPushMessage& message, bool fromClick,
                                      const std::shared_ptr<HeldTurn>& turn) {
  const bool silenced = !fromClick && shouldSilence(message);
  if (silenced && !shouldUpdateReadStatusImmediately(message)) {
    // Only announced: nothing shows, nothing opens; that is all it asks of its person.
    vibrate();
    kit::NotificationCenter::defaultCenter().post(PXNotification::kNewMessage);
    endHeldTurn(turn, /*answered=*/true);
    return;
  }
  // Nothing comes over the alarm screen or its sheet: neither a prompt nor a
  // screen pushed over it. It shows once the alarm has closed (a held one is
  // put only then).
  if (!turn && waitsForAlarm(message, fromClick)) return;
  if (fromClick || silenced) {
    realDispatchMessage(message, turn);
    return;
  }
  vibrate();
  showPrompt(message, turn);
}

void PXMessageHandler::preDispatchMessage(const PXPushMessage& message) {
  kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
  const kit::Value moveId{{"move_id", message.move_id}};
  switch (ruleFor(message.msg_type).group) {
    case Group::kTripStarted:
      center.postOnMainThread(PXNotification::kNewTrack, moveId);
      return;
    case Group::kTripEnded:
      center.postOnMainThread(PXNotification::kTrackOver, moveId);
      return;
    case Group::kTripChanged:
      center.postOnMainThread(PXNotification::kTrackChange, moveId);
      return;
    case Group::kNone:
      break;
  }
  switch (message.msg_type) {
    case 2016:
      center.postOnMainThread(PXNotification::kIdAuthSuccess);
      break;
    case 2018:
      center.postOnMainThread(PXNotification::kMoveCarStatusRefresh);
      break;
    case 2019:
      center.postOnMainThread(PXNotification::kCarVerifyResult, kit::Value(), kit::Value(message.status));
      break;
    case 2021:
      center.postOnMainThread(PXNotification::kMoveCarComment);
      break;
    default:
      break;
  }
}

void PXMessageHandler::pushScreen(const std::string& name, const kit::Value& options, int64_t startRecordMsgId) {
  PXNavigationStack* stack = homeStack();
  if (!stack) {
    KIT_LOG(kInfo) << "message: no home stack to open " << name << " on";
    return;
  }
  PXScreen* pushed = stack->pushScreen(PXScreenRegistry::sharedInstance().create(name, options), /*animated=*/true);
  PXMessageScreen* messageScreen = asMessageScreen(pushed);
  if (startRecordMsgId && messageScreen) messageScreen->notifyStartRecord(startRecordMsgId);
}

void PXMessageHandler::realDispatchMessage(const PXPushMessage& message) { realDispatchMessage(message, nullptr); }

void PXMessageHandler::realDispatchMessage(const PXPushMessage& message, const std::shared_ptr<HeldTurn>& turn) {
  if (!opensNow(message, turn)) return;
  if (ruleFor(message.msg_type).group != Group::kNone) {
    openTrack(message, turn);
    return;
  }
  openScreenOf(message);
  endHeldTurn(turn, /*answered=*/true);
}

bool PXMessageHandler::opensNow(const PXPushMessage& message, const std::shared_ptr<HeldTurn>& turn) {
  if (waitsForAlarm(message, /*fromClick=*/true)) {
    // Kept again, as one to open: that keeping answers the earlier one.
    endHeldTurn(turn, /*answered=*/true);
    return false;
  }
  if (turn && !homeStack()) {
    KIT_LOG(kInfo) << "message: no home stack yet to open " << message.msg_type << " kept for the alarm on";
    endHeldTurn(turn, /*answered=*/false);
    return false;
  }
  return true;
}

void PXMessageHandler::openTrack(const PXPushMessage& message, const std::shared_ptr<HeldTurn>& turn) {
  PXScreen* top = topScreen();
  PXMessageScreen* topMessageScreen = asMessageScreen(top);
  const std::string moveId = std::to_string(message.move_id);
  if (isNamed(top, PXMessageScreen::kTrack) && topMessageScreen && topMessageScreen->moveId() == moveId) {
    topMessageScreen->refreshByPushMessage();
    endHeldTurn(turn, /*answered=*/true);
    return;
  }
  const kit::Value options{{"moveId", moveId}, {"eventId", message.event_id}};
  kit::MainQueue::post([weak = weakFactory_.weakPtr(), options, message, turn] {
    PXMessageHandler* self = weak.get();
    // The alarm may have opened since (a tap handled in the same turn).
    if (!self || !self->opensNow(message, turn)) return;
    self->pushScreen(PXMessageScreen::kTrack, options);
    self->endHeldTurn(turn, /*answered=*/true);
  });
}

void PXMessageHandler::openScreenOf(const PXPushMessage& message) {
  PXScreen* top = topScreen();
  PXMessageScreen* topMessageScreen = asMessageScreen(top);
  switch (message.msg_type) {
    case 301:
    case 302:
    case 306: {
      const bool isTarget = message.msg_type != 301;
      if (isNamed(top, PXMessageScreen::kSendInvitation)) {
        if (PXNavigationStack* stack = homeStack()) {
          stack->popScreen(/*animated=*/true);
        }
      }
      const int64_t user = isTarget ? message.target_user_id : message.observer_user_id;
      pushScreen(PXMessageScreen::kSendInvitation, kit::Value{{"userID", std::to_string(user)}, {"isTarget", isTarget}});
      return;
    }
    case 901:
    case 902:
    case 1002:
    case 1003:
      openRunningTrip(message);
      return;
    case 1001:
      if (!PXMoveContext::sharedInstance().isMoving() || message.move_id != PXMoveContext::sharedInstance().move_id()) {
        // A late reminder of a trip that has ended: nothing is near, nothing counts down.
        KIT_LOG(kInfo) << "message: near-destination reminder of trip " << message.move_id << " that does not run";
        return;
      }
      if (PXMoveContext::sharedInstance().alarm_raised()) {
        // The walker raised the alarm on this trip: it never ends by itself as arrived.
        KIT_LOG(kInfo) << "message: trip " << message.move_id << " is near its destination after an alarm";
        return;
      }
      if (notifyWillArrive) {
        notifyWillArrive(message);
      } else {
        KIT_LOG(kInfo) << "message: trip " << message.move_id << " is near its destination";
      }
      PXMoveContext::sharedInstance().setIs_arrived(true);
      return;
    case 2015:
      if (isNamed(top, PXMessageScreen::kIdentityResult) && topMessageScreen) {
        topMessageScreen->setMessageData(message);
        topMessageScreen->refreshView();
      } else {
        pushScreen(PXMessageScreen::kIdentityResult, kit::Value{{"message", message.toDictionary()}});
      }
      return;
    case 2016:
      if (!isNamed(top, PXMessageScreen::kMyIdentityRecognize)) pushScreen(PXMessageScreen::kMyIdentityRecognize, {});
      return;
    case 2017:
    case 2019:
      kit::NotificationCenter::defaultCenter().post(PXNotification::kNewMessage);
      if (isNamed(top, PXMessageScreen::kMessageCategory) && topMessageScreen) {
        PXPushMessage category;
        category.category = 4;
        topMessageScreen->setCategoryMessage(category);
        topMessageScreen->refreshData();
      } else {
        pushScreen(PXMessageScreen::kMessageCategory, kit::Value{{"message", message.toDictionary()}});
      }
      return;
    case 2018:
    case 2021: {
      // A message about another request than the one on top opens that
      // request's own screen: it must not open or refresh this one's.
      const bool sameRequest =
          isNamed(top, PXMessageScreen::kMoveCarAndStatus) && topMessageScreen &&
          (message.sid.empty() || topMessageScreen->moveCarSid().empty() || topMessageScreen->moveCarSid() == message.sid);
      if (sameRequest) {
        if (message.msg_type == 2021) topMessageScreen->showMoveCarCommentWhenNoti();
      } else {
        pushScreen(PXMessageScreen::kMoveCarAndStatus, kit::Value{{"pushMessage", message.toDictionary()}});
      }
      return;
    }
    case 2022:
      if (!isNamed(top, PXMessageScreen::kMyDriveLicense)) pushScreen(PXMessageScreen::kMyDriveLicense, {});
      return;
    default:
      return;
  }
}

void PXMessageHandler::openRunningTrip(const PXPushMessage& message) {
  if (message.move_id != PXMoveContext::sharedInstance().move_id()) PXModalAlert::showToast(kTripUpdatedToast);
  const char* tripScreen = runningTripScreen();
  if (!tripScreen) return;
  const int64_t record = message.msg_type == 901 ? message.msg_id : 0;
  PXScreen* top = topScreen();
  if (!isNamed(top, tripScreen)) {
    pushScreen(tripScreen, {}, record);
    return;
  }
  if (PXMessageScreen* screen = asMessageScreen(top); screen && message.msg_type == 901) {
    screen->notifyStartRecord(record);
  }
}

void PXMessageHandler::vibrate() {
  if (playVibration) {
    playVibration();
  } else {
    kit::AudioService::current().playVibration();
  }
}

void PXMessageHandler::showPrompt(const PXPushMessage& message, const std::shared_ptr<HeldTurn>& turn) {
  // Like every core prompt, it gives way while the alarm is open.
  PXModalAlertRequest request;
  const uint64_t alert = ++nextAlert_;
  if (message.msg_type == -10) {
    // Reached only for the user's own token: the sign-in ends now, the
    // button sends the user to sign in again.
    PXLiteStorage::sharedInstance().endSignIn();
    kickedAlert_ = alert;
    request.message = message.content;
    request.buttons = {kOk};
    request.onButton = [weak = weakFactory_.weakPtr(), alert, message](int) {
      if (PXMessageHandler* self = weak.get()) self->kickedAlertButtonPressed(alert, message);
    };
    PXModalAlert::show(std::move(request));
    return;
  }
  if (message.msg_type == 901) {
    request.message = message.content + kRecordQuestion;
    request.buttons = {kCancel, kAllow};
  } else if (messageCanRead(message) && !(turn && turn->overtaken)) {
    request.message = message.content + kOpenQuestion;
    request.buttons = {kCancel, kView};
  } else {
    request.message = message.content;
    request.buttons = {kClose};
  }
  // A held message's prompt answers it with any button.
  if (request.buttons.size() > 1 || turn) {
    std::shared_ptr<HeldPromptWatch> watch;
    if (turn) watch.reset(new HeldPromptWatch{weakFactory_.weakPtr(), turn});
    request.onButton = [weak = weakFactory_.weakPtr(), message, watch](int index) {
      if (PXMessageHandler* self = weak.get()) self->messageAlertButtonPressed(index, message, watch ? watch->turn : nullptr);
    };
  }
  PXModalAlert::show(std::move(request));
}

// Every prompt keeps its own message: an older one that shows again once a
// newer one is closed acts as it did when it came first, so a guardian's
// request to record is not lost under a later prompt.
// A held message is answered by its own person only; one whose turn ended
// at a change of person acts as any other prompt and stays kept.
void PXMessageHandler::messageAlertButtonPressed(int index, const PXPushMessage& context,
                                                 const std::shared_ptr<HeldTurn>& turn) {
  if (!isForSignedInPerson(context)) return;
  const std::shared_ptr<HeldTurn> live = turn && !turn->done ? turn : nullptr;
  if (index == 1) {
    realDispatchMessage(context, live);
  } else {
    endHeldTurn(live, /*answered=*/true);
  }
}

void PXMessageHandler::kickedAlertButtonPressed(uint64_t alert, const PXPushMessage& context) {
  if (alert != kickedAlert_) return;
  kickedAlert_ = 0;
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  // Signed in again meanwhile: that sign-in stays.
  if (store.token() && !store.token()->ends_with(context.token)) return;
  store.endSignIn();
  kit::NotificationCenter::defaultCenter().post(PXNotification::kUserMustLogin);
}

void PXMessageHandler::sendAckRequest(const std::vector<int64_t>& ids) {
  if (ids.empty()) return;
  std::string text;
  for (int64_t id : ids) {
    if (!text.empty()) text += ',';
    text += std::to_string(id);
  }
  sendAckRequest(text);
}

namespace {

bool contains(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void addOnce(std::vector<std::string>& ids, std::string_view id) {
  if (!contains(ids, id)) ids.emplace_back(id);
}

}  // namespace

void PXMessageHandler::sendAckRequest(const std::string& ids) {
  std::string_view rest = ids;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    std::string_view id = rest.substr(0, comma);
    while (!id.empty() && id.front() == ' ') id.remove_prefix(1);
    while (!id.empty() && id.back() == ' ') id.remove_suffix(1);
    if (!id.empty()) addOnce(contains(ackInFlight_, id) ? ackAskedAgain_ : ackWaiting_, id);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // Cancelling the acknowledgement in flight could tell the server twice or
  // lose its ids: it finishes first, and what was asked meanwhile follows.
  if (!ackRequest_) sendWaitingAcks();
}

void PXMessageHandler::sendWaitingAcks() {
  if (ackWaiting_.empty()) return;
  ackInFlight_ = std::move(ackWaiting_);
  ackWaiting_.clear();
  std::string ids;
  for (const std::string& id : ackInFlight_) {
    if (!ids.empty()) ids += ',';
    ids += id;
  }
  ackRequest_ = PXGenericRequest::create("common/ack", PXParams{{"msg_ids", ids}});
  ackRequest_->captureIdentity();
  // Safe: ackRequest_ is a member; destroying it cancels the request.
  ackRequest_->onSuccess = [this, ids, person = ackRequest_->identity()->uid.value_or("")](const PXResult&) {
    batchUpdateAck(ids, person);
    didFinishAck(/*succeeded=*/true);
  };
  // The rows stay unacknowledged and go with a later acknowledgement of all.
  ackRequest_->onError = [this](int, const std::string&) { didFinishAck(/*succeeded=*/false); };
  ackRequest_->doPost();
}

void PXMessageHandler::didFinishAck(bool succeeded) {
  kit::MainQueue::deleteSoon(std::move(ackRequest_));
  ackInFlight_.clear();
  if (!succeeded) {
    for (const std::string& id : ackAskedAgain_) addOnce(ackWaiting_, id);
  }
  ackAskedAgain_.clear();
  sendWaitingAcks();
}

void PXMessageHandler::makeAllDBMessageAck() { sendAckRequest(queryUnacknowledgedMessageIds()); }

void PXMessageHandler::newMessage(const kit::Notification& notification) {
  const kit::Value* count = notification.userInfo.find("message_count");
  if (count && count->intValue() > 0 && !latestMessage_) pullMessageRequest();
}

void PXMessageHandler::pullMessageRequest() {
  pullRequest_ = PXGenericRequest::create("messages", PXRecordClass::of<PXPushMessage>("PXPushMessage"));
  // Safe: pullRequest_ is a member; destroying it cancels the request.
  pullRequest_->onSuccess = [this](const PXResult& result) {
    // The records take the signed-in person as theirs when they name nobody.
    if (pullRequest_->isForSignedInPerson()) {
      didPullMessages(result);
    } else {
      kit::MainQueue::deleteSoon(std::move(pullRequest_));
    }
  };
  pullRequest_->doGet();
}

void PXMessageHandler::didPullMessages(const PXResult& result) {
  std::optional<PXPushMessage> chosen;
  bool signedOut = false;
  bool seen101 = false;
  bool seen901 = false;
  bool seenInvitation = false;
  for (const PXPushMessage* message : result.recordsAs<PXPushMessage>()) {
    // A list element that is no message record has no id: nothing to store or present.
    if (!message || message->msg_id <= 0) continue;
    const int32_t type = message->msg_type;
    if (type == -10 && !signedOut && tokenMatches(*message)) {
      chosen = *message;
      signedOut = true;
    }
    if (type == 101 && !signedOut && !seen101) {
      chosen = *message;
      seen101 = true;
    } else if (!chosen && (type == 2015 || type == 2016 || type == 2018 || type == 2019)) {
      chosen = *message;
    } else if (!signedOut && !seen101 && !seen901 && type == 901) {
      chosen = *message;
      seen901 = true;
    } else if (!signedOut && !seen101 && !seen901 && !seenInvitation && (type == 300 || type == 301 || type == 306)) {
      chosen = *message;
      seenInvitation = true;
    } else if (!chosen && (type <= 200 || type == 1003)) {
      chosen = *message;
    }
    if (type != -10) saveMessage(*message);
  }
  makeAllDBMessageAck();
  kit::MainQueue::deleteSoon(std::move(pullRequest_));
  if (!chosen || latestMessage_) return;
  kit::MainQueue::post([weak = weakFactory_.weakPtr(), message = *chosen] {
    PXMessageHandler* self = weak.get();
    if (!self) return;
    self->_dispatchMessage(message, false);
    kit::NotificationCenter::defaultCenter().post(PXNotification::kNewMessage);
  });
}
