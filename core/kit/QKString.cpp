#include "core/kit/QKString.h"

#include <glib.h>
#include <pango/pango.h>

#include <memory>

#include "core/kit/QKUTF8.h"
#include "kit/base/Json.h"
#include "kit/base/Log.h"

namespace {

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, GFreeDeleter>;

// Ill-formed bytes become U+FFFD, so the glib and pango text functions get UTF-8.
std::string wellFormed(std::string_view text) {
  return QKIsValidUTF8(text) ? std::string(text) : QKUTF8FromUTF16(QKUTF16FromUTF8(text));
}

std::string caseFolded(std::string_view text) {
  const std::string valid = wellFormed(text);
  GString_ folded(g_utf8_casefold(valid.data(), static_cast<gssize>(valid.size())));
  return folded ? std::string(folded.get()) : valid;
}

std::string withoutDiacritics(std::string_view text) {
  const std::string valid = wellFormed(text);
  GString_ decomposed(g_utf8_normalize(valid.data(), static_cast<gssize>(valid.size()), G_NORMALIZE_NFD));
  if (!decomposed) return valid;
  const std::string_view d(decomposed.get());
  std::string out;
  for (size_t i = 0; i < d.size();) {
    const char32_t c = QKNextCodePoint(d, i);
    if (!g_unichar_ismark(c)) QKAppendUTF8(out, c);
  }
  return out;
}

std::string yesNo(bool answer) { return answer ? "YES" : "NO"; }

// Where `needle` is in `text` (searching backwards when asked); npos for an empty needle.
size_t findIn(std::string_view text, std::string_view needle, bool backwards) {
  if (needle.empty()) return std::string_view::npos;
  return backwards ? text.rfind(needle) : text.find(needle);
}

bool isUrlCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7F && c != '<' && c != '>' && c != '"' && c != '\'';
}

bool startsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (size_t k = 0; k < prefix.size(); ++k) {
    if (g_ascii_tolower(text[at + k]) != prefix[k]) return false;
  }
  return true;
}

}  // namespace

std::optional<kit::Value> qk_JSONValue(std::string_view text) { return kit::Json::parse(text); }

std::string qk_extractedHTMLContent(std::string_view text) {
  static GRegex* const tag = [] {
    GError* error = nullptr;
    GRegex* regex = g_regex_new(R"(<(?:"[^"]*"['"]*|'[^']*'['"]*|[^'">])+>)", G_REGEX_DOTALL, GRegexMatchFlags{},
                                &error);
    if (!regex) {
      KIT_LOG(kError) << (error ? error->message : "");
      g_clear_error(&error);
    }
    return regex;
  }();
  const std::string valid = wellFormed(text);
  if (!tag) return valid;
  GError* error = nullptr;
  GString_ replaced(g_regex_replace_literal(tag, valid.data(), static_cast<gssize>(valid.size()), 0, "",
                                            GRegexMatchFlags{}, &error));
  if (!replaced) {
    // A text the matcher gives up on (its limits) comes back as it is.
    KIT_LOG(kError) << (error ? error->message : "");
    g_clear_error(&error);
    return valid;
  }
  return replaced.get();
}

bool qk_containsString(std::string_view text, std::string_view other, unsigned options) {
  if (other.empty()) return false;
  std::string haystack(text);
  std::string needle(other);
  if (options & kQKSearchDiacriticInsensitive) {
    haystack = withoutDiacritics(haystack);
    needle = withoutDiacritics(needle);
  }
  if (options & kQKSearchCaseInsensitive) {
    haystack = caseFolded(haystack);
    needle = caseFolded(needle);
  }
  if (options & kQKSearchAnchored) {
    if (needle.size() > haystack.size()) return false;
    const size_t at = (options & kQKSearchBackwards) ? haystack.size() - needle.size() : 0;
    return haystack.compare(at, needle.size(), needle) == 0;
  }
  return haystack.find(needle) != std::string::npos;
}

bool qk_isInteger(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (!g_unichar_isdigit(QKNextCodePoint(text, i))) return false;
  }
  return true;
}

bool qk_isBlank(std::string_view text) { return QKTrimmed(text).empty(); }
bool qk_isNotBlank(std::string_view text) { return !qk_isBlank(text); }
std::string qk_isBlankString(std::string_view text) { return yesNo(qk_isBlank(text)); }
std::string qk_isNotBlankString(std::string_view text) { return yesNo(qk_isNotBlank(text)); }
bool qk_isEmpty(std::string_view text) { return text.empty(); }
bool qk_isNotEmpty(std::string_view text) { return !text.empty(); }
std::string qk_isEmptyString(std::string_view text) { return yesNo(qk_isEmpty(text)); }
std::string qk_isNotEmptyString(std::string_view text) { return yesNo(qk_isNotEmpty(text)); }

std::string qk_stringTrimToWidthLength(std::string_view text, double width, const kit::Font& font) {
  double textWidth = kit::TextMeasure::singleLineWidth(text, font);
  if (textWidth <= width) return std::string(text);
  const double hanWidth = kit::TextMeasure::singleLineWidth("汉", font);
  std::u16string units = QKUTF16FromUTF8(text);
  while (textWidth > width && !units.empty()) {
    // Drop about as many units as the excess is wide, at least one.
    const double excess = (textWidth - width) / (hanWidth * 1.5);
    size_t drop = excess >= 1 && excess < 1e9 ? static_cast<size_t>(excess) : 1;
    drop = std::min(drop, units.size());
    units.resize(units.size() - drop);
    // Never leave half of a surrogate pair at the end.
    if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) units.pop_back();
    textWidth = kit::TextMeasure::singleLineWidth(QKUTF8FromUTF16(units), font);
  }
  return QKUTF8FromUTF16(units) + "...";
}

std::vector<std::string> qk_componentsSeparatedAtEachCharacter(std::string_view text) {
  const std::string valid = wellFormed(text);
  std::vector<std::string> parts;
  if (valid.empty()) return parts;
  const auto characters = static_cast<size_t>(g_utf8_strlen(valid.data(), static_cast<gssize>(valid.size())));
  std::vector<PangoLogAttr> attrs(characters + 1);
  pango_get_log_attrs(valid.data(), static_cast<int>(valid.size()), -1, pango_language_from_string("zh-cn"),
                      attrs.data(), static_cast<int>(attrs.size()));
  size_t start = 0;
  size_t offset = 0;
  for (size_t k = 1; k <= characters; ++k) {
    QKNextCodePoint(valid, offset);
    if (attrs[k].is_cursor_position || k == characters) {
      parts.push_back(valid.substr(start, offset - start));
      start = offset;
    }
  }
  return parts;
}

size_t qk_numberOfOccurrencesOfString(std::string_view text, std::string_view search) {
  if (search.empty()) return 0;
  size_t count = 0;
  for (size_t pos = text.find(search); pos != std::string_view::npos; pos = text.find(search, pos + search.size())) {
    ++count;
  }
  return count;
}

std::string qk_stringByRemovingCharactersInSet(std::string_view text, std::string_view characters) {
  // By whole characters: two emoji share the first half of their UTF-16 pair,
  // so removing by units would break the ones left.
  std::u32string set;
  for (size_t i = 0; i < characters.size();) set.push_back(QKNextCodePoint(characters, i));
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char32_t c = QKNextCodePoint(text, i);
    if (set.find(c) == std::u32string::npos) QKAppendUTF8(out, c);
  }
  return out;
}

std::string qk_firstLetterCapitalizedString(std::string_view text) {
  const std::string valid = wellFormed(text);
  if (QKUTF16FromUTF8(valid).size() < 2) return kit::upperCased(valid);
  size_t first = 0;
  QKNextCodePoint(valid, first);
  return kit::upperCased(std::string_view(valid).substr(0, first)) + valid.substr(first);
}

std::optional<std::string> qk_stringRepeated(std::string_view text, size_t times) {
  if (times == 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() * times);
  for (size_t k = 0; k < times; ++k) out += text;
  return out;
}

std::string qk_normalizedString(std::string_view text) {
  const std::string valid = wellFormed(text);
  GString_ decomposed(g_utf8_normalize(valid.data(), static_cast<gssize>(valid.size()), G_NORMALIZE_NFD));
  if (!decomposed) return valid;
  GString_ lower(g_utf8_strdown(decomposed.get(), -1));
  return lower ? std::string(lower.get()) : std::string(decomposed.get());
}

std::string qk_reverseString(std::string_view text) {
  // By characters, so a character outside the basic plane stays whole.
  std::u32string points;
  for (size_t i = 0; i < text.size();) points.push_back(QKNextCodePoint(text, i));
  std::string out;
  out.reserve(text.size());
  for (auto it = points.rbegin(); it != points.rend(); ++it) QKAppendUTF8(out, *it);
  return out;
}

std::string qk_substringBetweenString(std::string_view text, std::string_view start, std::string_view end,
                                      bool searchFromEnd) {
  if (text.empty()) return std::string(text);
  const size_t found = findIn(text, start, searchFromEnd);
  const size_t begin = found == std::string_view::npos ? 0 : found + start.size();
  const std::string_view rest = text.substr(begin);
  const size_t stop = findIn(rest, end, searchFromEnd);
  return std::string(rest.substr(0, stop == std::string_view::npos ? rest.size() : stop));
}

std::string qk_substringFromString(std::string_view text, std::string_view start, bool searchFromEnd) {
  return qk_substringBetweenString(text, start, "", searchFromEnd);
}

std::string qk_substringToString(std::string_view text, std::string_view end, bool searchFromEnd) {
  return qk_substringBetweenString(text, "", end, searchFromEnd);
}

kit::AttributedString qk_hyperlinkFromString(std::string_view text, std::string_view url) {
  kit::AttributedString out;
  out.text = std::string(text);
  if (!text.empty()) out.addRun(kit::TextRun{0, text.size(), std::nullopt, std::nullopt, std::string(url)});
  return out;
}

kit::AttributedString qk_linkifiedAttributedStringFromString(std::string_view text) {
  kit::AttributedString out;
  out.text = std::string(text);
  for (size_t i = 0; i < text.size();) {
    const bool wordStart = i == 0 || !isUrlCharacter(text[i - 1]);
    const bool scheme = startsWithNoCase(text, i, "http://") || startsWithNoCase(text, i, "https://");
    const bool www = startsWithNoCase(text, i, "www.");
    if (!wordStart || (!scheme && !www)) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && isUrlCharacter(text[end])) ++end;
    // Punctuation that ends a sentence is not part of the address.
    while (end > i && std::string_view(".,;:!?)]}").find(text[end - 1]) != std::string_view::npos) --end;
    const std::string_view match = text.substr(i, end - i);
    const size_t prefixLength = scheme ? match.find("://") + 3 : 4;
    if (match.size() > prefixLength) {
      const std::string url = scheme ? std::string(match) : "http://" + std::string(match);
      out.addRun(kit::TextRun{i, match.size(), std::nullopt, std::nullopt, url});
    }
    i = std::max(end, i + 1);
  }
  return out;
}
