#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/messages/PXPushMessage.h"
#include "core/model/PXCityListItem.h"
#include "core/model/PXIdentityVerifyItem.h"

class PXDBManager;

// The single receiver of every incoming message, and the owner of every
// statement on the stored messages (table app_messages of "tollan.db") and of
// a few lookups in the reference database "config.db".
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

  // Message store. Values are always bound, never pasted into the SQL.
  // A message already stored under its msg_id is not stored again.
  void saveMessage(const PXPushMessage& message);
  void updateMessageRead(const PXPushMessage& message);
  void deleteMessage(const PXPushMessage* message);
  // Marks acknowledged the messages of a comma-separated id list ("12,13");
  // parts that are not whole numbers are left out.
  void batchUpdateAck(const std::string& ids);
  void updateAck(int64_t msgId);
  int64_t queryUnreadMessageCount();
  int64_t queryUnreadCategoryMessageCount(int category);
  // The ids of every message not yet acknowledged, of all users.
  std::vector<int64_t> queryUnacknowledgedMessageIds();
  // The 20 messages of a category below `msgId`, highest first.
  std::optional<std::vector<PXPushMessage>> queryOlderMessagesFromDB(int64_t msgId, int category);
  // The newest message of each category, newest first.
  std::optional<std::vector<PXPushMessage>> queryMessageCategoryFromDB();
  void updateMessageCategoryReaded(int category);
  void clearMessageCategory(int category);
  // Whether a trip started within the last 12 hours has no end message yet.
  bool hasUnfinishedMove();

  // Reference data.
  std::optional<std::vector<PXCityListItem>> queryCityList();
  // The area of the first six digits of an identity number.
  std::optional<std::string> queryAearCodeNameWithCodeID(const std::optional<std::string>& code);
  // The plate prefix of the city the text begins with ("南京市玄武区" gives "苏A").
  std::optional<std::string> queryCarNumberWithCityName(const std::optional<std::string>& cityName);

  // Identity-check records.
  void saveIdentityVerifyRecord(const PXIdentityVerifyItem& item);
  std::optional<PXIdentityVerifyItem> queryVerifyRecordWithSid(const std::optional<std::string>& sid);

 private:
  PXDBManager& database_;
};
