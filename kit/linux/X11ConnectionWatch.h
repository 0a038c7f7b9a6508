#pragma once

#include <cstdint>

struct SDL_Window;

namespace kit {

// Xlib ends the process when its connection to a display breaks (the X
// server went: a logout, a power-off), from inside whatever call found it.
// For the one display a window is on, this keeps the process alive: the call
// returns, Xlib's later calls on that display fail at once, and lost() says
// so. What the process still has to do (an orderly end) goes on without the
// window.
//
// One watched display per process (Xlib's handlers are the process's); a
// window starts watching its display when it opens and stops when it closes
// it. The calls are made on the thread that uses the window.
namespace X11ConnectionWatch {

// Watches the display of `window` when it is an X display; false (nothing
// done) for another driver, or an Xlib that cannot outlive a display. On a
// loss, `wakeUpEvent` is pushed on SDL's queue, so that a wait for events
// returns to notice it.
bool watch(SDL_Window* window, uint32_t wakeUpEvent);

// Whether the watched display's connection broke. From then on nothing may
// touch that display again, closing it included: Xlib would end the process
// after all.
bool lost();

// Before the window closes its display in order; a loss found meanwhile ends
// the process as Xlib would.
void stop();

}  // namespace X11ConnectionWatch
}  // namespace kit
