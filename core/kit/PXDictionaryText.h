#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Value.h"

// The text of a server dictionary's value, read as stringValueForKey does
// (trimmed text, a number's description), or no value when the key is
// missing or holds neither a text nor a number. For callers that must tell
// an absent text from an empty one; the others call stringValueForKey.
std::optional<std::string> PXDictionaryText(const kit::Value& dictionary, std::string_view key);
// The whole-number value under the key: a number or a text that holds only an
// integer; no value otherwise (a missing key, a receiver that is not a
// dictionary). Stricter than the leading-number reads of intValueForKey:
// "12abc" and 1.5 are no integers here.
std::optional<int64_t> PXDictionaryInteger(const kit::Value& dictionary, std::string_view key);
