#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kit/base/RunLoop.h"
#include "kit/gui/Geometry.h"

struct SDL_Window;
struct SDL_TouchFingerEvent;
union SDL_Event;

namespace kit {

// The application on a desktop: one SDL2 window of the main screen's size
// that shows the application's windows and feeds mouse, wheel, touch-screen
// and keyboard input to them as touches, scrolls, zooms (Ctrl with the wheel,
// a two-finger pinch) and typing. It is the main loop's event
// source, so tasks and input share the main thread, the window redraws only
// after something ran or happened, and an idle application sleeps.
//
// Main thread only (wakeUp() excepted). Install it on the loop for as long as
// it lives:
//
//   std::unique_ptr<kit::DesktopWindow> window = kit::DesktopWindow::open({.scale = 2}, &error);
//   loop.setEventSource(window.get());
//   loop.run();
//   loop.setEventSource(nullptr);
class DesktopWindow final : public RunLoop::EventSource {
 public:
  struct Config {
    // Pixels per point. Unset: 2, or 1 when the display's usable height is
    // below the window's height at 2.
    std::optional<double> scale;
    std::string title = "Tollan";
  };

  // The scale an unset Config::scale becomes for a window of `heightInPoints`
  // on a display whose usable height is `usableHeightInPixels`.
  static double fittingScale(double heightInPoints, int usableHeightInPixels);

  // Null with `error` set when there is no display or no window can be made.
  static std::unique_ptr<DesktopWindow> open(const Config& config, std::string* error);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // The life cycle follows the window: minimised is the background, shown
  // again is activation; closing asks the application to end.
  std::function<void()> onEnterBackground;
  std::function<void()> onBecomeActive;
  std::function<void()> onClose;
  // The display went away (its X server ended: a logout, a power-off). The
  // window is gone and nothing of it is touched again; the loop goes on
  // waiting for tasks and timers without it, so that the application can end
  // in order. Runs on a later turn of the main loop, once.
  std::function<void()> onDisplayLost;
  bool isDisplayLostForTesting() const { return displayLost_; }

  // From now on, a call to the display that has not returned `bound` after
  // it began (a hung X server or compositor) takes the display as gone:
  // the call returns, and onDisplayLost follows as when its server ends.
  // For an end that must not wait on the display; at any other time a slow
  // display is waited for. Any thread: a termination signal's watcher calls
  // it while the main thread may be waiting on the display. The first bound
  // given holds. A process that calls it ignores SIGPIPE.
  static void boundWaitsOnTheDisplay(TimeDelta bound);

  // Shows the window again and raises it, as the caller brings the
  // application forward itself: onBecomeActive does not follow.
  void restore();

  // Pixels per point, as configured or chosen.
  double scale() const { return scale_; }

  // Draws the application's windows now.
  void draw();
  uint64_t framesDrawn() const { return frames_; }

  // RunLoop::EventSource:
  void waitForWork(bool didWork, std::optional<TimeDelta> timeout) override;
  void wakeUp() override;

 private:
  DesktopWindow(SDL_Window* window, double scale, uint32_t wakeUpEvent);
  void handle(const SDL_Event& event);
  void close();
  Point toScreen(int x, int y) const;
  void handleFinger(const SDL_TouchFingerEvent& finger, uint32_t type);
  // True once the display is gone; the first time, says so and posts onDisplayLost.
  bool noticeDisplayLoss();
  // Handles the events that are there; whether there were any.
  bool handleEvents();
  // On X: until the display's connection has input, wakeUp() or `timeout`.
  void waitOnConnection(std::optional<TimeDelta> timeout);

  SDL_Window* window_;
  double scale_;
  uint32_t wakeUpEvent_;
  std::atomic<bool> wakeUpPending_{false};
  bool needsDraw_ = true;
  bool mouseDown_ = false;
  std::map<int64_t, Point> fingers_;  // on a touch screen, by finger id
  bool minimized_ = false;
  bool closed_ = false;
  uint64_t frames_ = 0;
  // On an X display whose loss the process outlives: its connection, and
  // the eventfd that wakeUp() writes to.
  int connectionFd_ = -1;
  int wakeFd_ = -1;
  bool displayLost_ = false;
};

}  // namespace kit
