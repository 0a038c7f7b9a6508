#include "core/net/PXReplyEnvelope.h"

#include <limits>

#include "kit/base/Json.h"

std::optional<PXReplyEnvelope> PXReplyEnvelope::read(std::string_view body, std::string* reason) {
  std::optional<kit::Value> json = kit::Json::parse(body, reason);
  if (!json) return std::nullopt;
  if (!json->isDictionary()) {
    if (reason) *reason = "the top level is not an object";
    return std::nullopt;
  }
  PXReplyEnvelope envelope;
  // The integer value, as the platform reads it; codes are 32-bit.
  const int64_t code = (*json)["error"].intValue();
  if (code > std::numeric_limits<int>::max() || code < std::numeric_limits<int>::min()) {
    envelope.error = code > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
  } else {
    envelope.error = static_cast<int>(code);
  }
  envelope.message = (*json)["message"].stringValue();
  // Moved out, not copied: the data is most of the reply.
  if (kit::Value* data = json->mutableDictionary().find("data")) envelope.data = std::move(*data);
  return envelope;
}
