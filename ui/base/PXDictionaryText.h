#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Value.h"

// The typed getters of server dictionaries. A text is trimmed of white space
// and line ends, a number turns into its text; anything else, a missing key
// or a value that is not a dictionary gives no value.
std::optional<std::string> PXDictionaryText(const kit::Value& dictionary, std::string_view key);
// The text, or "" when there is none.
std::string PXDictionaryTextOrEmpty(const kit::Value& dictionary, std::string_view key);
// The whole-number value of a number or of a text that holds only an integer;
// no value otherwise.
std::optional<int64_t> PXIntegerValue(const kit::Value& value);
