// Push payloads and pulled message records: any text decodes into a message
// (or into none) without failing, and the message's row, age text and type
// answers can be made from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "core/messages/PXMessageHandler.h"
#include "core/messages/PXPushMessage.h"
#include "kit/base/Json.h"
#include "kit/testing/TestEnvironment.h"

namespace {

void exercise(const PXPushMessage& message) {
  const kit::Value row = message.toDictionary();
  if (!row.isDictionary() || row.size() != 16) std::abort();
  if (row["category"].intValue() == 0) std::abort();  // stored as 2 when absent
  (void)kit::Json::write(row);
  (void)message.time_hr();
  (void)PXMessageHandler::messageShouldSave(message);
  (void)PXMessageHandler::messageCanRead(message);
  (void)PXMessageHandler::shouldUpdateReadStatusImmediately(message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Messages read the clock and the signed-in user: a context for the whole run.
  static kit::testing::TestEnvironment* environment = new kit::testing::TestEnvironment();
  (void)environment;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (std::optional<kit::Value> payload = kit::Json::parse(text)) {
    exercise(PXPushMessage::initWithAPN(*payload));
  }
  if (std::optional<PXPushMessage> record = PXJSONModel::fromJSONString<PXPushMessage>(text)) exercise(*record);
  return 0;
}
