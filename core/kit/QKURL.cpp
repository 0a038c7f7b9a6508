#include "core/kit/QKURL.h"

#include "core/kit/QKUTF8.h"
#include "kit/base/URLEscaping.h"

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Calls `piece` for each "&"-separated piece of `query`, split at every "=".
template <typename Fn>
void forEachPiece(std::string_view query, Fn&& piece) {
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view text = query.substr(start, end - start);
    std::vector<std::string_view> parts;
    size_t from = 0;
    for (;;) {
      const size_t eq = text.find('=', from);
      parts.push_back(text.substr(from, eq == std::string_view::npos ? std::string_view::npos : eq - from));
      if (eq == std::string_view::npos) break;
      from = eq + 1;
    }
    piece(parts);
    start = end + 1;
  }
}

}  // namespace

std::string qk_URLEncodedString(std::string_view text) { return kit::percentEncoded(text); }

std::optional<std::string> qk_percentDecodedString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  if (!QKIsValidUTF8(out)) return std::nullopt;
  return out;
}

std::string qk_URLDecodedString(std::string_view text) {
  std::optional<std::string> decoded = qk_percentDecodedString(text);
  return decoded ? std::move(*decoded) : std::string(text);
}

kit::Value qk_parametersFromURLString(std::string_view query) {
  kit::Value result = kit::Value::dictionary();
  forEachPiece(query, [&](const std::vector<std::string_view>& parts) {
    if (parts.size() < 2 || parts[0].empty() || parts[1].empty()) return;
    std::optional<std::string> value = qk_percentDecodedString(parts[1]);
    if (value) result.set(std::string(parts[0]), std::move(*value));
  });
  return result;
}

kit::Value qk_queryDictionary(std::string_view url) {
  // A "?" in the fragment belongs to the fragment.
  url = url.substr(0, url.find('#'));
  const size_t mark = url.find('?');
  if (mark == std::string_view::npos) return {};
  const std::string_view query = url.substr(mark + 1);
  kit::Value result = kit::Value::dictionary();
  forEachPiece(query, [&](const std::vector<std::string_view>& parts) {
    if (parts.size() != 2) return;
    std::optional<std::string> value = qk_percentDecodedString(parts[1]);
    if (value) result.set(std::string(parts[0]), std::move(*value));
  });
  return result;
}
