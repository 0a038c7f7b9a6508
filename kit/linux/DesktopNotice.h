#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace kit {

// What a person who started the app from the desktop must read before it
// ends, as they see no terminal: a notification of the desktop's notification
// server and a message box, both from a process of its own, so that the
// caller returns at once and waits for neither. Either may be missing (no
// session bus or server, no display); what cannot be shown costs nothing. The
// box goes when the person closes it, or after `bound` at the latest.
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

}  // namespace kit
