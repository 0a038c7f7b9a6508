#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Time.h"
#include "kit/base/Value.h"

// Typed getters on dictionaries of server replies, and the text and data
// operations that go with them. A receiver that is not a dictionary, an empty
// key, a missing value and the null value all give the default; so does a
// value of a type the getter does not read. Stateless; safe on any thread.

const kit::Value& dictionaryValueForKey(const kit::Value& dictionary, std::string_view key,
                                        const kit::Value& defaultValue);
const kit::Value& arrayValueForKey(const kit::Value& dictionary, std::string_view key, const kit::Value& defaultValue);

// A text (trimmed of white space and line breaks) or a number's description.
// `operation` 2 keeps the text as it is; 1 trims it and then decodes its
// unicode escapes (keeping the trimmed text when they cannot be decoded).
std::string stringValueForKey(const kit::Value& dictionary, std::string_view key, std::string_view defaultValue,
                              int operation = 0);

// Numbers, and texts read from their leading number ("42abc" is 42).
int intValueForKey(const kit::Value& dictionary, std::string_view key, int defaultValue);
int64_t longLongValueForKey(const kit::Value& dictionary, std::string_view key, int64_t defaultValue);
double doubleValueForKey(const kit::Value& dictionary, std::string_view key, double defaultValue);
float floatValueForKey(const kit::Value& dictionary, std::string_view key, float defaultValue);
bool boolValueForKey(const kit::Value& dictionary, std::string_view key, bool defaultValue);
// The same, raised to `minValue` when below it.
int intValueForKey(const kit::Value& dictionary, std::string_view key, int defaultValue, int minValue);
int64_t longLongValueForKey(const kit::Value& dictionary, std::string_view key, int64_t defaultValue,
                            int64_t minValue);
double doubleValueForKey(const kit::Value& dictionary, std::string_view key, double defaultValue, double minValue);
float floatValueForKey(const kit::Value& dictionary, std::string_view key, float defaultValue, float minValue);

// The value read as seconds since 1970 (the default date's seconds, 0 without one).
kit::Time dateValueForKey(const kit::Value& dictionary, std::string_view key, std::optional<kit::Time> defaultValue);
// `defaultValue` when the seconds (at least 0) are 0; else that time formatted
// with `format`, "yyyy.MM.dd" when it is missing or blank.
std::string dateStringForKey(const kit::Value& dictionary, std::string_view key, std::string_view defaultValue,
                             std::optional<std::string_view> format = std::nullopt);

// True for a value that is not a text, and for a text that is blank after trimming.
bool stringIsNullOrEmpty(const kit::Value& value);
// The text without leading and trailing white space and line breaks.
std::string trim(std::string_view text);
// The text without any of "/", ".", "(", ")", "-" and blank.
std::string unformattedPhoneNumber(std::string_view text);

// Turns escapes like "\u6c49" (and "\n", "\t", "\\", "\"") into their
// characters, then each literal "\r\n" pair of escapes into a line feed.
// Nothing when the text cannot be read (a lone backslash at its end, an
// escaped quote that ends it early). Four hexadecimal digits at most are read;
// fewer are read as far as they go.
std::optional<std::string> decodeUnicode(std::string_view text);

// The text's bytes in gzip form (deflate level 9). Nothing for an empty text.
std::optional<std::string> compressGZip(std::string_view text);
// The text in zlib or gzip form, decompressed. Nothing for empty, cut or
// corrupt data, and for a result that is not UTF-8: never a partial text.
std::optional<std::string> decompressGZip(std::string_view data);
