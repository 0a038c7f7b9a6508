#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/base/Value.h"

// Reading and writing the position records' fields by hand, until they are
// declared on the data-model base. Reading follows the base's rules: a
// missing key, null or a value of the wrong kind leaves the field as it was;
// numbers and texts convert into each other. A text is read as a number only
// when it is one whole (" 12", "-3", "1.5"): "soon" or "12abc" leave the
// field as it was.
namespace PXRecordFields {

void read(const kit::Value& dictionary, std::string_view key, int32_t& field);
void read(const kit::Value& dictionary, std::string_view key, double& field);
void read(const kit::Value& dictionary, std::string_view key, std::string& field);

// The fields both position records have besides their coordinates.
template <typename Record>
void readSharedFields(const kit::Value& dictionary, Record& record) {
  read(dictionary, "alt", record.alt);
  read(dictionary, "time", record.time);
  read(dictionary, "leave_time", record.leave_time);
  read(dictionary, "ele", record.ele);
  read(dictionary, "degree", record.degree);
  read(dictionary, "loc_name", record.loc_name);
  read(dictionary, "city_name", record.city_name);
}

template <typename From, typename To>
void copySharedFields(const From& from, To& to) {
  to.alt = from.alt;
  to.time = from.time;
  to.leave_time = from.leave_time;
  to.ele = from.ele;
  to.degree = from.degree;
  to.loc_name = from.loc_name;
  to.city_name = from.city_name;
}

// A time in seconds since 1970 as local wall-clock text ("HH:mm", "HH:mm:ss"),
// in the current time zone.
std::string localTimeText(int64_t secondsSince1970, const char* strftimeFormat);

// The current time in whole seconds since 1970.
int32_t nowInWholeSeconds();
// The device's battery level in whole percent (truncated), monitoring
// switched on first; -100 when the device does not know it.
int32_t batteryPercent();

}  // namespace PXRecordFields
