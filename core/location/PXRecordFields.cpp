#include "core/location/PXRecordFields.h"

#include <cmath>
#include <ctime>
#include <limits>
#include <optional>

#include "kit/base/NumberText.h"
#include "kit/base/Time.h"
#include "kit/services/Battery.h"

namespace PXRecordFields {
namespace {

bool isScalar(const kit::Value& value) { return value.isNumber() || value.isString(); }

// The number `value` is, or the number its text is whole; none otherwise.
std::optional<double> numberIn(const kit::Value& value) {
  // JSON has no form for a number that is not finite; an archive might.
  if (value.isDouble())
    return std::isfinite(value.doubleValue()) ? std::optional(value.doubleValue()) : std::nullopt;
  if (value.isNumber()) return static_cast<double>(value.intValue());
  if (!value.isString()) return std::nullopt;
  std::string_view text = value.asString();
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::nullopt;
  return kit::finiteNumberOfText(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

}  // namespace

void read(const kit::Value& dictionary, std::string_view key, int32_t& field) {
  const std::optional<double> read = numberIn(dictionary[key]);
  if (!read) return;
  // A number beyond 32 bits saturates rather than wrapping into nonsense.
  const double number = *read;
  if (number >= std::numeric_limits<int32_t>::max()) {
    field = std::numeric_limits<int32_t>::max();
  } else if (number <= std::numeric_limits<int32_t>::min()) {
    field = std::numeric_limits<int32_t>::min();
  } else {
    field = static_cast<int32_t>(number);
  }
}

void read(const kit::Value& dictionary, std::string_view key, double& field) {
  if (const std::optional<double> number = numberIn(dictionary[key])) field = *number;
}

void read(const kit::Value& dictionary, std::string_view key, std::string& field) {
  const kit::Value& value = dictionary[key];
  if (isScalar(value)) field = value.stringValue();
}

std::string localTimeText(int64_t secondsSince1970, const char* strftimeFormat) {
  const std::time_t time = static_cast<std::time_t>(secondsSince1970);
  std::tm local{};
  if (!localtime_r(&time, &local)) return {};
  char text[64];
  const size_t length = std::strftime(text, sizeof text, strftimeFormat, &local);
  return std::string(text, length);
}

int32_t nowInWholeSeconds() {
  return static_cast<int32_t>(kit::Time::now().wholeSecondsSince1970());
}

int32_t batteryPercent() {
  kit::Battery& battery = kit::Battery::current();
  battery.setBatteryMonitoringEnabled(true);
  const double level = battery.batteryLevel();
  if (!(level >= -1 && level <= 1)) return -100;  // NaN or nonsense: unknown
  // The level is a float, so a whole percent such as 0.53 is 0.52999997 and
  // plain truncation would say 52; a hundredth of a percent of slack keeps
  // whole percents whole (and -1 still gives -100).
  return static_cast<int32_t>(std::floor(level * 100.0 + 1e-4));
}

}  // namespace PXRecordFields
