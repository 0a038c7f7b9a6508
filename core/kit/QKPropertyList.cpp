#include "core/kit/QKPropertyList.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "core/kit/QKUTF8.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"

namespace {

// Seconds between 1970 and 2001, the epoch of binary dates.
constexpr double kSecondsFrom1970To2001 = 978307200;

// The character of a named XML entity ("amp" is '&'), or 0.
char namedEntity(std::string_view name) {
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& [entity, c] : kNamed) {
    if (name == entity) return c;
  }
  return 0;
}

class XmlReader {
 public:
  explicit XmlReader(std::string_view text) : s_(text) {}

  std::optional<kit::Value> read(std::string* error) {
    skipMisc();
    if (!tag("plist")) return fail(error, "no <plist> element");
    if (selfClosed_) return fail(error, "empty <plist>");
    skipMisc();
    std::optional<kit::Value> value = readValue(0);
    if (!value) return fail(error, why_);
    skipMisc();
    if (!closing("plist")) return fail(error, "no </plist>");
    skipMisc();
    if (pos_ != s_.size()) return fail(error, "text after </plist>");
    return value;
  }

 private:
  static std::optional<kit::Value> fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return std::nullopt;
  }

  bool starts(std::string_view prefix) const { return s_.substr(pos_).starts_with(prefix); }

  void skipSpace() {
    while (pos_ < s_.size() && std::strchr(" \t\r\n", s_[pos_]) && s_[pos_] != '\0') ++pos_;
  }

  bool skipPast(std::string_view end) {
    const size_t found = s_.find(end, pos_);
    if (found == std::string_view::npos) return false;
    pos_ = found + end.size();
    return true;
  }

  // Blanks, comments, the XML declaration and the document type.
  void skipMisc() {
    for (;;) {
      skipSpace();
      if (starts("<!--")) {
        if (!skipPast("-->")) pos_ = s_.size();
      } else if (starts("<?")) {
        if (!skipPast("?>")) pos_ = s_.size();
      } else if (starts("<!DOCTYPE")) {
        if (!skipPast(">")) pos_ = s_.size();
      } else {
        return;
      }
    }
  }

  // An opening tag "<name ...>" or "<name/>"; sets selfClosed_. Leaves the
  // position alone when the next tag is not `name`.
  bool tag(std::string_view name) {
    const size_t start = pos_;
    if (!starts("<") || !s_.substr(pos_ + 1).starts_with(name)) return false;
    pos_ += 1 + name.size();
    if (pos_ >= s_.size() || !(s_[pos_] == '>' || s_[pos_] == '/' || s_[pos_] == ' ')) {
      pos_ = start;
      return false;
    }
    const size_t end = s_.find('>', pos_);
    if (end == std::string_view::npos) {
      pos_ = start;
      return false;
    }
    selfClosed_ = s_[end - 1] == '/';
    pos_ = end + 1;
    return true;
  }

  bool closing(std::string_view name) {
    if (!starts("</") || !s_.substr(pos_ + 2).starts_with(name)) return false;
    size_t p = pos_ + 2 + name.size();
    while (p < s_.size() && s_[p] == ' ') ++p;
    if (p >= s_.size() || s_[p] != '>') return false;
    pos_ = p + 1;
    return true;
  }

  // The character data up to "</name>", entities decoded.
  std::optional<std::string> text(std::string_view name) {
    if (selfClosed_) return std::string();
    std::string out;
    while (pos_ < s_.size() && s_[pos_] != '<') {
      if (s_[pos_] != '&') {
        out.push_back(s_[pos_++]);
        continue;
      }
      const size_t semicolon = s_.find(';', pos_);
      if (semicolon == std::string_view::npos || semicolon - pos_ > 10) return std::nullopt;
      const std::string_view entity = s_.substr(pos_ + 1, semicolon - pos_ - 1);
      pos_ = semicolon + 1;
      if (const char named = namedEntity(entity)) {
        out.push_back(named);
        continue;
      }
      if (entity.size() > 1 && entity[0] == '#') {
        const bool hex = entity[1] == 'x';
        const std::string digits(entity.substr(hex ? 2 : 1));
        const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
        if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos)
          return std::nullopt;
        const unsigned long code = std::stoul(digits, nullptr, hex ? 16 : 10);
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
        QKAppendUTF8(out, static_cast<char32_t>(code));
      } else {
        return std::nullopt;
      }
    }
    if (!closing(name)) return std::nullopt;
    return out;
  }

  std::optional<kit::Value> failValue(const char* why) {
    why_ = why;
    return std::nullopt;
  }

  std::optional<kit::Value> readValue(int depth) {
    if (depth > QKPropertyList::kMaxDepth) return failValue("nested too deeply");
    skipMisc();
    if (tag("dict")) return readDict(depth);
    if (tag("array")) return readArray(depth);
    for (const bool truth : {true, false}) {
      const char* name = truth ? "true" : "false";
      if (!tag(name)) continue;
      if (selfClosed_ || closing(name)) return kit::Value(truth);
      return failValue("bad <true> or <false>");
    }
    if (tag("string")) {
      std::optional<std::string> t = text("string");
      return t ? std::optional<kit::Value>(std::move(*t)) : failValue("bad <string>");
    }
    if (tag("integer")) return number(text("integer"), true);
    if (tag("real")) return number(text("real"), false);
    if (tag("data")) {
      std::optional<std::string> t = text("data");
      if (!t) return failValue("bad <data>");
      std::string compact;
      for (char c : *t) {
        if (!std::strchr(" \t\r\n", c)) compact.push_back(c);
      }
      std::optional<kit::Value::Data> data = kit::base64Decode(compact);
      return data ? std::optional<kit::Value>(std::move(*data)) : failValue("bad base64 in <data>");
    }
    if (tag("date")) return date(text("date"));
    return failValue("unknown element");
  }

  std::optional<kit::Value> number(const std::optional<std::string>& t, bool integer) {
    if (!t || t->empty()) return failValue("bad number");
    const char* begin = t->c_str();
    char* end = nullptr;
    errno = 0;
    if (integer) {
      const long long n = std::strtoll(begin, &end, 10);
      if (*end == '\0' && errno == 0) return kit::Value(n);
      errno = 0;
      // Up to 2^64 - 1, kept as its bits.
      const unsigned long long u = std::strtoull(begin, &end, 10);
      if (*end == '\0' && errno == 0 && begin[0] != '-') {
        return kit::Value(static_cast<long long>(u));
      }
      return failValue("bad <integer>");
    }
    const double d = std::strtod(begin, &end);
    if (*end != '\0') return failValue("bad <real>");
    return kit::Value(d);
  }

  std::optional<kit::Value> date(const std::optional<std::string>& t) {
    std::tm tm{};
    if (!t || !strptime(t->c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm)) return failValue("bad <date>");
    return kit::Value(static_cast<double>(timegm(&tm)));
  }

  std::optional<kit::Value> readDict(int depth) {
    kit::Value dict = kit::Value::dictionary();
    if (selfClosed_) return dict;
    for (;;) {
      skipMisc();
      if (closing("dict")) return dict;
      if (!tag("key")) return failValue("<dict> entry without <key>");
      std::optional<std::string> key = text("key");
      if (!key) return failValue("bad <key>");
      std::optional<kit::Value> value = readValue(depth + 1);
      if (!value) return std::nullopt;
      dict.set(std::move(*key), std::move(*value));
    }
  }

  std::optional<kit::Value> readArray(int depth) {
    kit::Value array = kit::Value::array();
    if (selfClosed_) return array;
    for (;;) {
      skipMisc();
      if (closing("array")) return array;
      if (pos_ >= s_.size()) return failValue("unterminated <array>");
      std::optional<kit::Value> value = readValue(depth + 1);
      if (!value) return std::nullopt;
      array.append(std::move(*value));
    }
  }

  std::string_view s_;
  size_t pos_ = 0;
  bool selfClosed_ = false;
  const char* why_ = "malformed";
};

class BinaryReader {
 public:
  explicit BinaryReader(std::string_view bytes) : b_(bytes) {}

  std::optional<kit::Value> read(std::string* error) {
    if (b_.size() < 8 + 32) return fail(error, "too short for a binary property list");
    const size_t trailer = b_.size() - 32;
    offsetSize_ = byte(trailer + 6);
    refSize_ = byte(trailer + 7);
    const uint64_t count = be(trailer + 8, 8);
    const uint64_t top = be(trailer + 16, 8);
    const uint64_t table = be(trailer + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || count == 0 ||
        top >= count || table < 8 || table > trailer || (trailer - table) / offsetSize_ < count) {
      return fail(error, "bad trailer");
    }
    count_ = count;
    table_ = table;
    end_ = table;  // Objects lie between the header and the offset table.
    std::optional<kit::Value> value = object(top, 0);
    if (!value) return fail(error, why_);
    return value;
  }

 private:
  static std::optional<kit::Value> fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return std::nullopt;
  }

  uint8_t byte(size_t at) const { return static_cast<uint8_t>(b_[at]); }

  // Big-endian unsigned of `size` bytes at `at`; the caller checked the bounds.
  uint64_t be(size_t at, size_t size) const {
    uint64_t v = 0;
    for (size_t i = 0; i < size; ++i) v = (v << 8) | byte(at + i);
    return v;
  }

  bool fits(uint64_t at, uint64_t size) const { return at <= end_ && size <= end_ - at; }

  std::optional<kit::Value> failValue(const char* why) {
    why_ = why;
    return std::nullopt;
  }

  // The length of a container or string: the marker's low nibble, or an integer object after it.
  std::optional<uint64_t> length(uint64_t& at, uint8_t marker) {
    const uint64_t low = marker & 0x0F;
    if (low != 0x0F) return low;
    if (!fits(at, 1)) return std::nullopt;
    const uint8_t intMarker = byte(at);
    if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3) return std::nullopt;
    const uint64_t size = uint64_t{1} << (intMarker & 0x0F);
    if (!fits(at + 1, size)) return std::nullopt;
    const uint64_t n = be(at + 1, size);
    at += 1 + size;
    return n;
  }

  std::optional<kit::Value> object(uint64_t index, int depth) {
    if (depth > QKPropertyList::kMaxDepth)
      return failValue("nested too deeply");  // Also ends reference cycles.
    // Shared references would let a small file expand exponentially.
    if (++visited_ > kMaxVisits) return failValue("too many references");
    if (index >= count_) return failValue("reference out of range");
    uint64_t at = be(table_ + index * offsetSize_, offsetSize_);
    if (at < 8 || !fits(at, 1)) return failValue("offset out of range");
    const uint8_t marker = byte(at++);
    switch (marker >> 4) {
      case 0x0:
        if (marker == 0x08) return kit::Value(false);
        if (marker == 0x09) return kit::Value(true);
        if (marker == 0x00) return kit::Value();
        return failValue("unknown marker");
      case 0x1: {
        const uint64_t size = uint64_t{1} << (marker & 0x0F);
        if (size > 16 || !fits(at, size)) return failValue("bad integer");
        // 16-byte integers keep their low 64 bits, as 8-byte ones are signed.
        return kit::Value(
            static_cast<long long>(be(at + (size == 16 ? 8 : 0), size == 16 ? 8 : size)));
      }
      case 0x2: {
        const uint64_t size = uint64_t{1} << (marker & 0x0F);
        if ((size != 4 && size != 8) || !fits(at, size)) return failValue("bad real");
        return kit::Value(size == 4 ? floatAt(at) : doubleAt(at));
      }
      case 0x3:
        if (marker != 0x33 || !fits(at, 8)) return failValue("bad date");
        return kit::Value(doubleAt(at) + kSecondsFrom1970To2001);
      case 0x4: {
        std::optional<uint64_t> n = length(at, marker);
        if (!n || !fits(at, *n)) return failValue("bad data");
        return kit::Value(kit::Value::Data(b_.begin() + static_cast<std::ptrdiff_t>(at),
                                           b_.begin() + static_cast<std::ptrdiff_t>(at + *n)));
      }
      case 0x5: {
        std::optional<uint64_t> n = length(at, marker);
        if (!n || !fits(at, *n)) return failValue("bad string");
        return kit::Value(std::string(b_.substr(at, *n)));
      }
      case 0x6: {
        std::optional<uint64_t> n = length(at, marker);
        if (!n || *n > end_ || !fits(at, *n * 2)) return failValue("bad string");
        return kit::Value(utf16(at, *n));
      }
      case 0xA: {
        std::optional<uint64_t> n = length(at, marker);
        if (!n || *n > end_ || !fits(at, *n * refSize_)) return failValue("bad array");
        kit::Value array = kit::Value::array();
        for (uint64_t i = 0; i < *n; ++i) {
          std::optional<kit::Value> element = object(be(at + i * refSize_, refSize_), depth + 1);
          if (!element) return std::nullopt;
          array.append(std::move(*element));
        }
        return array;
      }
      case 0xD: {
        std::optional<uint64_t> n = length(at, marker);
        if (!n || *n > end_ || !fits(at, *n * 2 * refSize_)) return failValue("bad dictionary");
        kit::Value dict = kit::Value::dictionary();
        for (uint64_t i = 0; i < *n; ++i) {
          std::optional<kit::Value> key = object(be(at + i * refSize_, refSize_), depth + 1);
          if (!key) return std::nullopt;
          if (!key->isString()) return failValue("dictionary key is not a string");
          std::optional<kit::Value> value =
              object(be(at + (*n + i) * refSize_, refSize_), depth + 1);
          if (!value) return std::nullopt;
          dict.set(key->asString(), std::move(*value));
        }
        return dict;
      }
      default:
        return failValue("unsupported object");
    }
  }

  double doubleAt(uint64_t at) const {
    const uint64_t bits = be(at, 8);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }

  double floatAt(uint64_t at) const {
    const uint32_t bits = static_cast<uint32_t>(be(at, 4));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }

  // Big-endian UTF-16 units as UTF-8; an unpaired surrogate becomes U+FFFD.
  std::string utf16(uint64_t at, uint64_t units) const {
    std::u16string text;
    text.reserve(units);
    for (uint64_t i = 0; i < units; ++i) text.push_back(static_cast<char16_t>(be(at + 2 * i, 2)));
    return QKUTF8FromUTF16(text);
  }

  std::string_view b_;
  uint64_t offsetSize_ = 0;
  uint64_t refSize_ = 0;
  uint64_t count_ = 0;
  uint64_t table_ = 0;
  uint64_t end_ = 0;
  uint64_t visited_ = 0;
  const char* why_ = "malformed";
  static constexpr uint64_t kMaxVisits = 1'000'000;
};

}  // namespace

std::optional<kit::Value> QKPropertyList::read(std::string_view bytes, std::string* error) {
  if (bytes.starts_with("bplist00")) return BinaryReader(bytes).read(error);
  return XmlReader(bytes).read(error);
}

std::optional<std::string> QKPropertyList::contentsOfFile(const std::string& path,
                                                          std::string* error) {
  errno = 0;
  std::optional<std::string> contents = kit::readFile(path);
  if (!contents && error) *error = path + ": " + (errno ? std::strerror(errno) : "cannot be read");
  return contents;
}

std::optional<std::string> QKPropertyList::contentsOfURL(std::string_view url, std::string* error) {
  constexpr std::string_view kScheme = "file://";
  if (!url.starts_with(kScheme)) {
    if (error) *error = std::string(url) + ": not a file URL";
    return std::nullopt;
  }
  return contentsOfFile(std::string(url.substr(kScheme.size())), error);
}
