#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/base/Value.h"
#include "kit/gui/Font.h"
#include "kit/gui/Text.h"

// The kit's text operations over UTF-8 texts: tests, substrings, transforms,
// trimming to a display width, HTML tag removal and links in attributed text.
// Lengths and positions count UTF-16 units where the platform's texts do.
// A missing text is passed as the empty text. Stateless; the measuring
// operations belong to the main thread, the rest to any thread.

// The JSON value of the text; nothing when it is not JSON.
std::optional<kit::Value> qk_JSONValue(std::string_view text);
// The text with every HTML tag removed (quoted attribute values may hold ">").
std::string qk_extractedHTMLContent(std::string_view text);

// Search options, as the platform's text search takes them.
enum QKSearchOptions : unsigned {
  kQKSearchNone = 0,
  kQKSearchCaseInsensitive = 1,
  kQKSearchBackwards = 4,
  kQKSearchAnchored = 8,
  kQKSearchDiacriticInsensitive = 128,
};

// An empty `other` is never contained.
bool qk_containsString(std::string_view text, std::string_view other, unsigned options = kQKSearchNone);
// True when no character lies outside the decimal digits (so "" is an integer).
bool qk_isInteger(std::string_view text);
// Blank: empty, or white space and line breaks only. Empty: no characters at all.
bool qk_isBlank(std::string_view text);
bool qk_isNotBlank(std::string_view text);
std::string qk_isBlankString(std::string_view text);  // "YES" or "NO"
std::string qk_isNotBlankString(std::string_view text);
bool qk_isEmpty(std::string_view text);
bool qk_isNotEmpty(std::string_view text);
std::string qk_isEmptyString(std::string_view text);
std::string qk_isNotEmptyString(std::string_view text);

// The text shortened until it fits `width` in `font` on one line, then
// followed by "..."; a text that fits comes back unchanged.
std::string qk_stringTrimToWidthLength(std::string_view text, double width, const kit::Font& font);
// The user-perceived characters of the text, in order.
std::vector<std::string> qk_componentsSeparatedAtEachCharacter(std::string_view text);
// Non-overlapping occurrences; 0 for an empty `search`.
size_t qk_numberOfOccurrencesOfString(std::string_view text, std::string_view search);
// The text without the characters of `characters`.
std::string qk_stringByRemovingCharactersInSet(std::string_view text, std::string_view characters);
// Shorter than two units: all in upper case; else the first character in upper case.
std::string qk_firstLetterCapitalizedString(std::string_view text);
// Nothing for 0, the text itself for 1, else `times` copies.
std::optional<std::string> qk_stringRepeated(std::string_view text, size_t times);
// Canonical decomposition, then lower case.
std::string qk_normalizedString(std::string_view text);
// The characters in reverse order.
std::string qk_reverseString(std::string_view text);

// The part after `start`, before `end`, or between them; a text that is not
// found leaves that side open. `searchFromEnd` searches backwards.
std::string qk_substringFromString(std::string_view text, std::string_view start, bool searchFromEnd = false);
std::string qk_substringToString(std::string_view text, std::string_view end, bool searchFromEnd = false);
std::string qk_substringBetweenString(std::string_view text, std::string_view start, std::string_view end,
                                      bool searchFromEnd = false);

// `text` as a link to `url` over its whole length.
kit::AttributedString qk_hyperlinkFromString(std::string_view text, std::string_view url);
// `text` with every web address in it made a link ("www." addresses link to "http://www.").
kit::AttributedString qk_linkifiedAttributedStringFromString(std::string_view text);
