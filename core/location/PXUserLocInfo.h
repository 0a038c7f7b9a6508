#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kit/base/Value.h"
#include "kit/services/LocationCoordinate2D.h"

struct PXUserBaiduLocInfo;

// A position as the application server sees it: GCJ-02 in millionths of a
// degree, with time, battery, accuracy and names. Its dictionary form is the
// wire form of every position parameter ("pos", "to_pos", "curr_pos").
struct PXUserLocInfo {
  int32_t lng = 0;        // GCJ-02 longitude, millionths of a degree
  int32_t lat = 0;        // GCJ-02 latitude, millionths of a degree
  int32_t alt = 0;        // metres
  int32_t time = 0;       // seconds since 1970
  int32_t leave_time = 0; // seconds since 1970; 0 = none
  int32_t ele = 0;        // battery percent
  int32_t degree = 0;     // accuracy in metres
  std::string loc_name;
  std::string city_name;

  // Stamped with the current time and battery level; names empty.
  PXUserLocInfo();
  // Every number 0 and the names empty, nothing stamped: the start of a
  // position read from a reply, where a key the reply leaves out stays 0.
  static PXUserLocInfo unstamped() { return PXUserLocInfo(Unstamped{}); }

  // A new record (stamped as above) with the dictionary's keys read over it;
  // every key is optional. Anything but a dictionary reads as an empty one.
  static PXUserLocInfo infoWithDictionary(const kit::Value& dictionary);
  // A new record holding the GCJ-02 coordinate.
  static PXUserLocInfo create(kit::LocationCoordinate2D coordinate);

  // Stores millionths, truncated toward zero.
  void setCoordinate(kit::LocationCoordinate2D coordinate);
  kit::LocationCoordinate2D coordinate() const;
  // (lat, lng) as stored, unscaled.
  kit::LocationCoordinate2D coordinateMI() const;

  // The wire form: "lng", "lat", "loc_name", "city_name", then "alt", "time",
  // "leave_time", "ele", "degree" when not 0.
  kit::Value toDictionary() const;
  std::string toJSONString() const;

  std::string time_hr() const;                       // "HH:mm"
  std::optional<std::string> leave_time_hr() const;  // "HH:mm"; none before 1
  PXUserBaiduLocInfo toUserBaiduLocInfo() const;

  bool operator==(const PXUserLocInfo&) const = default;

 private:
  struct Unstamped {};
  explicit PXUserLocInfo(Unstamped) {}
};
