#pragma once

#include <cstdint>
#include <string>

#include "core/model/PXJSONModel.h"

// One message of the application: a push payload, a local reminder that
// imitates one, a message pulled from the server ("messages") or a row of
// table app_messages. Its row form (toDictionary) holds every field but
// `token`, which is never stored.
//
//   PXPushMessage message = PXPushMessage::initWithAPN(payload);
//   kit::Value row = message.toDictionary();
struct PXPushMessage : PXJSONModel {
  // The current time and the stored user id; everything else empty.
  PXPushMessage();

  int64_t msg_id = 0;  // the server's id; 0 for local reminders
  int32_t msg_type = 0;
  int64_t move_id = 0;
  int64_t event_id = 0;
  int32_t lat = 0;  // as the server sends it; stored, not interpreted
  int32_t lng = 0;
  int64_t time = 0;  // whole seconds since 1970
  int32_t is_read = 0;
  int32_t is_feedback = 0;  // 1 once the server has been told ("common/ack")
  std::string content;
  std::string token;  // the sign-in the message is addressed to
  int64_t observer_user_id = 0;
  int64_t target_user_id = 0;
  uint32_t category = 2;  // message-box category 1 to 6
  std::string sid;
  int32_t status = 0;
  std::string message_user_id;
  // The row's own id in app_messages ("id"), which tells apart messages
  // without a msg_id; 0 when the record was not stored or not read from
  // the table. Not a column of the row form: the table gives it.
  int64_t local_id = 0;

  // A record from a push or local-notification payload. Never fails: missing
  // keys and values of the wrong kind read as 0 or the empty text.
  static PXPushMessage initWithAPN(const kit::Value& payload);

  // A payload that names no person ("uid" absent, blank or neither a text nor
  // a number) belongs to the person signed in when it arrived: their id goes
  // into its "uid", the empty text when nobody was, so that opening it later,
  // perhaps with somebody else signed in, still finds its person. A payload
  // that names one, or is no dictionary, comes back as it is.
  static kit::Value claimedOnArrival(kit::Value payload);

  // The row of app_messages, sixteen columns in their order; category 0 is stored as 2.
  kit::Value toDictionary() const override;

  // The age shown in the message lists: "<n>天前" beyond a week, else the
  // time as "MM/dd HH:mm" beyond a day, "HH:mm" beyond an hour, "HH:mm:ss".
  std::string time_hr() const;

 protected:
  const PXFieldTable& fieldTable() const override;
  void didReadDictionary(const kit::Value& dictionary) override;
};
