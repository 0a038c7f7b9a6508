#include "kit/linux/X11ConnectionWatch.h"

// SDL's window-system header brings Xlib's (and its macros: None, Bool,
// Status): this file is compiled on its own, not in a unity batch.
#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "kit/base/Log.h"
#include "kit/base/SharedLibrary.h"
#include "kit/linux/SdlLibrary.h"

namespace kit::X11ConnectionWatch {
namespace {

// The calls that reach the window's display, besides SDL's own. Its Xlib is
// the one opened here: the same library, already loaded by SDL.
struct Calls {
  std::string error;
  decltype(&::XSetIOErrorHandler) SetIOErrorHandler = nullptr;
  // Since libX11 1.7: without it, a broken connection always ends the process.
  decltype(&::XSetIOErrorExitHandler) SetIOErrorExitHandler = nullptr;
  decltype(&::SDL_GetWindowWMInfo) GetWindowWMInfo = nullptr;
};

const Calls& calls() {
  static const Calls found = [] {
    Calls x;
    SharedLibrary library("libX11.so.6");
    library.find("XSetIOErrorHandler", x.SetIOErrorHandler);
    library.find("XSetIOErrorExitHandler", x.SetIOErrorExitHandler);
    SharedLibrary sdlLibrary("libSDL2-2.0.so.0");
    sdlLibrary.find("SDL_GetWindowWMInfo", x.GetWindowWMInfo);
    if (!library.isOpen()) x.error = library.error();
    if (!sdlLibrary.isOpen()) x.error = sdlLibrary.error();
    return x;
  }();
  return found;
}

// Xlib's handlers are called on the thread whose call found the loss.
std::atomic<Display*> watched{nullptr};
std::atomic<bool> broke{false};
std::atomic<uint32_t> wakeUpEvent{0};
// The handler before ours, for the process's other displays. Set once,
// before any window is watched.
XIOErrorHandler previousHandler = nullptr;

int connectionBroke(Display* display) {
  if (display != watched.load()) return previousHandler ? previousHandler(display) : 0;
  broke = true;
  // A wait for events returns and finds the loss: SDL's queue is its own,
  // not the display's.
  SDL_Event event{};
  event.type = wakeUpEvent.load();
  sdl().PushEvent(&event);
  return 0;
}

void afterConnectionBroke(Display* display, void*) {
  // Returning keeps the process: the call that found the loss returns, and
  // Xlib fails its later calls on this display at once.
  if (display == watched.load()) return;
  // A display no longer watched (closing when its server went): as Xlib ends.
  std::exit(1);
}

}  // namespace

bool watch(SDL_Window* window, uint32_t event) {
  const Calls& x = calls();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!x.GetWindowWMInfo || !x.GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  if (!x.SetIOErrorHandler || !x.SetIOErrorExitHandler) {
    KIT_LOG(kWarning) << "display: losing it ends the app at once: " << x.error;
    return false;
  }
  static const bool installed = [&x] {
    previousHandler = x.SetIOErrorHandler(connectionBroke);
    return true;
  }();
  (void)installed;
  broke = false;
  wakeUpEvent = event;
  watched = info.info.x11.display;
  x.SetIOErrorExitHandler(info.info.x11.display, afterConnectionBroke, nullptr);
  return true;
}

bool lost() { return watched.load() != nullptr && broke.load(); }

void stop() { watched = nullptr; }

}  // namespace kit::X11ConnectionWatch
