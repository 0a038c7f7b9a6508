#include "ui/messages/PXMessageTexts.h"

#include <array>
#include <ctime>

#include "kit/base/Time.h"

namespace PXMessageTexts {

std::string categoryName(int64_t category) {
  static const std::array<const char*, 6> kNames = {"系统通知", "安全出行", "身份验证",
                                                    "便捷挪车", "警务处理", "驾照查分"};
  return category >= 1 && category <= 6 ? kNames[category - 1] : kNames[0];
}

std::string categoryIcon(int64_t category) {
  static const std::array<const char*, 6> kIcons = {
      "message_category_system", "message_category_safe_travel", "message_category_identity",
      "message_category_move_car", "message_category_police", "message_category_driver_license"};
  return category >= 1 && category <= 6 ? kIcons[category - 1] : "";
}

std::string dateString(int64_t secondsSince1970) {
  const std::time_t then = static_cast<std::time_t>(secondsSince1970);
  const std::time_t now = static_cast<std::time_t>(kit::Time::now().wholeSecondsSince1970());
  std::tm date{};
  std::tm today{};
  localtime_r(&then, &date);
  localtime_r(&now, &today);
  const bool sameMonth = date.tm_year == today.tm_year && date.tm_mon == today.tm_mon;
  const char* format = "%m/%d %H:%M";
  if (sameMonth && date.tm_mday == today.tm_mday) {
    format = "%H:%M";
  } else if (sameMonth && today.tm_mday == date.tm_mday + 1) {
    format = "昨天 %H:%M";
  }
  char text[64] = {};
  std::strftime(text, sizeof text, format, &date);
  std::string result = text;
  // "M/dd": the month without a leading zero.
  if (format[0] == '%' && format[1] == 'm' && result.size() > 1 && result[0] == '0') result.erase(0, 1);
  return result;
}

}  // namespace PXMessageTexts
