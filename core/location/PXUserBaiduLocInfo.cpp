#include "core/location/PXUserBaiduLocInfo.h"

#include "core/location/PXCoorUtil.h"
#include "core/location/PXRecordFields.h"
#include "core/location/PXUserLocInfo.h"
#include "kit/base/Time.h"

PXUserBaiduLocInfo::PXUserBaiduLocInfo()
    : time(PXRecordFields::nowInWholeSeconds()), ele(PXRecordFields::batteryPercent()) {}

PXUserBaiduLocInfo PXUserBaiduLocInfo::infoWithDictionary(const kit::Value& dictionary) {
  using PXRecordFields::read;
  PXUserBaiduLocInfo info;
  read(dictionary, "lng", info.lng);
  read(dictionary, "lat", info.lat);
  PXRecordFields::readSharedFields(dictionary, info);
  read(dictionary, "address", info.address);
  return info;
}

PXUserBaiduLocInfo PXUserBaiduLocInfo::create(kit::LocationCoordinate2D coordinate) {
  PXUserBaiduLocInfo info;
  info.setCoordinate(coordinate);
  return info;
}

kit::Value PXUserBaiduLocInfo::toDictionary() const {
  return {
      {"lng", lng},           {"lat", lat},   {"alt", alt},         {"time", time},
      {"leave_time", leave_time}, {"ele", ele}, {"degree", degree}, {"loc_name", loc_name},
      {"city_name", city_name}, {"address", address},
  };
}

std::string PXUserBaiduLocInfo::time_hr() const { return PXRecordFields::localTimeText(time, "%H:%M:%S"); }

std::string PXUserBaiduLocInfo::leave_time_hr() const {
  if (leave_time < 1) return {};
  return PXRecordFields::localTimeText(leave_time, "%H:%M:%S");
}

PXUserLocInfo PXUserBaiduLocInfo::toUserLocInfo() const {
  PXUserLocInfo info;
  info.setCoordinate(PXCoorUtil::bd2gcj(coordinate()));
  PXRecordFields::copySharedFields(*this, info);
  return info;
}

kit::Value PXUserBaiduLocInfo::toHistoryLocInfoDictionary() const {
  return {
      {"lng", lng},
      {"lat", lat},
      {"loc_name", loc_name},
      {"city_name", city_name},
      {"address", address},
      {"time", kit::Time::now().secondsSince1970()},
  };
}
