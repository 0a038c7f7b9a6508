// The position replay file and the fixed-point setting, as a user may write
// them: no crash, and whatever is accepted is a real position in time order.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kit/linux/LinuxLocationService.h"

namespace {

void checkLocation(const kit::Location& location) {
  const double lat = location.coordinate.latitude;
  const double lng = location.coordinate.longitude;
  if (!(std::fabs(lat) <= 90) || !(std::fabs(lng) <= 180)) std::abort();
  if (!std::isfinite(location.horizontalAccuracy) || !std::isfinite(location.speed) ||
      !std::isfinite(location.altitude)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto fixes = kit::LinuxLocationService::parseReplay(text);
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    if (fixes[i].offset.count() < 0 || (i > 0 && fixes[i].offset < fixes[i - 1].offset)) std::abort();
    checkLocation(fixes[i].location);
  }
  if (const auto point = kit::LinuxLocationService::parseFixedPoint(text)) checkLocation(*point);
  return 0;
}
