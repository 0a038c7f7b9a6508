#include "core/model/PXIdentityItem.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
  // Converted only within 32 bits: a larger count stands at the largest one.
  int32_t n = 0;
  if (value && !std::isnan(*value)) {
    constexpr double kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    n = static_cast<int32_t>(std::clamp(*value, kMin, kMax));
  }
  return n == 0 ? kDefaultAllowance : n;
}
