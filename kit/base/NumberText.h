#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace kit {

// Decimal numbers in text from outside (a server's answer, a stored file): a
// number read from there is finite, whatever the text says. Any thread.

// The length of the decimal number at the start of `text`: one optional sign,
// digits with an optional fraction (at least one digit in all), an optional
// exponent. 0 when there is none.
size_t decimalNumberLength(std::string_view text);
// The value of a text decimalNumberLength() takes whole: a number too small
// for a double is 0, one too large none.
std::optional<double> decimalNumberValue(std::string_view number);
// The number a whole text is, in decimal ("12", "-3.5", "+1e3"). None for
// anything else, e.g. blanks, a second sign ("+-3"), hex, "nan", "inf" or
// "Infinity", and a number too large for a double.
std::optional<double> finiteNumberOfText(std::string_view text);

}  // namespace kit
