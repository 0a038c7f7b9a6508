// Records made from server replies: any text either makes no record or makes
// one whose JSON text reads back into the same record (for a user, and a reply
// holding users, into a record that writes the same text from then on). A user
// always writes its seven entries, never its token, and has an id.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "core/model/PXCluesItemList.h"
#include "core/model/PXCriminalItemList.h"
#include "core/model/PXDriveLicenseInfo.h"
#include "core/model/PXIdentityItem.h"
#include "core/model/PXJSONModel.h"
#include "core/model/PXUser.h"
#include "core/model/PXVehicleItem.h"
#include "core/model/PXViolationListItem.h"
#include "core/model/PXViolationQueryReault.h"
#include "core/model/PXViolationStatusList.h"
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

void checkUserShape(std::string_view text) {
  std::optional<PXUser> user = PXJSONModel::fromJSONString<PXUser>(text);
  if (!user) return;
  if (user->user_id.empty()) std::abort();
  const kit::Value dictionary = user->toDictionary();
  static const char* const kKeys[] = {"user_id", "user_name", "user_phone", "udid", "udid_id", "avatar", "gender"};
  const auto& entries = dictionary.asDictionary().entries();
  if (entries.size() != std::size(kKeys)) std::abort();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].first != kKeys[i]) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  PXJSONSettles<PXUser>(text);
  PXJSONSettles<Reply>(text);
  checkUserShape(text);
  PXJSONRoundTrip<PXCriminalItemList>(text);
  PXJSONRoundTrip<PXCluesItemList>(text);
  // The identity state with its nested verified identity.
  PXJSONRoundTrip<PXIdentityItem>(text);
  // The violations screen caches a summary as its dictionary and reads it back.
  PXJSONRoundTrip<PXViolationListItem>(text);
  PXJSONRoundTrip<PXViolationStatusList>(text);
  PXJSONRoundTrip<PXViolationQueryReault>(text);
  // The own licence is cached as its dictionary and read back.
  PXJSONRoundTrip<PXDriveLicenseInfo>(text);
  // The older car screens' cars and binding records (a record's "sid" is its id).
  PXJSONRoundTrip<PXVehicleItem>(text);
  return 0;
}
