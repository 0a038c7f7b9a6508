#include "kit/base/Json.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace kit {
namespace {

// Builds Values straight from the parser's events: one pass, no intermediate tree.
class ValueBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return add(Value()); }
  bool boolean(bool v) override { return add(Value(v)); }
  bool number_integer(number_integer_t v) override { return add(Value(static_cast<int64_t>(v))); }
  bool number_unsigned(number_unsigned_t v) override {
    if (v > static_cast<number_unsigned_t>(std::numeric_limits<int64_t>::max())) {
      return add(Value(static_cast<double>(v)));
    }
    return add(Value(static_cast<int64_t>(v)));
  }
  bool number_float(number_float_t v, const string_t&) override { return add(Value(v)); }
  bool string(string_t& v) override { return add(Value(std::move(v))); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(Value::dictionary()); }
  bool key(string_t& k) override {
    keys_.push_back(std::move(k));
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Value::array()); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override {
    // The library's text ends in the characters last read, which belong to
    // the document: only its description of the fault is kept.
    std::string what = error.what();
    const size_t dash = what.find(" - ");
    if (dash != std::string::npos) what.erase(0, dash + 3);
    const size_t quote = what.find("; last read");
    if (quote != std::string::npos) what.erase(quote);
    const size_t bracket = what.find("] ");
    if (what.starts_with("[json.exception") && bracket != std::string::npos) what.erase(0, bracket + 2);
    reason_ = what + " at byte " + std::to_string(position);
    return false;
  }

  std::optional<Value> result() { return std::move(root_); }
  const std::string& reason() const { return reason_; }

 private:
  bool open(Value container) {
    if (stack_.size() >= static_cast<size_t>(Json::kMaxDepth)) {
      reason_ = "nested deeper than " + std::to_string(Json::kMaxDepth) + " levels";
      return false;
    }
    stack_.push_back(std::move(container));
    return true;
  }
  bool close() {
    Value done = std::move(stack_.back());
    stack_.pop_back();
    return add(std::move(done));
  }
  bool add(Value v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return true;
    }
    Value& top = stack_.back();
    if (top.isArray()) {
      top.mutableArray().push_back(std::move(v));
    } else {
      top.mutableDictionary().set(std::move(keys_.back()), std::move(v));
      keys_.pop_back();
    }
    return true;
  }

  std::vector<Value> stack_;
  std::vector<std::string> keys_;
  std::optional<Value> root_;
  std::string reason_;
};

void escapeInto(std::string& out, std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

void writeDouble(std::string& out, double d) {
  if (!std::isfinite(d)) {  // JSON has no form for these.
    out += "null";
    return;
  }
  out += nlohmann::json(d).dump();
}

void writeInto(std::string& out, const Value& v) {
  switch (v.type()) {
    case Value::Type::kNull: out += "null"; break;
    case Value::Type::kBool: out += v.boolValue() ? "true" : "false"; break;
    case Value::Type::kInt: out += std::to_string(v.intValue()); break;
    case Value::Type::kDouble: writeDouble(out, v.doubleValue()); break;
    case Value::Type::kString: escapeInto(out, v.asString()); break;
    case Value::Type::kData: escapeInto(out, base64Encode(v.asData())); break;
    case Value::Type::kArray: {
      out.push_back('[');
      bool first = true;
      for (const Value& e : v.asArray()) {
        if (!first) out.push_back(',');
        first = false;
        writeInto(out, e);
      }
      out.push_back(']');
      break;
    }
    case Value::Type::kDictionary: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, e] : v.asDictionary()) {
        if (!first) out.push_back(',');
        first = false;
        escapeInto(out, key);
        out.push_back(':');
        writeInto(out, e);
      }
      out.push_back('}');
      break;
    }
  }
}

// Archive form: JSON natives for null, bools, integers, texts and arrays;
// tagged objects for the rest, so every kind reads back as itself.
// Writes the archive form of `v` straight into `out`: a long list of settings
// is written without a second, tagged copy of itself.
void writeArchiveInto(std::string& out, const Value& v) {
  switch (v.type()) {
    case Value::Type::kDouble:
      out += R"({"$double":)";
      escapeInto(out, describeDouble(v.doubleValue()));
      out.push_back('}');
      break;
    case Value::Type::kData:
      out += R"({"$data":)";
      escapeInto(out, base64Encode(v.asData()));
      out.push_back('}');
      break;
    case Value::Type::kArray: {
      out.push_back('[');
      bool first = true;
      for (const Value& e : v.asArray()) {
        if (!first) out.push_back(',');
        first = false;
        writeArchiveInto(out, e);
      }
      out.push_back(']');
      break;
    }
    case Value::Type::kDictionary: {
      out += R"({"$dict":[)";
      bool first = true;
      for (const auto& [key, e] : v.asDictionary()) {
        if (!first) out.push_back(',');
        first = false;
        out.push_back('[');
        escapeInto(out, key);
        out.push_back(',');
        writeArchiveInto(out, e);
        out.push_back(']');
      }
      out += "]}";
      break;
    }
    default:
      writeInto(out, v);
  }
}

std::optional<Value> fromArchiveForm(const Value& v) {
  switch (v.type()) {
    case Value::Type::kArray: {
      Value::Array out;
      for (const Value& e : v.asArray()) {
        std::optional<Value> d = fromArchiveForm(e);
        if (!d) return std::nullopt;
        out.push_back(std::move(*d));
      }
      return Value(std::move(out));
    }
    case Value::Type::kDictionary: {
      if (v.size() != 1) return std::nullopt;
      const auto& [tag, body] = v.asDictionary().entries().front();
      if (tag == "$double" && body.isString()) return Value(doubleValueOfText(body.asString()));
      if (tag == "$data" && body.isString()) {
        std::optional<Value::Data> data = base64Decode(body.asString());
        if (!data) return std::nullopt;
        return Value(std::move(*data));
      }
      if (tag == "$dict" && body.isArray()) {
        Dictionary out;
        for (const Value& pair : body.asArray()) {
          if (pair.size() != 2 || !pair.at(0).isString()) return std::nullopt;
          std::optional<Value> e = fromArchiveForm(pair.at(1));
          if (!e) return std::nullopt;
          out.set(pair.at(0).asString(), std::move(*e));
        }
        return Value(std::move(out));
      }
      return std::nullopt;
    }
    default: return v;
  }
}

}  // namespace

std::optional<Value> Json::parse(std::string_view text) { return parse(text, nullptr); }

std::optional<Value> Json::parse(std::string_view text, std::string* reason) {
  ValueBuilder builder;
  const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                            nlohmann::json::input_format_t::json, /*strict=*/true);
  if (!ok) {
    if (reason) *reason = builder.reason().empty() ? "not JSON" : builder.reason();
    return std::nullopt;
  }
  return builder.result();
}

std::string Json::write(const Value& value) {
  std::string out;
  writeInto(out, value);
  return out;
}

std::string Archive::encode(const Value& value) {
  std::string out;
  writeArchiveInto(out, value);
  return out;
}

std::optional<Value> Archive::decode(std::string_view text) {
  std::optional<Value> raw = Json::parse(text);
  if (!raw) return std::nullopt;
  return fromArchiveForm(*raw);
}

std::string base64Encode(const Value::Data& data) {
  static const char kTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    const uint32_t n = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out.push_back(kTable[(n >> 18) & 63]);
    out.push_back(kTable[(n >> 12) & 63]);
    out.push_back(kTable[(n >> 6) & 63]);
    out.push_back(kTable[n & 63]);
  }
  if (i < data.size()) {
    uint32_t n = data[i] << 16;
    if (i + 1 < data.size()) n |= data[i + 1] << 8;
    out.push_back(kTable[(n >> 18) & 63]);
    out.push_back(kTable[(n >> 12) & 63]);
    out.push_back(i + 1 < data.size() ? kTable[(n >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::optional<Value::Data> base64Decode(std::string_view text) {
  auto decodeChar = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (text.size() % 4 != 0) return std::nullopt;
  Value::Data out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad) return std::nullopt;
      v[k] = decodeChar(c);
      if (v[k] < 0) return std::nullopt;
    }
    const uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<uint8_t>(n >> 16));
    if (pad < 2) out.push_back(static_cast<uint8_t>(n >> 8));
    if (pad < 1) out.push_back(static_cast<uint8_t>(n));
  }
  return out;
}

}  // namespace kit
