#pragma once

#include <chrono>
#include <cstdint>

namespace kit {

// A span of time. Microseconds are fine enough for timers and request time-outs.
using TimeDelta = std::chrono::microseconds;

inline constexpr TimeDelta seconds(double s) {
  return TimeDelta(static_cast<int64_t>(s * 1'000'000.0));
}
inline constexpr TimeDelta milliseconds(int64_t ms) { return std::chrono::milliseconds(ms); }

// A point on the monotonic clock, for timers and countdowns. Read it only
// through TimeTicks::now(), which asks the installed clock.
class TimeTicks {
 public:
  constexpr TimeTicks() = default;
  static TimeTicks now();
  static constexpr TimeTicks fromInternal(TimeDelta sinceOrigin) { return TimeTicks(sinceOrigin); }

  constexpr TimeDelta sinceOrigin() const { return value_; }
  constexpr bool isNull() const { return value_.count() == 0; }

  constexpr TimeTicks operator+(TimeDelta d) const { return TimeTicks(value_ + d); }
  constexpr TimeTicks operator-(TimeDelta d) const { return TimeTicks(value_ - d); }
  constexpr TimeDelta operator-(TimeTicks other) const { return value_ - other.value_; }
  TimeTicks& operator+=(TimeDelta d) {
    value_ += d;
    return *this;
  }
  constexpr auto operator<=>(const TimeTicks&) const = default;

 private:
  constexpr explicit TimeTicks(TimeDelta v) : value_(v) {}
  TimeDelta value_{0};
};

// A point on the wall clock ("seconds since 1970"). Read it only through
// Time::now(), which asks the installed clock.
class Time {
 public:
  constexpr Time() = default;
  static Time now();
  static constexpr Time fromSecondsSince1970(double s) { return Time(seconds(s)); }
  static constexpr Time fromMicrosecondsSince1970(int64_t us) { return Time(TimeDelta(us)); }

  constexpr double secondsSince1970() const { return static_cast<double>(value_.count()) / 1'000'000.0; }
  constexpr int64_t wholeSecondsSince1970() const {
    return std::chrono::floor<std::chrono::seconds>(value_).count();
  }
  constexpr int64_t microsecondsSince1970() const { return value_.count(); }

  constexpr Time operator+(TimeDelta d) const { return Time(value_ + d); }
  constexpr Time operator-(TimeDelta d) const { return Time(value_ - d); }
  constexpr TimeDelta operator-(Time other) const { return value_ - other.value_; }
  constexpr auto operator<=>(const Time&) const = default;

 private:
  constexpr explicit Time(TimeDelta v) : value_(v) {}
  TimeDelta value_{0};
};

}  // namespace kit
