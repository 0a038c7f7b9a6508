#include "core/location/PXUserLocInfo.h"

#include <cmath>
#include <limits>

#include "core/location/PXCoorUtil.h"
#include "core/location/PXRecordFields.h"
#include "core/location/PXUserBaiduLocInfo.h"
#include "kit/base/Json.h"

namespace {

constexpr double kMicroDegrees = 1000000;

// Truncates toward zero; out of range saturates and NaN gives 0.
int32_t toMicroDegrees(double degrees) {
  const double v = degrees * kMicroDegrees;
  if (std::isnan(v)) return 0;
  if (v >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace

PXUserLocInfo::PXUserLocInfo()
    : time(PXRecordFields::nowInWholeSeconds()), ele(PXRecordFields::batteryPercent()) {}

PXUserLocInfo PXUserLocInfo::infoWithDictionary(const kit::Value& dictionary) {
  using PXRecordFields::read;
  PXUserLocInfo info;
  read(dictionary, "lng", info.lng);
  read(dictionary, "lat", info.lat);
  PXRecordFields::readSharedFields(dictionary, info);
  return info;
}

PXUserLocInfo PXUserLocInfo::create(kit::LocationCoordinate2D coordinate) {
  PXUserLocInfo info;
  info.setCoordinate(coordinate);
  return info;
}

void PXUserLocInfo::setCoordinate(kit::LocationCoordinate2D coordinate) {
  lat = toMicroDegrees(coordinate.latitude);
  lng = toMicroDegrees(coordinate.longitude);
}

kit::LocationCoordinate2D PXUserLocInfo::coordinate() const { return {lat / kMicroDegrees, lng / kMicroDegrees}; }

kit::LocationCoordinate2D PXUserLocInfo::coordinateMI() const {
  return {static_cast<double>(lat), static_cast<double>(lng)};
}

kit::Value PXUserLocInfo::toDictionary() const {
  kit::Value dictionary = {
      {"lng", lng},
      {"lat", lat},
      {"loc_name", loc_name},
      {"city_name", city_name},
  };
  const std::pair<const char*, int32_t> optional[] = {
      {"alt", alt}, {"time", time}, {"leave_time", leave_time}, {"ele", ele}, {"degree", degree},
  };
  for (const auto& [key, value] : optional) {
    if (value != 0) dictionary.set(key, value);
  }
  return dictionary;
}

std::string PXUserLocInfo::toJSONString() const { return kit::Json::write(toDictionary()); }

std::string PXUserLocInfo::time_hr() const { return PXRecordFields::localTimeText(time, "%H:%M"); }

std::optional<std::string> PXUserLocInfo::leave_time_hr() const {
  if (leave_time < 1) return std::nullopt;
  return PXRecordFields::localTimeText(leave_time, "%H:%M");
}

PXUserBaiduLocInfo PXUserLocInfo::toUserBaiduLocInfo() const {
  PXUserBaiduLocInfo info;
  info.setCoordinate(PXCoorUtil::gcj2bd(coordinate()));
  PXRecordFields::copySharedFields(*this, info);
  return info;
}
