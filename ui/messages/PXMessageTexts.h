#pragma once

#include <cstdint>
#include <string>

// Texts of the message screens.
namespace PXMessageTexts {

// The icon of a category 1 to 6; "" for any other.
std::string categoryIcon(int64_t category);
// The message-box time text of a stored message time (Utility::dateStringWithString).
std::string dateString(int64_t secondsSince1970);
// The text shown for a message without content.
inline constexpr char kEmptyContent[] = "这是一条消息";

}  // namespace PXMessageTexts
