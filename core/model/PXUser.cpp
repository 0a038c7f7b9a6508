#include "core/model/PXUser.h"

#include "core/kit/QKUTF8.h"
#include "core/storage/PXLiteStorage.h"

namespace {

// Upper-cases the text (letters of the Latin alphabet; others have no case
// here) and keeps its first 3 characters.
std::string shortName(const std::string& name) {
  std::u16string units = QKUTF16FromUTF8(name);
  if (units.size() > 3) {
    // Never cut a surrogate pair in half.
    size_t keep = 3;
    if (units[keep - 1] >= 0xD800 && units[keep - 1] <= 0xDBFF) --keep;
    units.resize(keep);
  }
  for (char16_t& unit : units) {
    if (unit >= u'a' && unit <= u'z') unit = unit - u'a' + u'A';
  }
  return QKUTF8FromUTF16(units);
}

}  // namespace

const PXFieldTable& PXUser::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXUser>({
      {"uid", &PXUser::user_id},
      {"user_name", &PXUser::user_name},
      {"user_phone", &PXUser::user_phone},
      {"avatar", &PXUser::avatar},
      {"gender", &PXUser::gender},
  });
  return table;
}

std::string PXUser::short_user_name() const { return shortName(user_name); }

int PXUser::getLoginStatus() {
  const PXLiteStorage& store = PXLiteStorage::sharedInstance();
  const PXLiteStorage::Text userId = store.user_id();
  if (PXLiteStorage::isEmptyText(store.token()) || PXLiteStorage::isEmptyText(userId)) return 3;
  return userId->starts_with("L") ? 1 : 2;
}

std::string PXUser::shortUserName() { return shortName(PXLiteStorage::sharedInstance().user_name().value_or("")); }

bool PXUser::isMan() { return PXLiteStorage::sharedInstance().gender() == 1; }
