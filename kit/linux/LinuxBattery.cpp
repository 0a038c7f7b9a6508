#include "kit/linux/LinuxBattery.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "kit/base/Files.h"

namespace kit {
namespace {

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

LinuxBattery::LinuxBattery(std::string powerSupplyPath) : powerSupplyPath_(std::move(powerSupplyPath)) {}

float LinuxBattery::readLevel() const {
  std::vector<std::string> supplies;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(powerSupplyPath_, error)) {
    supplies.push_back(entry.path().string());
  }
  std::sort(supplies.begin(), supplies.end());
  for (const std::string& supply : supplies) {
    const std::optional<std::string> type = readFile(joinPath(supply, "type"));
    if (!type || firstLine(*type) != "Battery") continue;
    const std::optional<std::string> capacity = readFile(joinPath(supply, "capacity"));
    if (!capacity) continue;
    const std::string line = firstLine(*capacity);
    int percent = 0;
    const auto [end, failure] = std::from_chars(line.data(), line.data() + line.size(), percent);
    if (failure != std::errc() || end != line.data() + line.size()) continue;
    return static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f;
  }
  return -1;
}

}  // namespace kit
