#pragma once

#include <string>
#include <string_view>

namespace kit {

// The text as one component of a URL (a query value, a path segment): every
// byte that is not an ASCII letter, digit, "-", "_", "." or "~" becomes "%XX"
// with upper-case hex, reserved characters too; a blank is "%20", never "+".
// Bytes are taken as they are, whatever the locale, so UTF-8 is escaped byte by byte.
std::string percentEncoded(std::string_view text);

}  // namespace kit
