#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Value.h"

// Percent-encoding and query texts of URLs. Texts are UTF-8.

// Every byte that is not an ASCII letter, digit, "-", "_", "." or "~" becomes
// "%XX" (upper-case hex): reserved characters too, and a blank is "%20", never "+".
std::string qk_URLEncodedString(std::string_view text);

// Replaces every percent escape with its byte. Nothing when an escape is not
// "%" and two hexadecimal digits or the bytes are not UTF-8. "+" stays "+".
std::optional<std::string> qk_percentDecodedString(std::string_view text);

// The text with its escapes decoded, or unchanged when it cannot be decoded.
std::string qk_URLDecodedString(std::string_view text);

// The pairs of a query text "a=1&b=2" as a dictionary of texts. A piece counts
// when its key and value are both non-empty; parts after a second "=" are
// ignored; the value is percent-decoded (a pair whose value cannot be decoded
// is left out), the key is taken as it is; a later key overwrites an earlier one.
kit::Value qk_parametersFromURLString(std::string_view query);

// The query of a URL text as a dictionary, or null when the URL has no query.
// Unlike qk_parametersFromURLString, a piece counts only when it has exactly
// one "=" (an empty key or value is kept).
kit::Value qk_queryDictionary(std::string_view url);
