#pragma once

namespace kit {
struct Point;
class View;
class Window;
}  // namespace kit

// A screen with a way to the alarm (home's 快速报警, a trip screen's bell).
// An alert that waits for the alarm (every alert but the alarm's own) lets a
// touch on that way through to it, box and buttons included, as the
// platform's pass-through views take touches under what is presented over
// them: the alarm answers the first tap whatever else the app has to say.
// Main thread only.
class PXAlarmEntrance {
 public:
  // Whether `view`, which a touch hit, is (or lies in) this screen's way to the alarm.
  virtual bool isAlarmEntrance(const kit::View& view) const = 0;

  // Whether a touch at `point` of `window` would reach a way to the alarm in
  // the windows behind `window`.
  static bool liesBehind(const kit::Window& window, kit::Point point);

 protected:
  ~PXAlarmEntrance() = default;
};
