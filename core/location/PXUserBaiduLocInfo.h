#pragma once

#include <cstdint>
#include <string>

#include "kit/base/Value.h"
#include "kit/services/LocationCoordinate2D.h"

struct PXUserLocInfo;

// A position on the map side: BD-09 degrees with an address. Also the row of
// the history of chosen trip destinations.
struct PXUserBaiduLocInfo {
  double lng = 0;  // BD-09 longitude, degrees
  double lat = 0;  // BD-09 latitude, degrees
  int32_t alt = 0;
  int32_t time = 0;
  int32_t leave_time = 0;
  int32_t ele = 0;
  int32_t degree = 0;
  std::string loc_name;
  std::string city_name;
  std::string address;

  // Stamped with the current time and battery level.
  PXUserBaiduLocInfo();

  // A new record (stamped as above) with the dictionary's keys read over it.
  static PXUserBaiduLocInfo infoWithDictionary(const kit::Value& dictionary);
  // A new record holding the BD-09 coordinate.
  static PXUserBaiduLocInfo create(kit::LocationCoordinate2D coordinate);

  void setCoordinate(kit::LocationCoordinate2D coordinate) {
    lat = coordinate.latitude;
    lng = coordinate.longitude;
  }
  kit::LocationCoordinate2D coordinate() const { return {lat, lng}; }

  // Every field under its own name.
  kit::Value toDictionary() const;
  std::string time_hr() const;        // "HH:mm:ss"
  std::string leave_time_hr() const;  // "HH:mm:ss"; empty before 1
  PXUserLocInfo toUserLocInfo() const;
  // The history row: "lng", "lat", "loc_name", "city_name", "address" and
  // "time", the current time in seconds since 1970 with its fraction.
  kit::Value toHistoryLocInfoDictionary() const;

  bool operator==(const PXUserBaiduLocInfo&) const = default;
};
