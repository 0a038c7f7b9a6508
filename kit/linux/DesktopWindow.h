#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kit/base/RunLoop.h"
#include "kit/gui/Geometry.h"

struct SDL_TouchFingerEvent;
union SDL_Event;

namespace kit {

// The application on a desktop: one SDL2 window of the main screen's size
// that shows the application's windows and feeds mouse, wheel, touch-screen
// and keyboard input to them as touches, scrolls, zooms (Ctrl with the wheel,
// a two-finger pinch) and typing. It is the main loop's event source, so
// tasks and input share the main thread, the window redraws only after
// something ran or happened, and an idle application sleeps.
//
// The main thread never waits on the display: every call to it (opening,
// events, showing frames, the clipboard, closing) is made on a display thread
// of the window's own. The main thread draws a frame with cairo and hands it
// over, the newest replacing one not yet shown, and takes the input the
// display thread passes on. A display that stops answering (a hung X server
// or compositor) holds up that thread only: timers, replies and owed work go
// on, and once it answers again it shows the newest frame.
//
// Main thread only (wakeUp() and boundWaitsOnTheDisplay() excepted). Install
// it on the loop for as long as it lives:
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
  // Closes the window on its thread and waits for that thread, for a few
  // seconds at most: a display that does not answer is taken as gone.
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
  // in order. Runs on a later turn of the main loop, once. A display that is
  // only slow to answer is not gone.
  std::function<void()> onDisplayLost;
  bool isDisplayLostForTesting() const { return displayLost_; }

  // From now on, a call to the display that has not returned `bound` after
  // it began (a hung X server or compositor) takes the display as gone:
  // the call returns, and onDisplayLost follows as when its server ends.
  // For an end that must not wait on the display; at any other time a slow
  // display is waited for, on the display thread. Any thread: a termination
  // signal's watcher calls it. The first bound given holds. A process that
  // calls it ignores SIGPIPE.
  static void boundWaitsOnTheDisplay(TimeDelta bound);

  // Shows the window again and raises it, as the caller brings the
  // application forward itself: onBecomeActive does not follow.
  void restore();

  // Pixels per point, as configured or chosen.
  double scale() const { return scale_; }

  // Draws the application's windows now and hands the picture to the display.
  void draw();
  // Frames drawn and handed over; frames the display has shown (a frame
  // replaced before it was shown never is).
  uint64_t framesDrawn() const { return frames_; }
  uint64_t framesShown() const;

  // Runs the main thread's side of the window (draws, takes input) until the
  // display thread has passed on every event SDL had queued when this was
  // called; false after `timeout` (real time) without that.
  bool flushEventsForTesting(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Runs `task` on the display thread, where SDL's state (the keyboard's
  // modifiers, say) is read and written, then flushes as above.
  bool runOnDisplayThreadForTesting(std::function<void()> task,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // RunLoop::EventSource:
  void waitForWork(bool didWork, std::optional<TimeDelta> timeout) override;
  void wakeUp() override;

  class DisplayThread;  // Opaque; the display thread's side, shared with it.

 private:
  DesktopWindow(std::shared_ptr<DisplayThread> display, double scale);
  void handle(const SDL_Event& event, uint16_t modifiers);
  void close();
  Point toScreen(int x, int y) const;
  void handleFinger(const SDL_TouchFingerEvent& finger, uint32_t type);
  // Handles what the display thread passed on; whether there was anything
  // (its loss included: the first time, says so and posts onDisplayLost).
  bool handleArrived();

  std::shared_ptr<DisplayThread> display_;
  double scale_;
  bool needsDraw_ = true;
  bool mouseDown_ = false;
  std::map<int64_t, Point> fingers_;  // on a touch screen, by finger id
  bool minimized_ = false;
  bool closed_ = false;
  uint64_t frames_ = 0;
  bool displayLost_ = false;
};

}  // namespace kit
