#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/PXCluesItem.h"  // reading of a position inside a reply
#include "core/model/PXJSONModel.h"
#include "core/model/PXUser.h"

// One trip of a watched user as the application server sends it to a guardian.
// Every key is optional; the JSON name of each field is its own name.
struct PXMoveInfo : PXJSONModel {
  std::string move_id;
  std::string move_name;
  int32_t move_type = 1;  // 1 night walk, 2 night car ride
  std::optional<PXUser> target_user;
  std::string target_citycode;
  int64_t start_time = 0;   // seconds since 1970
  int64_t arrive_time = 0;  // expected or actual arrival, seconds since 1970
  int64_t time_used = 0;    // seconds
  int32_t delay_times = 0;
  std::optional<PXUserLocInfo> from_pos;
  std::optional<PXUserLocInfo> to_pos;
  std::optional<PXUserLocInfo> curr_pos;
  int32_t status = 0;  // 100 and 110: the trip is over
  int32_t alarm_status = 0;
  std::string status_desc;

  bool isOver() const { return status == 100 || status == 110; }
  bool isAlarm() const { return alarm_status != 0; }

  // Display texts in the phone's time zone, always computed from the times (a
  // text of the same name in a reply is not shown). "Same day" compares whole
  // days of 86400 s since 1970, not local calendar days.
  // "yyyy/MM/dd HH:mm" before this year, "HH:mm" on the same day as now, else "MM/dd HH:mm".
  std::string start_time_hr() const;
  // Empty on the same day as now, else "yyyy/MM/dd".
  std::string start_time_date() const;
  // A past arrival: "HH:mm" on the start's day, else "MM/dd HH:mm"; now or later: "HH:mm".
  std::string arrive_time_hr() const;

 protected:
  const PXFieldTable& fieldTable() const override;
};

// One point of a trip's track, possibly carrying an event such as a voice or text note.
struct PXTrackPosInfo : PXJSONModel {
  int32_t event_id = 0;
  int32_t event_type = 0;
  int32_t file_type = 0;  // 2 voice, 4 text
  int32_t file_duration = 0;  // seconds of a voice note
  std::optional<PXUserLocInfo> pos;
  std::string event_desc;
  std::string file_id;  // a voice note's file
  std::string text;     // a text note

 protected:
  const PXFieldTable& fieldTable() const override;
};

// A trip with its track.
struct PXTrackInfo : PXJSONModel {
  std::vector<PXTrackPosInfo> pos_track;
  PXMoveInfo move_info;
  // The points merged for drawing, filled by the track screen; never read from a reply.
  std::vector<PXTrackPosInfo> simple_pos_track;

 protected:
  const PXFieldTable& fieldTable() const override;
};
