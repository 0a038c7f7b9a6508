// The message store and reference queries of PXMessageHandler.
#include <algorithm>
#include <set>

#include "core/db/PXDBManager.h"
#include "core/messages/PXMessageHandler.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/Json.h"
#include "kit/base/Log.h"
#include "kit/base/Time.h"

namespace {

constexpr int kPageSize = 20;
constexpr int64_t kTripWindowSeconds = 43200;
// Ids of one acknowledgement go into statements of at most this many values.
constexpr size_t kIdsPerStatement = 500;

// The signed-in user for the user filter: NULL when none is stored, so the
// filter matches no row.
kit::Value currentUser() {
  std::optional<std::string> user = PXLiteStorage::sharedInstance().user_id();
  return user ? kit::Value(*user) : kit::Value();
}

// A message's row is known by its person and msg_id: the server may give two
// people the same id.
const std::string& ownerOf(const PXPushMessage& message) { return message.message_user_id; }

std::optional<int64_t> wholeNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty() || text.size() > 18) return std::nullopt;
  size_t start = text.front() == '-' ? 1 : 0;
  if (start == text.size()) return std::nullopt;
  int64_t value = 0;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return start ? -value : value;
}

}  // namespace

int64_t PXMessageHandler::saveMessage(const PXPushMessage& message) {
  const int64_t row = database_.executeInsert(message.toDictionary().asDictionary(), "app_messages",
                                              PXDBManager::OnConflict::kIgnore);
  return std::max<int64_t>(row, 0);
}

void PXMessageHandler::updateMessageRead(const PXPushMessage& message) {
  if (message.msg_id > 0) {
    database_.executeUpdate("update app_messages set is_read=1 where msg_id=? and message_user_id=?",
                            {message.msg_id, ownerOf(message)});
  } else if (message.local_id > 0) {
    // Messages without a msg_id all share 0: only the row itself is meant.
    database_.executeUpdate("update app_messages set is_read=1 where id=? and msg_id=0", {message.local_id});
  }
}

void PXMessageHandler::deleteMessage(const PXPushMessage* message) {
  if (!message) return;
  if (message->msg_id > 0) {
    database_.executeUpdate("delete from app_messages where msg_id=? and message_user_id=?",
                            {message->msg_id, ownerOf(*message)});
  } else if (message->local_id > 0) {
    database_.executeUpdate("delete from app_messages where id=? and msg_id=0", {message->local_id});
  }
}

void PXMessageHandler::batchUpdateAck(const std::string& ids, const std::string& person) {
  std::vector<kit::Value> values{kit::Value(person)};
  std::string_view rest = ids;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    if (std::optional<int64_t> id = wholeNumber(rest.substr(0, comma))) values.emplace_back(*id);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  for (size_t start = 1; start < values.size(); start += kIdsPerStatement) {
    const size_t end = std::min(values.size(), start + kIdsPerStatement);
    std::string sql = "update app_messages set is_feedback=1 where message_user_id=? and msg_id in (";
    for (size_t i = start; i < end; ++i) sql += i == start ? "?" : ",?";
    sql += ')';
    std::vector<kit::Value> bound{values.front()};
    bound.insert(bound.end(), values.begin() + static_cast<std::ptrdiff_t>(start),
                 values.begin() + static_cast<std::ptrdiff_t>(end));
    database_.executeUpdate(sql, bound);
  }
}

void PXMessageHandler::updateAck(int64_t msgId, const std::string& person) {
  database_.executeUpdate("update app_messages set is_feedback=1 where msg_id=? and message_user_id=?",
                          {msgId, person});
}

int64_t PXMessageHandler::queryUnreadMessageCount() {
  return database_.count("select count(1) from app_messages where is_read=0 and message_user_id = ?",
                         {currentUser()});
}

int64_t PXMessageHandler::queryUnreadCategoryMessageCount(int category) {
  return database_.count(
      "select count(1) from app_messages where is_read=0 and message_user_id = ? and category = ?",
      {currentUser(), category});
}

std::vector<int64_t> PXMessageHandler::queryUnacknowledgedMessageIds() {
  std::vector<int64_t> ids;
  if (std::optional<std::vector<double>> numbers =
          database_.queryNumbers("select msg_id from app_messages where is_feedback=0 and message_user_id = ?",
                                 {currentUser()})) {
    for (double number : *numbers) ids.push_back(static_cast<int64_t>(number));
  }
  return ids;
}

std::optional<std::vector<PXPushMessage>> PXMessageHandler::queryOlderMessagesFromDB(int64_t msgId, int category) {
  return database_.queryObjects<PXPushMessage>(
      "select * from app_messages where msg_id < ? and category = ? and message_user_id = ? "
      "order by msg_id desc limit ?",
      {msgId, category, currentUser(), kPageSize});
}

std::optional<std::vector<PXPushMessage>> PXMessageHandler::queryMessageCategoryFromDB() {
  // One row per category: the highest msg_id, and among messages without one
  // (local reminders, all 0) the last stored. Rows are chosen by their own id
  // and only among the person's, so id-less rows of other people never show.
  const kit::Value user = currentUser();
  return database_.queryObjects<PXPushMessage>(
      "select * from app_messages where message_user_id = ? and id in ("
      "select (select m.id from app_messages m where m.message_user_id = ? and m.category = c.category "
      "order by m.msg_id desc, m.id desc limit 1) "
      "from app_messages c where c.message_user_id = ? group by c.category) order by time desc",
      {user, user, user});
}

void PXMessageHandler::updateMessageCategoryReaded(int category) {
  database_.executeUpdate("update app_messages set is_read=1 where category = ? and message_user_id = ?",
                          {category, currentUser()});
}

void PXMessageHandler::clearMessageCategory(int category) {
  database_.executeUpdate("delete from app_messages where category=? and message_user_id = ?",
                          {category, currentUser()});
}

bool PXMessageHandler::hasUnfinishedMove() {
  const int64_t since = kit::Time::now().wholeSecondsSince1970() - kTripWindowSeconds;
  std::optional<std::vector<PXPushMessage>> messages = database_.queryObjects<PXPushMessage>(
      "select * from app_messages where time > ? and move_id > ? and message_user_id = ? order by time desc",
      {since, PXLiteStorage::sharedInstance().min_finish_move_id(), currentUser()});
  if (!messages) return false;
  std::set<int64_t> started;
  std::set<int64_t> ended;
  std::set<int64_t> targets;
  for (const PXPushMessage& message : *messages) {
    switch (message.msg_type) {
      case 1:
      case 2:
      case 3:
        // Only the newest start of each guarded user counts.
        if (targets.insert(message.target_user_id).second) started.insert(message.move_id);
        break;
      case 100:
      case 110:
      case -1:
        ended.insert(message.move_id);
        break;
      default:
        break;
    }
  }
  for (int64_t moveId : started) {
    if (!ended.count(moveId)) return true;
  }
  return false;
}

bool PXMessageHandler::holdMessageForAlarm(const PXPushMessage& message, bool opens) {
  const kit::Dictionary row{{"message_user_id", kit::Value(ownerOf(message))},
                            {"message", kit::Value(kit::Json::write(message.toDictionary()))},
                            {"opens", kit::Value(opens ? 1 : 0)}};
  return database_.executeInsert(row, "app_alarm_held_messages") > 0;
}

std::vector<PXMessageHandler::HeldMessage> PXMessageHandler::messagesHeldForAlarm() {
  std::vector<HeldMessage> held;
  std::optional<std::vector<kit::Dictionary>> rows = database_.queryDictObjects(
      "select id, message, opens from app_alarm_held_messages where message_user_id = ? order by id",
      {currentUser()});
  if (!rows) return held;
  for (const kit::Dictionary& row : *rows) {
    const kit::Value* id = row.find("id");
    const kit::Value* text = row.find("message");
    const std::optional<kit::Value> form = text && text->isString() ? kit::Json::parse(text->asString()) : std::nullopt;
    HeldMessage message;
    message.row = id ? id->intValue() : 0;
    if (!form || !form->isDictionary() || !message.message.initWithDictionary(*form)) {
      // It could never be shown: keeping it would only stop the ones after it.
      KIT_LOG(kWarning) << "message: a row kept for the alarm does not read as a message; dropped";
      releaseMessageHeldForAlarm(message.row);
      continue;
    }
    const kit::Value* opens = row.find("opens");
    message.opens = opens && opens->intValue() != 0;
    held.push_back(std::move(message));
  }
  return held;
}

bool PXMessageHandler::releaseMessageHeldForAlarm(int64_t row) {
  return database_.executeUpdate("delete from app_alarm_held_messages where id = ?", {row});
}

std::optional<std::vector<PXCityListItem>> PXMessageHandler::queryCityList() {
  return PXDBManager::configInstance().queryObjects<PXCityListItem>("select * from app_citys order by pinyin asc");
}

std::optional<std::string> PXMessageHandler::queryAearCodeNameWithCodeID(const std::optional<std::string>& code) {
  if (PXLiteStorage::isEmptyText(code)) return std::nullopt;
  return PXDBManager::configInstance().queryText("select areaname from app_sfz_areacodes where sfz_pre6 = ?",
                                                 {*code});
}

std::optional<std::string> PXMessageHandler::queryCarNumberWithCityName(const std::optional<std::string>& cityName) {
  if (PXLiteStorage::isEmptyText(cityName)) return std::nullopt;
  // The given text begins with the city's name. City names hold no LIKE wildcards.
  return PXDBManager::configInstance().queryText("select chepai from app_citys where ? like name || '%'",
                                                 {*cityName});
}

void PXMessageHandler::saveIdentityVerifyRecord(const PXIdentityVerifyItem& item, const std::string& applicant) {
  // A record that names nobody could never be read back.
  if (PXLiteStorage::isEmptyText(applicant)) return;
  kit::Value row = item.toDictionary();
  row.set("user_id", kit::Value(applicant));
  database_.executeInsert(row.asDictionary(), "app_identity_result");
}

std::optional<PXIdentityVerifyItem> PXMessageHandler::queryVerifyRecordWithSid(const std::optional<std::string>& sid) {
  if (PXLiteStorage::isEmptyText(sid)) return std::nullopt;
  return database_.queryObject<PXIdentityVerifyItem>(
      "select * from app_identity_result where sid = ? and user_id = ?", {*sid, currentUser()});
}

void PXMessageHandler::dropUnownedIdentityVerifyRecords() {
  database_.executeUpdate("delete from app_identity_result where user_id is null or user_id = ''");
}
