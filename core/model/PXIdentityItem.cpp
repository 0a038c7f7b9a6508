#include "core/model/PXIdentityItem.h"

const PXFieldTable& PXIdentityUserItem::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXIdentityUserItem>({
      {"idcard", &PXIdentityUserItem::idcard},
      {"name", &PXIdentityUserItem::name},
      {"phone_number", &PXIdentityUserItem::phone_number},
  });
  return table;
}

const PXFieldTable& PXIdentityItem::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXIdentityItem>({
      {"limit_tips", &PXIdentityItem::limit_tips},
      {"status", &PXIdentityItem::status},
      {"failure_desc", &PXIdentityItem::failure_desc},
      {"times", &PXIdentityItem::times},
      {"user_info", &PXIdentityItem::user_info},
      {"max_times", &PXIdentityItem::max_times},
      {"verified_max_times", &PXIdentityItem::verified_max_times},
  });
  return table;
}

int32_t PXIdentityItem::allowance(const std::optional<double>& value) {
  const auto n = value ? static_cast<int32_t>(*value) : 0;
  return n == 0 ? kDefaultAllowance : n;
}
