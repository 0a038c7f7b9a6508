#pragma once

#include <cstdint>
#include <string>

// Texts of the message screens.
// FIXME: the shared date and category texts of core/kit replace these once they exist.
namespace PXMessageTexts {

// The category's title: 1 "系统通知" ... 6 "驾照查分", any other "系统通知".
std::string categoryName(int64_t category);
// The icon of a category 1 to 6; "" for any other.
std::string categoryIcon(int64_t category);
// The message-box time: "HH:mm" today, "昨天 HH:mm" yesterday within the
// month, else "M/dd HH:mm", in local time.
std::string dateString(int64_t secondsSince1970);
// The text shown for a message without content.
inline constexpr char kEmptyContent[] = "这是一条消息";

}  // namespace PXMessageTexts
