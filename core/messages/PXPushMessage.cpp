#include "core/messages/PXPushMessage.h"

#include <cstdint>

#include "core/kit/KFExtension.h"
#include "core/location/PXRecordFields.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/Time.h"

PXPushMessage::PXPushMessage()
    : time(kit::Time::now().wholeSecondsSince1970()),
      message_user_id(PXLiteStorage::sharedInstance().user_id().value_or("")) {}

const PXFieldTable& PXPushMessage::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXPushMessage>({
      {"msg_id", &PXPushMessage::msg_id},
      {"msg_type", &PXPushMessage::msg_type},
      {"move_id", &PXPushMessage::move_id},
      {"event_id", &PXPushMessage::event_id},
      {"lat", &PXPushMessage::lat},
      {"lng", &PXPushMessage::lng},
      {"time", &PXPushMessage::time},
      {"is_read", &PXPushMessage::is_read},
      {"is_feedback", &PXPushMessage::is_feedback},
      {"observer_user_id", &PXPushMessage::observer_user_id},
      {"target_user_id", &PXPushMessage::target_user_id},
      {"content", &PXPushMessage::content},
      {"category", &PXPushMessage::category},
      {"sid", &PXPushMessage::sid},
      {"status", &PXPushMessage::status},
      {"message_user_id", &PXPushMessage::message_user_id},
      {"token", &PXPushMessage::token},
  });
  return table;
}

void PXPushMessage::didReadDictionary(const kit::Value& dictionary) {
  // The server names some fields differently in the list of missed messages.
  if (target_user_id == 0) target_user_id = PXJSONReadInteger(dictionary["target_id"]).value_or(0);
  if (observer_user_id == 0) observer_user_id = PXJSONReadInteger(dictionary["observer_id"]).value_or(0);
  if (const kit::Value* user = dictionary.find("user_id"); user && !user->isNull()) {
    PXJSONType<std::string>::read(*user, message_user_id);
  }
  // A row's own id; local reminders have no msg_id to tell them apart.
  local_id = PXJSONReadInteger(dictionary["id"]).value_or(0);
}

PXPushMessage PXPushMessage::initWithAPN(const kit::Value& payload) {
  PXPushMessage message;
  // Numbers and numeric texts ("12" and "12abc" are 12); 0 for anything else or when absent.
  message.msg_id = longLongValueForKey(payload, "id", 0);
  message.msg_type = static_cast<int32_t>(longLongValueForKey(payload, "type", 0));
  message.move_id = longLongValueForKey(payload, "mid", 0);
  message.event_id = longLongValueForKey(payload, "eid", 0);
  message.observer_user_id = longLongValueForKey(payload, "oid", 0);
  message.target_user_id = longLongValueForKey(payload, "tid", 0);
  // Absent: 0 in memory; the row form stores 2.
  message.category = static_cast<uint32_t>(longLongValueForKey(payload, "cate", 0));
  message.status = static_cast<int32_t>(longLongValueForKey(payload, "status", 0));
  // Texts as they are, numbers as their description.
  constexpr int kUntrimmed = 2;
  message.token = stringValueForKey(payload, "token", "", kUntrimmed);
  message.sid = stringValueForKey(payload, "sid", "", kUntrimmed);
  message.message_user_id = stringValueForKey(payload, "uid", message.message_user_id, kUntrimmed);
  if (const int64_t time = longLongValueForKey(payload, "time", 0); time > 0) message.time = time;
  message.content = stringValueForKey(payload["aps"], "alert", "", kUntrimmed);
  return message;
}

kit::Value PXPushMessage::claimedOnArrival(kit::Value payload) {
  if (!payload.isDictionary()) return payload;
  const kit::Value& uid = payload["uid"];
  if (uid.isNumber() || (uid.isString() && !PXLiteStorage::isEmptyText(uid.asString()))) return payload;
  payload.set("uid", kit::Value(PXLiteStorage::sharedInstance().user_id().value_or("")));
  return payload;
}

kit::Value PXPushMessage::toDictionary() const {
  // The row form: every field in table order but the token, which is not stored.
  kit::Dictionary row;
  for (const PXFieldTable::Field& field : fieldTable().fields()) {
    if (field.jsonName == "token") continue;
    kit::Value value = field.write(*this);
    if (!value.isNull()) row.set(field.jsonName, std::move(value));
  }
  if (category == 0) row.set("category", 2);
  return kit::Value(std::move(row));
}

std::string PXPushMessage::time_hr() const {
  // Whole seconds in 64 bits: exact at every threshold, whatever the date.
  int64_t age = 0;
  // A stored or pulled time can be any number: the difference saturates.
  if (__builtin_sub_overflow(kit::Time::now().wholeSecondsSince1970(), time, &age)) {
    age = time < 0 ? INT64_MAX : INT64_MIN;
  }
  if (age > 604800) return std::to_string(age / 86400) + "天前";
  if (age > 86400) return PXRecordFields::localTimeText(time, "%m/%d %H:%M");
  if (age > 3600) return PXRecordFields::localTimeText(time, "%H:%M");
  return PXRecordFields::localTimeText(time, "%H:%M:%S");
}
