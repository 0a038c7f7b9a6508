// Move-car records: any text read as a state, status or conversation answer
// makes records or nothing, and their JSON reads back the same; any bytes
// read as the stored archive of unsent replies (a damaged settings file) make
// entries or none, and those entries archive back to the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "fuzz/PXJSONRoundTrip.h"
#include "kit/base/Json.h"
#include "movecar/PXMoveCar.h"
#include "movecar/PXMoveCarComment.h"
#include "movecar/PXMoveCarCommentItem.h"
#include "movecar/PXMoveCarRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  PXJSONRoundTrip<PXMoveCar>(text);
  PXJSONRoundTrip<PXMoveCarRecord>(text);
  PXJSONRoundTrip<PXMoveCarComment>(text);

  std::optional<kit::Value> stored = kit::Archive::decode(text);
  if (!stored) return 0;
  const std::vector<PXMoveCarCommentItem> items = PXMoveCarCommentItem::itemsWithArchivedArray(*stored);
  kit::Value::Array archived;
  for (const PXMoveCarCommentItem& item : items) archived.push_back(item.encodeWithCoder());
  std::optional<kit::Value> again = kit::Archive::decode(kit::Archive::encode(kit::Value(archived)));
  if (!again || PXMoveCarCommentItem::itemsWithArchivedArray(*again) != items) std::abort();
  return 0;
}
