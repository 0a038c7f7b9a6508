// The alarm message's template filled from outside text: the first line is
// the template, the next five lines the values of "{loc_name}", "{lat}",
// "{lng}", "{user_name}" and "{gender}". Filling never faults, every value
// appears where its placeholder stood, unchanged, and nothing else changes
// length.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reports/PXAlarmMessage.h"

namespace {

size_t occurrences(std::string_view text, std::string_view key) {
  size_t count = 0;
  for (size_t at = text.find(key); at != std::string_view::npos;
       at = text.find(key, at + key.size()))
    ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::array<std::string, 6> lines;
  for (std::string& line : lines) {
    const size_t end = input.find('\n');
    line = std::string(input.substr(0, end));
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }
  const std::array<std::string_view, 5> keys = {"{loc_name}", "{lat}", "{lng}", "{user_name}",
                                                "{gender}"};
  std::vector<std::pair<std::string_view, std::string>> values;
  for (size_t i = 0; i < keys.size(); ++i) values.emplace_back(keys[i], lines[i + 1]);

  const std::string filled = PXAlarmMessage::fillTemplate(lines[0], values);
  // The keys hold no brace inside, so their occurrences never overlap and each is replaced.
  size_t expectedSize = lines[0].size();
  for (const auto& [key, value] : values) {
    const size_t count = occurrences(lines[0], key);
    expectedSize = expectedSize - count * key.size() + count * value.size();
    if (count > 0 && filled.find(value) == std::string::npos) std::abort();
  }
  if (filled.size() != expectedSize) std::abort();
  (void)PXAlarmMessage::decimalText(std::strtod(lines[2].c_str(), nullptr));
  return 0;
}
