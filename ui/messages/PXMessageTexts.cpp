#include "ui/messages/PXMessageTexts.h"

#include <array>

#include "core/kit/Utility.h"
#include "kit/base/Time.h"

namespace PXMessageTexts {

std::string categoryIcon(int64_t category) {
  static const std::array<const char*, 6> kIcons = {
      "message_category_system", "message_category_safe_travel", "message_category_identity",
      "message_category_move_car", "message_category_police", "message_category_driver_license"};
  return category >= 1 && category <= 6 ? kIcons[category - 1] : "";
}

std::string dateString(int64_t secondsSince1970) {
  return Utility::dateStringWithString(kit::Time::fromSecondsSince1970(static_cast<double>(secondsSince1970)))
      .value_or("");
}

}  // namespace PXMessageTexts
