#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/messages/PXPushMessage.h"
#include "core/model/PXCityListItem.h"
#include "core/model/PXIdentityVerifyItem.h"
#include "core/net/PXGenericRequest.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/WeakPtr.h"

class PXDBManager;
class PXNavigationStack;
class PXScreen;

// The single receiver of every incoming message, and the owner of every
// statement on the stored messages (table app_messages of "tollan.db") and of
// a few lookups in the reference database "config.db".
//
// For each message (a push payload, a local reminder, or one pulled from the
// server with "messages") it decides by type whether to store it, whether it
// is read at once, which notifications to post and whether to acknowledge it
// ("common/ack"); then it opens the type's feature screen on the home stack,
// or, in the foreground, vibrates and prompts or only announces it. While the
// alarm screen or its sheet is open, a message that would prompt or open a
// screen is kept (table app_alarm_held_messages) and comes once the alarm has
// closed, or, after an app end, at the next activation's answer; only to its
// own person, one at a time in the order they came, each kept until its
// person has answered it (a button of its prompt, or its screen opened).
// Dispatch runs on the main thread.
//
// The store operations may run on any thread (the home screen reads the
// unread count on the worker queue); each database runs one statement at a
// time. Lists and counts are limited to the signed-in user; with no user
// signed in they are empty.
class PXMessageHandler {
 public:
  static PXMessageHandler& sharedInstance();

  PXMessageHandler();
  ~PXMessageHandler();
  PXMessageHandler(const PXMessageHandler&) = delete;
  PXMessageHandler& operator=(const PXMessageHandler&) = delete;

  static constexpr char kOpenQuestion[] = "\n\n是否现在前往查看？";
  static constexpr char kRecordQuestion[] = "\n\n是否允许录音？";
  static constexpr char kTripUpdatedToast[] = "轨迹已更新，无法查看。";

  // Dispatch. `fromClick`: the user opened the notification.
  void dispatchMessage(const kit::Value& payload, bool fromClick);
  void _dispatchMessage(PXPushMessage message, bool fromClick);
  void preDispatchMessage(const PXPushMessage& message);
  void realDispatchMessage(const PXPushMessage& message);
  bool shouldSilence(const PXPushMessage& message);
  static bool messageCanRead(const PXPushMessage& message);
  static bool messageShouldSave(const PXPushMessage& message);
  static bool shouldUpdateReadStatusImmediately(const PXPushMessage& message);
  // Tells the server of a comma-separated id text, or of ids joined with ","
  // (none: nothing sent). One acknowledgement is in flight at a time: ids
  // asked for meanwhile wait and go together in the next one, and an id
  // already in flight or waiting is not sent again. A row is marked
  // acknowledged only when an acknowledgement carrying its id succeeded.
  void sendAckRequest(const std::string& ids);
  bool isAcknowledgingForTesting() const { return ackRequest_ != nullptr; }
  void sendAckRequest(const std::vector<int64_t>& ids);
  // Acknowledges every stored message of the signed-in person the server has not been told of.
  void makeAllDBMessageAck();
  void pullMessageRequest();
  const std::optional<PXPushMessage>& latestMessage() const { return latestMessage_; }
  void didBecomeActive() { latestMessage_.reset(); }

  // The phone's vibration; unset, the audio service's vibration.
  std::function<void()> playVibration;
  // The will-arrive dialog of the trip subsystem; logged until wired.
  std::function<void(const PXPushMessage&)> notifyWillArrive;

  // Message store. Values are always bound, never pasted into the SQL.
  // A message is one person's: a message already stored for its person under
  // its msg_id is not stored again, and the same msg_id may be another
  // person's row. The new row's own id; 0 when nothing was stored.
  int64_t saveMessage(const PXPushMessage& message);
  // By its person and msg_id; a message without one by its row's own id (none known: nothing).
  void updateMessageRead(const PXPushMessage& message);
  void deleteMessage(const PXPushMessage* message);
  // Marks acknowledged the messages of `person` in a comma-separated id list
  // ("12,13"); parts that are not whole numbers are left out.
  void batchUpdateAck(const std::string& ids, const std::string& person);
  void updateAck(int64_t msgId, const std::string& person);
  int64_t queryUnreadMessageCount();
  int64_t queryUnreadCategoryMessageCount(int category);
  // The ids of the signed-in person's messages not yet acknowledged; none
  // when nobody is signed in. Another person's wait for their own sign-in.
  std::vector<int64_t> queryUnacknowledgedMessageIds();
  // The 20 messages of a category below `msgId`, highest first.
  std::optional<std::vector<PXPushMessage>> queryOlderMessagesFromDB(int64_t msgId, int category);
  // The newest message of each category, newest first.
  std::optional<std::vector<PXPushMessage>> queryMessageCategoryFromDB();
  void updateMessageCategoryReaded(int category);
  void clearMessageCategory(int category);
  // Whether a trip started within the last 12 hours has no end message yet.
  bool hasUnfinishedMove();
  // Messages kept for the alarm (table app_alarm_held_messages), each with
  // whether it opens at once, its person's for them alone and kept across an
  // app end until its person has answered it. Keeping answers false when the
  // store could not.
  bool holdMessageForAlarm(const PXPushMessage& message, bool opens);
  // One message kept for the alarm: its row (0: one the store could not
  // keep, known in memory by `unstored`), and whether it opens at once.
  struct HeldMessage {
    int64_t row = 0;
    uint64_t unstored = 0;
    PXPushMessage message;
    bool opens = false;
  };
  // The signed-in person's, oldest first, left in the store; none when
  // nobody is signed in. A row that does not read as a message is dropped.
  std::vector<HeldMessage> messagesHeldForAlarm();
  // Takes a kept message out of the store once its person has answered it;
  // false when the store could not.
  bool releaseMessageHeldForAlarm(int64_t row);

  // Reference data.
  std::optional<std::vector<PXCityListItem>> queryCityList();
  // The area of the first six digits of an identity number.
  std::optional<std::string> queryAearCodeNameWithCodeID(const std::optional<std::string>& code);
  // The plate prefix of the city the text begins with ("南京市玄武区" gives "苏A").
  std::optional<std::string> queryCarNumberWithCityName(const std::optional<std::string>& cityName);

  // Identity-check records (table app_identity_result), each kept with the
  // person who applied for the check (`applicant`, their user id; none: not
  // kept) and read back only for them: a result that reaches anyone else is
  // the server's to give. Records that name nobody, kept by a version that
  // did not record the applicant, are dropped at the next sign-in.
  void saveIdentityVerifyRecord(const PXIdentityVerifyItem& item, const std::string& applicant);
  // The signed-in person's record of the check `sid`; nothing when nobody is
  // signed in or the check was another person's.
  std::optional<PXIdentityVerifyItem> queryVerifyRecordWithSid(const std::optional<std::string>& sid);

 private:
  struct TypeRule;
  static const TypeRule& ruleFor(int32_t type);
  static PXNavigationStack* homeStack();
  PXScreen* topScreen() const;
  void pushScreen(const std::string& name, const kit::Value& options, int64_t startRecordMsgId = 0);
  struct HeldTurn;
  struct HeldPromptWatch;
  // A held message's prompt answers its turn; one overtaken by its trip's end
  // only tells what it says.
  void showPrompt(const PXPushMessage& message, const std::shared_ptr<HeldTurn>& turn = nullptr);
  // Opens, prompts or only announces a message that was stored and told of,
  // or, with `turn`, one kept for the alarm.
  void presentMessage(const PXPushMessage& message, bool fromClick, const std::shared_ptr<HeldTurn>& turn = nullptr);
  // Opens the message's screen; a held message's turn ends as answered once
  // it has opened, and stays unanswered when there is no home stack yet.
  void realDispatchMessage(const PXPushMessage& message, const std::shared_ptr<HeldTurn>& turn);
  // Whether the message's screen may open now: not while the alarm is open
  // (it is kept again, as one to open), nor, for a held one, before there is
  // a home stack to open it on.
  bool opensNow(const PXPushMessage& message, const std::shared_ptr<HeldTurn>& turn);
  // A trip message's track: refreshed when on top, else pushed on the next turn.
  void openTrack(const PXPushMessage& message, const std::shared_ptr<HeldTurn>& turn);
  // The screen of every other type that has one.
  void openScreenOf(const PXPushMessage& message);
  // While the alarm screen or its sheet is open, keeps a message whose
  // prompt or screen would come over it (and how it is to be opened) until
  // the alarm has closed; false when the alarm is not open, or for the
  // signed-in-elsewhere message, whose sign-in ends at once and whose prompt
  // waits on the alert stack.
  bool waitsForAlarm(const PXPushMessage& message, bool fromClick);
  // Puts to the signed-in person the oldest of their messages kept for the
  // alarm, in this run or an earlier one, unless the alarm is open or one is
  // already put to them; the next comes once it has been answered. A
  // guardian's request or a reminder of a trip that no longer runs is dropped.
  void presentMessagesHeldForAlarm();
  // The held message of `turn` has been answered (it leaves the store and
  // the next comes), or has gone unanswered (it stays for a later turn).
  void endHeldTurn(const std::shared_ptr<HeldTurn>& turn, bool answered);
  void forgetHeldMessage(const HeldMessage& held);
  void alarmGateChanged(const kit::Notification& notification);
  void messageAlertButtonPressed(int index, const PXPushMessage& context, const std::shared_ptr<HeldTurn>& turn);
  void kickedAlertButtonPressed(uint64_t alert, const PXPushMessage& context);
  void openRunningTrip(const PXPushMessage& message);
  void didPullMessages(const PXResult& result);
  void sendWaitingAcks();
  void didFinishAck(bool succeeded);
  void vibrate();
  void newMessage(const kit::Notification& notification);
  void dropUnownedIdentityVerifyRecords();

  PXDBManager& database_;
  std::optional<PXPushMessage> latestMessage_;
  std::unique_ptr<PXGenericRequest> ackRequest_;
  std::vector<std::string> ackInFlight_;  // the ids of ackRequest_
  std::vector<std::string> ackWaiting_;   // ids for the next acknowledgement, in the order asked
  std::vector<std::string> ackAskedAgain_;  // ids of ackRequest_ asked for again: sent again if it fails
  std::unique_ptr<PXGenericRequest> pullRequest_;
  // Messages to show once the alarm has closed that the store could not
  // keep (it keeps the others), until their person has answered them; one of
  // a person not signed in waits for their next activation.
  std::vector<HeldMessage> unstoredForAlarm_;
  uint64_t lastUnstored_ = 0;
  // Rows answered in this run that the store could not take out: never put again in it.
  std::set<int64_t> answeredRows_;
  // The held message put to its person now; null when none is.
  std::shared_ptr<HeldTurn> heldTurn_;
  // The newest signed-in-elsewhere prompt; 0 when none is waiting for its button.
  uint64_t kickedAlert_ = 0;
  uint64_t nextAlert_ = 0;
  std::vector<kit::ObserverToken> observers_;
  kit::WeakPtrFactory<PXMessageHandler> weakFactory_{this};  // Last member.
};
