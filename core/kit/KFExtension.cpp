#include "core/kit/KFExtension.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "core/kit/QKDate.h"
#include "core/kit/QKUTF8.h"

namespace {

// The value that counts for a getter: nothing for a non-dictionary, an empty
// key, a missing value or null.
const kit::Value* present(const kit::Value& dictionary, std::string_view key) {
  if (key.empty() || !dictionary.isDictionary()) return nullptr;
  const kit::Value* value = dictionary.find(key);
  return value && !value->isNull() ? value : nullptr;
}

const kit::Value* numeric(const kit::Value& dictionary, std::string_view key) {
  const kit::Value* value = present(dictionary, key);
  return value && (value->isNumber() || value->isString()) ? value : nullptr;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text of the old property-list form starting at `text[0]`
// (a double quote) and ending exactly at the end of `text`.
std::optional<std::u16string> readQuotedText(std::string_view text) {
  if (text.size() < 2 || text.front() != '"') return std::nullopt;
  std::u16string out;
  size_t i = 1;
  for (;;) {
    if (i >= text.size()) return std::nullopt;  // unterminated
    const char c = text[i];
    if (c == '"') {
      ++i;
      break;
    }
    if (c != '\\') {
      size_t next = i;
      QKNextCodePoint(text, next);
      out += QKUTF16FromUTF8(text.substr(i, next - i));
      i = next;
      continue;
    }
    if (++i >= text.size()) return std::nullopt;
    const char e = text[i++];
    switch (e) {
      case 'a': out.push_back(7); break;
      case 'b': out.push_back(8); break;
      case 'f': out.push_back(12); break;
      case 'n': out.push_back(10); break;
      case 'r': out.push_back(13); break;
      case 't': out.push_back(9); break;
      case 'v': out.push_back(11); break;
      case 'U': {
        char16_t unit = 0;
        for (int k = 0; k < 4 && i < text.size() && hexDigit(text[i]) >= 0; ++k) {
          unit = static_cast<char16_t>(unit * 16 + hexDigit(text[i++]));
        }
        out.push_back(unit);
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          // Up to three octal digits.
          unsigned value = static_cast<unsigned>(e - '0');
          for (int k = 0; k < 2 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++k) {
            value = value * 8 + static_cast<unsigned>(text[i++] - '0');
          }
          out.push_back(static_cast<char16_t>(value & 0xFF));
        } else {
          // Any other escaped character stands for itself.
          size_t next = i - 1;
          QKNextCodePoint(text, next);
          out += QKUTF16FromUTF8(text.substr(i - 1, next - (i - 1)));
          i = next;
        }
    }
  }
  if (i != text.size()) return std::nullopt;  // text after the closing quote
  return out;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  // Built anew rather than replaced in place: a replacement is never searched
  // again, and GCC's overlap warnings about an in-place replace stay quiet.
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, start)) {
    out.append(text, start, pos - start);
    out.append(to);
    start = pos + from.size();
  }
  out.append(text, start, std::string::npos);
  text = std::move(out);
}

}  // namespace

const kit::Value& dictionaryValueForKey(const kit::Value& dictionary, std::string_view key,
                                        const kit::Value& defaultValue) {
  const kit::Value* value = present(dictionary, key);
  return value && value->isDictionary() ? *value : defaultValue;
}

const kit::Value& arrayValueForKey(const kit::Value& dictionary, std::string_view key, const kit::Value& defaultValue) {
  const kit::Value* value = present(dictionary, key);
  return value && value->isArray() ? *value : defaultValue;
}

std::string stringValueForKey(const kit::Value& dictionary, std::string_view key, std::string_view defaultValue,
                              int operation) {
  const kit::Value* value = present(dictionary, key);
  if (!value) return std::string(defaultValue);
  if (value->isNumber()) return value->stringValue();
  if (!value->isString()) return std::string(defaultValue);
  if (operation == 2) return value->asString();
  std::string trimmed = QKTrimmed(value->asString());
  if (operation == 1) {
    if (std::optional<std::string> decoded = decodeUnicode(trimmed)) return std::move(*decoded);
  }
  return trimmed;
}

int intValueForKey(const kit::Value& dictionary, std::string_view key, int defaultValue) {
  const kit::Value* value = numeric(dictionary, key);
  if (!value) return defaultValue;
  // Out-of-range values stop at the limits instead of wrapping.
  return static_cast<int>(std::clamp<int64_t>(value->intValue(), std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max()));
}

int64_t longLongValueForKey(const kit::Value& dictionary, std::string_view key, int64_t defaultValue) {
  const kit::Value* value = numeric(dictionary, key);
  return value ? value->intValue() : defaultValue;
}

double doubleValueForKey(const kit::Value& dictionary, std::string_view key, double defaultValue) {
  const kit::Value* value = numeric(dictionary, key);
  return value ? value->doubleValue() : defaultValue;
}

float floatValueForKey(const kit::Value& dictionary, std::string_view key, float defaultValue) {
  const kit::Value* value = numeric(dictionary, key);
  return value ? static_cast<float>(value->doubleValue()) : defaultValue;
}

bool boolValueForKey(const kit::Value& dictionary, std::string_view key, bool defaultValue) {
  const kit::Value* value = numeric(dictionary, key);
  return value ? value->boolValue() : defaultValue;
}

int intValueForKey(const kit::Value& dictionary, std::string_view key, int defaultValue, int minValue) {
  return std::max(intValueForKey(dictionary, key, defaultValue), minValue);
}

int64_t longLongValueForKey(const kit::Value& dictionary, std::string_view key, int64_t defaultValue,
                            int64_t minValue) {
  return std::max(longLongValueForKey(dictionary, key, defaultValue), minValue);
}

double doubleValueForKey(const kit::Value& dictionary, std::string_view key, double defaultValue, double minValue) {
  return std::max(doubleValueForKey(dictionary, key, defaultValue), minValue);
}

float floatValueForKey(const kit::Value& dictionary, std::string_view key, float defaultValue, float minValue) {
  return std::max(floatValueForKey(dictionary, key, defaultValue), minValue);
}

kit::Time dateValueForKey(const kit::Value& dictionary, std::string_view key, std::optional<kit::Time> defaultValue) {
  const double fallback = defaultValue ? defaultValue->secondsSince1970() : 0;
  return kit::Time::fromSecondsSince1970(doubleValueForKey(dictionary, key, fallback));
}

std::string dateStringForKey(const kit::Value& dictionary, std::string_view key, std::string_view defaultValue,
                             std::optional<std::string_view> format) {
  const double seconds = doubleValueForKey(dictionary, key, 0, 0);
  if (seconds == 0) return std::string(defaultValue);
  const bool blank = !format || QKTrimmed(*format).empty();
  return qk_stringWithFormat(kit::Time::fromSecondsSince1970(seconds), blank ? "yyyy.MM.dd" : *format);
}

bool stringIsNullOrEmpty(const kit::Value& value) {
  return !value.isString() || QKTrimmed(value.asString()).empty();
}

std::string trim(std::string_view text) { return QKTrimmed(text); }

std::string unformattedPhoneNumber(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (std::string_view("/.()- ").find(c) == std::string_view::npos) out.push_back(c);
  }
  return out;
}

std::optional<std::string> decodeUnicode(std::string_view text) {
  // The text is read as a quoted property-list text: "\u" becomes the
  // property list's "\U" escape and every quote is escaped.
  std::string quoted = "\"";
  quoted.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'u') {
      quoted += "\\U";
      ++i;
    } else if (text[i] == '"') {
      quoted += "\\\"";
    } else {
      quoted.push_back(text[i]);
    }
  }
  quoted.push_back('"');
  std::optional<std::u16string> units = readQuotedText(quoted);
  if (!units) return std::nullopt;
  std::string decoded = QKUTF8FromUTF16(*units);
  replaceAll(decoded, "\\r\\n", "\n");
  return decoded;
}

std::optional<std::string> compressGZip(std::string_view text) {
  if (text.empty() || text.size() > 4294967295u) return std::nullopt;
  z_stream stream{};
  // Window bits 15 + 16: the gzip wrapper.
  if (deflateInit2(&stream, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  std::string out;
  out.reserve(text.size() / 4);
  unsigned char buffer[1024];
  int status = Z_OK;
  do {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    status = deflate(&stream, Z_FINISH);
    if (status != Z_OK && status != Z_STREAM_END) {
      deflateEnd(&stream);
      return std::nullopt;
    }
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - stream.avail_out);
  } while (status != Z_STREAM_END);
  deflateEnd(&stream);
  return out;
}

std::optional<std::string> decompressGZip(std::string_view data) {
  if (data.empty() || data.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
  z_stream stream{};
  // Window bits 15 + 32: zlib or gzip, told apart by the header.
  if (inflateInit2(&stream, 47) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  const size_t step = std::max<size_t>(data.size() / 2, 1);
  std::string out(data.size() + step, '\0');
  size_t produced = 0;
  bool ended = false;
  for (;;) {
    if (produced == out.size()) out.resize(out.size() + step);
    const size_t room = std::min<size_t>(out.size() - produced, std::numeric_limits<uInt>::max());
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    stream.avail_out = static_cast<uInt>(room);
    const int status = inflate(&stream, Z_SYNC_FLUSH);
    produced += room - stream.avail_out;
    if (status == Z_STREAM_END) {
      ended = true;
      break;
    }
    // Z_BUF_ERROR with input left to read only means the output was full.
    if (status == Z_BUF_ERROR && stream.avail_out == 0) continue;
    // Anything else, including input that runs out before the stream's end,
    // is a failure: no partial text.
    if (status != Z_OK) break;
    if (stream.avail_in == 0 && stream.avail_out != 0) break;
  }
  if (inflateEnd(&stream) != Z_OK || !ended) return std::nullopt;
  out.resize(produced);
  if (!QKIsValidUTF8(out)) return std::nullopt;
  return out;
}
