// Records made from server replies: any text either makes no record or makes
// one whose JSON text reads back into the same record.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/model/PXCluesItemList.h"
#include "core/model/PXCriminalItemList.h"
#include "core/model/PXJSONModel.h"
#include "core/model/PXUser.h"
#include "fuzz/PXJSONRoundTrip.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  PXJSONRoundTrip<PXUser>(text);
  PXJSONRoundTrip<Reply>(text);
  PXJSONRoundTrip<PXCriminalItemList>(text);
  PXJSONRoundTrip<PXCluesItemList>(text);
  return 0;
}
