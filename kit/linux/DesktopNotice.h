#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "kit/gui/Geometry.h"
#include "kit/gui/Image.h"

namespace kit {

// What a person who started the app from the desktop must read before it
// ends, as they see no terminal: a notification of the desktop's notification
// server and a small window of the notice's own, both from a process of its
// own, so that the caller returns at once and waits for neither. Either may be
// missing (no session bus or server, no display); what cannot be shown costs
// nothing. The window goes when the person closes it, or after `bound` at the
// latest, and with it every process the notice made.
struct DesktopNotice {
  std::string title;
  std::string text;
  std::string desktopId;  // the desktop entry the notification server names the app by
  std::chrono::seconds bound{60};
};

// False when the notice's process could not be started. It is a new run of
// this program (the program calls showDesktopNoticeIfAsked() first thing).
bool showDesktopNotice(const DesktopNotice& notice);

// In the run showDesktopNotice() starts: shows the notice and gives the
// program's exit status. Nullopt for any other command line.
std::optional<int> showDesktopNoticeIfAsked(int argc, char** argv);

// The notice's window, in points: the title and the text drawn with the
// app's own fonts (a desktop's message box draws with the display server's
// fonts, which may have no Chinese), and under them the button "确定" that
// closes it.
struct DesktopNoticeLayout {
  // Null when the app's fonts have no glyph for a character of the title or
  // the text: such a window would not say what it must, so none is shown.
  static std::optional<DesktopNoticeLayout> of(const DesktopNotice& notice);

  // The window's picture at `scale` pixels per point (opaque).
  Image draw(const DesktopNotice& notice, double scale) const;

  Size size;
  Rect title;
  Rect text;
  Rect button;
};

}  // namespace kit
