#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "kit/gui/Image.h"

typedef struct _XDisplay Display;

namespace kit::testing {

// A virtual X server for tests that run a real window: Xvfb on a display
// number of its own, a connection to it, and what a person does with a mouse
// (clicks through the XTest extension, so they reach the program as real
// input) and a window manager (the close button). Destroying it ends the
// server. Tests skip when Xvfb is not installed.
class XvfbServer {
 public:
  static bool isInstalled();

  explicit XvfbServer(int width = 800, int height = 1200);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool started() const { return display_ != nullptr; }
  // Ends the server now, as a logout or power-off does: every window on it
  // goes, and so does every program's connection to it. A server told to
  // stop answering is continued first, so that it can end.
  void stop();
  // Stops the server's process (SIGSTOP), as a hung X server or compositor:
  // every connection stays open and nothing is answered until resume().
  // Returns once the process has stopped. Only
  // the destructor, stop() and resume() may use this object meanwhile: its
  // own calls would wait for an answer too.
  void stopAnswering();
  void resume();

  // ":N", for DISPLAY.
  const std::string& displayName() const { return name_; }

  // The mapped top-level window of that title; 0 when none shows within `timeout`.
  unsigned long waitForWindow(const std::string& title, std::chrono::milliseconds timeout);
  // Where the window is on the screen, in pixels: x, y, width, height.
  struct Bounds {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };
  Bounds bounds(unsigned long window);
  // The window's pixels as the screen shows them now (opaque).
  Image capture(unsigned long window);
  // Waits until the window shows something other than `before`; the new picture, or null on time-out.
  Image waitForChange(unsigned long window, const Image& before, std::chrono::milliseconds timeout);
  // A left click at pixel (x, y) of the window.
  void click(unsigned long window, int x, int y);
  // The same click on a window without the focus, passed on as a desktop that
  // focuses a window on click does: the window takes the focus and, at once,
  // the click.
  void clickToFocus(unsigned long window, int x, int y);
  // A left-button drag from (fromX, fromY) to (toX, toY) of the window, moving in small steps.
  void drag(unsigned long window, int fromX, int fromY, int toX, int toY);
  // Presses and releases the keys of `text` (digits and Latin letters) in
  // turn, as typed on the keyboard, into whatever has the focus.
  void typeText(const std::string& text);
  // What a window manager's close button sends.
  void requestClose(unsigned long window);
  // What a window manager does when the window is minimised or shown again:
  // it marks the window's state as hidden, or no longer.
  void setMinimized(unsigned long window, bool minimized);

 private:
  pid_t pid_ = -1;
  std::string name_;
  Display* display_ = nullptr;
  bool answering_ = true;
};

}  // namespace kit::testing
