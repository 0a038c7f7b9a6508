#include "movecar/PXMoveCarCommentItem.h"

namespace {

constexpr char kTimeHrKey[] = "time_hr";
constexpr char kContentKey[] = "content";
constexpr char kTimeKey[] = "time";
constexpr char kMeKey[] = "me";
constexpr char kSendStatusKey[] = "send_status";
constexpr char kWriterKey[] = "writer";

std::optional<std::string> decodeText(const kit::Value& archived, const char* key) {
  const kit::Value* value = archived.find(key);
  if (!value || !value->isString()) return std::nullopt;
  return value->asString();
}

int32_t decodeInt32(const kit::Value& archived, const char* key) {
  const kit::Value* value = archived.find(key);
  if (!value || !value->isNumber()) return 0;
  return static_cast<int32_t>(PXJSONReadInteger(*value).value_or(0));
}

}  // namespace

const PXFieldTable& PXMoveCarCommentItem::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXMoveCarCommentItem>({
      {"time", &PXMoveCarCommentItem::time},
      {"time_hr", &PXMoveCarCommentItem::time_hr},
      {"content", &PXMoveCarCommentItem::content},
      {"me", &PXMoveCarCommentItem::me},
  });
  return table;
}

void PXMoveCarCommentItem::didReadDictionary(const kit::Value& /*dictionary*/) {
  // Whatever the reply says, what the server holds has been sent.
  send_status = kSent;
}

kit::Value PXMoveCarCommentItem::encodeWithCoder() const {
  kit::Dictionary archived;
  if (time_hr) archived.set(kTimeHrKey, kit::Value(*time_hr));
  if (content) archived.set(kContentKey, kit::Value(*content));
  archived.set(kTimeKey, kit::Value(static_cast<int64_t>(time)));
  archived.set(kMeKey, kit::Value(static_cast<int64_t>(me)));
  archived.set(kSendStatusKey, kit::Value(static_cast<int64_t>(static_cast<int32_t>(send_status))));
  if (writer) archived.set(kWriterKey, kit::Value(*writer));
  return kit::Value(std::move(archived));
}

PXMoveCarCommentItem PXMoveCarCommentItem::initWithCoder(const kit::Value& archived) {
  PXMoveCarCommentItem item;
  if (!archived.isDictionary()) return item;
  item.time_hr = decodeText(archived, kTimeHrKey);
  item.content = decodeText(archived, kContentKey);
  item.time = decodeInt32(archived, kTimeKey);
  item.me = decodeInt32(archived, kMeKey);
  // Stored as a signed 32-bit number, read back the same way.
  item.send_status = static_cast<uint64_t>(static_cast<int64_t>(decodeInt32(archived, kSendStatusKey)));
  item.writer = decodeText(archived, kWriterKey);
  return item;
}

std::vector<PXMoveCarCommentItem> PXMoveCarCommentItem::itemsWithArchivedArray(const kit::Value& archived) {
  std::vector<PXMoveCarCommentItem> items;
  if (!archived.isArray()) return items;
  for (const kit::Value& element : archived.asArray()) {
    if (element.isDictionary()) items.push_back(initWithCoder(element));
  }
  return items;
}

bool PXMoveCarCommentItem::operator==(const PXMoveCarCommentItem& other) const {
  return time == other.time && time_hr == other.time_hr && content == other.content && me == other.me &&
         send_status == other.send_status && writer == other.writer;
}
