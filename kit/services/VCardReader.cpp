#include "kit/services/VCardReader.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "kit/base/Json.h"

namespace kit {
namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) { return upper(a) == upper(b); }

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

// Keeps valid UTF-8 sequences and replaces every other byte with U+FFFD, so
// a card in another character set never reaches text drawing broken.
std::string validUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    const auto c = static_cast<unsigned char>(in[i]);
    int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = length > 0 && i + length <= in.size();
    uint32_t code = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; ok && k < length; ++k) {
      const auto next = static_cast<unsigned char>(in[i + k]);
      ok = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    // No overlong forms, surrogates or values past U+10FFFF.
    if (ok && length > 1) {
      static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
      ok = code >= kMinimum[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    }
    if (ok) {
      out.append(in.substr(i, length));
      i += length;
    } else {
      out.append("\xEF\xBF\xBD");
      ++i;
    }
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string decodeQuotedPrintable(std::string_view in) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '=' && i + 2 < in.size()) {
      const int high = hexValue(in[i + 1]);
      const int low = hexValue(in[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(in[i]);
  }
  return out;
}

std::optional<std::vector<uint8_t>> decodeBase64(std::string_view in) {
  std::string compact;
  for (char c : in) {
    if (!std::isspace(static_cast<unsigned char>(c))) compact.push_back(c);
  }
  while (compact.size() % 4 != 0) compact.push_back('=');
  return base64Decode(compact);
}

// Backslash escapes of text values: "\n" and "\N" are line ends, any other
// escaped character stands for itself ("\;", "\,", "\\").
std::string unescape(std::string_view in) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\\' && i + 1 < in.size()) {
      ++i;
      out.push_back(in[i] == 'n' || in[i] == 'N' ? '\n' : in[i]);
    } else {
      out.push_back(in[i]);
    }
  }
  return out;
}

// The components of a structured value, split at unescaped ';'.
std::vector<std::string> splitComponents(std::string_view in) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\\' && i + 1 < in.size()) {
      parts.back().append(in.substr(i, 2));
      ++i;
    } else if (in[i] == ';') {
      parts.emplace_back();
    } else {
      parts.back().push_back(in[i]);
    }
  }
  for (std::string& part : parts) part = unescape(part);
  return parts;
}

struct Property {
  std::string name;                 // upper case, without a group
  std::vector<std::string> params;  // upper case: "ENCODING=BASE64", "CELL", ...
  std::string value;

  bool hasParam(std::string_view wanted) const {
    return std::any_of(params.begin(), params.end(), [&](const std::string& p) { return p == wanted; });
  }
  bool isBase64() const { return hasParam("ENCODING=BASE64") || hasParam("ENCODING=B") || hasParam("BASE64"); }
  bool isQuotedPrintable() const { return hasParam("ENCODING=QUOTED-PRINTABLE") || hasParam("QUOTED-PRINTABLE"); }
};

// "group.NAME;P1;P2=v:value"; a ':' inside a quoted parameter value does not
// end the parameters. Null when there is no ':' at all.
std::optional<Property> parseProperty(std::string_view line) {
  size_t colon = std::string_view::npos;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) {
      colon = i;
      break;
    }
  }
  if (colon == std::string_view::npos) return std::nullopt;
  Property property;
  property.value = std::string(line.substr(colon + 1));
  std::vector<std::string> head(1);
  quoted = false;
  for (char c : line.substr(0, colon)) {
    if (c == '"') quoted = !quoted;
    if (c == ';' && !quoted) {
      head.emplace_back();
    } else if (c != '"') {
      head.back().push_back(c);
    }
  }
  std::string name = head.front();
  if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(0, dot + 1);
  property.name = upper(name);
  if (property.name.empty()) return std::nullopt;
  for (size_t i = 1; i < head.size(); ++i) property.params.push_back(upper(head[i]));
  return property;
}

// Physical lines joined into logical ones: a line that starts with a blank or
// a tab continues the one before; a quoted-printable value ending in '='
// continues on the next line; in a base64 value a line without ':' is more
// of the value (version 2.1 writers do not always indent it).
std::vector<std::string> logicalLines(std::string_view text) {
  std::vector<std::string> physical;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      physical.push_back(std::move(current));
      current.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) physical.push_back(std::move(current));

  std::vector<std::string> lines;
  enum class Kind { kOther, kQuotedPrintable, kBase64 } kind = Kind::kOther;
  for (std::string& line : physical) {
    if (!lines.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      lines.back().append(line, 1, std::string::npos);
      continue;
    }
    if (!lines.empty() && kind == Kind::kQuotedPrintable && lines.back().ends_with('=')) {
      lines.back().pop_back();
      lines.back().append(line);
      continue;
    }
    if (line.empty()) {
      kind = Kind::kOther;
      continue;
    }
    if (!lines.empty() && kind == Kind::kBase64 && line.find(':') == std::string::npos) {
      lines.back().append(line);
      continue;
    }
    lines.push_back(std::move(line));
    const std::optional<Property> property = parseProperty(lines.back());
    kind = !property                        ? Kind::kOther
           : property->isQuotedPrintable() ? Kind::kQuotedPrintable
           : property->isBase64()          ? Kind::kBase64
                                           : Kind::kOther;
  }
  return lines;
}

// A property's text with its transfer encoding undone.
std::string textValue(const Property& property) {
  return property.isQuotedPrintable() ? decodeQuotedPrintable(property.value) : property.value;
}

std::vector<uint8_t> photoData(const Property& property) {
  std::string_view value = property.value;
  if (startsWithNoCase(value, "data:")) {
    const size_t comma = value.find(',');
    if (comma == std::string_view::npos) return {};
    const std::string head = upper(value.substr(0, comma));
    if (!head.ends_with(";BASE64")) return {};
    return decodeBase64(value.substr(comma + 1)).value_or(std::vector<uint8_t>());
  }
  if (!property.isBase64()) return {};  // an address of a picture elsewhere: not fetched
  return decodeBase64(value).value_or(std::vector<uint8_t>());
}

class CardBuilder {
 public:
  void add(const Property& property) {
    if (property.name == "N") {
      std::vector<std::string> parts = splitComponents(textValue(property));
      parts.resize(3);
      person_.familyName = validUtf8(parts[0]);
      person_.givenName = validUtf8(parts[1]);
      person_.middleName = validUtf8(parts[2]);
      hasN_ = true;
    } else if (property.name == "FN") {
      formattedName_ = validUtf8(unescape(textValue(property)));
    } else if (property.name == "TEL") {
      std::string number = unescape(textValue(property));
      if (startsWithNoCase(number, "tel:")) number.erase(0, 4);
      if (!number.empty()) person_.phoneNumbers.push_back(validUtf8(number));
    } else if (property.name == "PHOTO" && person_.imageData.empty()) {
      person_.imageData = photoData(property);
    }
  }

  AddressBookPerson finish() {
    // A card with only a formatted name still names the person.
    if (!hasN_ || (person_.familyName.empty() && person_.givenName.empty() && person_.middleName.empty())) {
      person_.givenName = formattedName_;
    }
    return std::move(person_);
  }

 private:
  AddressBookPerson person_;
  std::string formattedName_;
  bool hasN_ = false;
};

}  // namespace

std::vector<AddressBookPerson> VCardReader::read(std::string_view text, std::vector<std::string>* problems) {
  std::vector<AddressBookPerson> people;
  std::optional<CardBuilder> card;
  bool broken = false;
  int cardNumber = 0;
  auto report = [&](const std::string& what) {
    if (problems) problems->push_back("card " + std::to_string(cardNumber) + ": " + what);
  };
  for (const std::string& line : logicalLines(text)) {
    const std::optional<Property> property = parseProperty(line);
    if (property && property->name == "BEGIN" && equalsNoCase(property->value, "VCARD")) {
      if (card) report("no END:VCARD");
      ++cardNumber;
      card.emplace();
      broken = false;
      continue;
    }
    if (!card) continue;  // text between cards
    if (property && property->name == "END" && equalsNoCase(property->value, "VCARD")) {
      if (!broken) people.push_back(card->finish());
      card.reset();
      continue;
    }
    if (!property) {
      if (!broken) report("a line that is not a property");
      broken = true;
      continue;
    }
    if (!broken) card->add(*property);
  }
  if (card) report("no END:VCARD");
  return people;
}

}  // namespace kit
