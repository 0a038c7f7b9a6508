// Reply bodies from the application server: any text either is refused as
// unreadable or gives an envelope whose data writes out as JSON that reads
// back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "core/net/PXReplyEnvelope.h"
#include "kit/base/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  std::optional<PXReplyEnvelope> envelope = PXReplyEnvelope::read(body);
  if (!envelope) return 0;
  const std::string written = kit::Json::write(envelope->data);
  std::optional<kit::Value> again = kit::Json::parse(written);
  if (!again || kit::Json::write(*again) != written) std::abort();
  return 0;
}
