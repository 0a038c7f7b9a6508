#include "travel/PXMoveInfo.h"

#include "core/kit/QKDateFormatter.h"
#include "kit/base/Time.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;

int64_t nowSeconds() { return static_cast<int64_t>(kit::Time::now().secondsSince1970()); }

bool sameDay(int64_t a, int64_t b) { return a / kSecondsPerDay == b / kSecondsPerDay; }

std::string format(int64_t seconds, const char* pattern) {
  return QKDateFormatter(pattern).stringFromDate(kit::Time::fromSecondsSince1970(static_cast<double>(seconds)));
}

// 1 January 00:00 of the current year in the phone's time zone.
int64_t startOfThisYear() {
  QKDateFormatter year("yyyy");
  std::optional<kit::Time> start = year.dateFromString(year.stringFromDate(kit::Time::now()));
  return start ? static_cast<int64_t>(start->secondsSince1970()) : 0;
}

}  // namespace

const PXFieldTable& PXMoveInfo::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXMoveInfo>({
      {"move_id", &PXMoveInfo::move_id},
      {"move_name", &PXMoveInfo::move_name},
      {"move_type", &PXMoveInfo::move_type},
      {"target_user", &PXMoveInfo::target_user},
      {"target_citycode", &PXMoveInfo::target_citycode},
      {"start_time", &PXMoveInfo::start_time},
      {"arrive_time", &PXMoveInfo::arrive_time},
      {"time_used", &PXMoveInfo::time_used},
      {"delay_times", &PXMoveInfo::delay_times},
      {"from_pos", &PXMoveInfo::from_pos},
      {"to_pos", &PXMoveInfo::to_pos},
      {"curr_pos", &PXMoveInfo::curr_pos},
      {"status", &PXMoveInfo::status},
      {"alarm_status", &PXMoveInfo::alarm_status},
      {"status_desc", &PXMoveInfo::status_desc},
  });
  return table;
}

std::string PXMoveInfo::start_time_hr() const {
  if (start_time < startOfThisYear()) return format(start_time, "yyyy/MM/dd HH:mm");
  if (sameDay(nowSeconds(), start_time)) return format(start_time, "HH:mm");
  return format(start_time, "MM/dd HH:mm");
}

std::string PXMoveInfo::start_time_date() const {
  if (sameDay(nowSeconds(), start_time)) return "";
  return format(start_time, "yyyy/MM/dd");
}

std::string PXMoveInfo::arrive_time_hr() const {
  if (arrive_time < nowSeconds() && !sameDay(arrive_time, start_time)) return format(arrive_time, "MM/dd HH:mm");
  return format(arrive_time, "HH:mm");
}

const PXFieldTable& PXTrackPosInfo::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXTrackPosInfo>({
      {"event_id", &PXTrackPosInfo::event_id},
      {"event_type", &PXTrackPosInfo::event_type},
      {"file_type", &PXTrackPosInfo::file_type},
      {"file_duration", &PXTrackPosInfo::file_duration},
      {"pos", &PXTrackPosInfo::pos},
      {"event_desc", &PXTrackPosInfo::event_desc},
      {"file_id", &PXTrackPosInfo::file_id},
      {"text", &PXTrackPosInfo::text},
  });
  return table;
}

const PXFieldTable& PXTrackInfo::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXTrackInfo>({
      {"pos_track", &PXTrackInfo::pos_track},
      {"move_info", &PXTrackInfo::move_info},
  });
  return table;
}
