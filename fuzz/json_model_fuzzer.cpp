// Records made from server replies: any text either makes no record or makes
// one whose JSON text reads back into the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "core/model/PXJSONModel.h"
#include "core/model/PXUser.h"
#include "core/model/PXViolationListItem.h"
#include "core/model/PXViolationQueryReault.h"
#include "core/model/PXViolationStatusList.h"

namespace {

struct Reply : PXJSONModel {
  int error = 0;
  std::optional<std::string> message;
  double time = 0;
  bool force = false;
  PXUser user;
  std::vector<PXUser> friends;
  std::vector<int64_t> ids;
  kit::Value data;

 protected:
  const PXFieldTable& fieldTable() const override {
    static const PXFieldTable table = PXFieldTable::of<Reply>({
        {"error", &Reply::error},
        {"message", &Reply::message},
        {"time", &Reply::time},
        {"force", &Reply::force},
        {"user", &Reply::user},
        {"friends", &Reply::friends},
        {"ids", &Reply::ids},
        {"data", &Reply::data},
    });
    return table;
  }
};

template <typename R>
void roundTrip(std::string_view text) {
  std::optional<R> record = PXJSONModel::fromJSONString<R>(text);
  if (!record) return;
  const std::string written = record->toJSONString();
  std::optional<R> again = PXJSONModel::fromJSONString<R>(written);
  if (!again || again->toJSONString() != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  roundTrip<PXUser>(text);
  roundTrip<Reply>(text);
  // The violations screen caches a summary as its dictionary and reads it back.
  roundTrip<PXViolationListItem>(text);
  roundTrip<PXViolationStatusList>(text);
  roundTrip<PXViolationQueryReault>(text);
  return 0;
}
