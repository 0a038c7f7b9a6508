#pragma once

#include <chrono>
#include <type_traits>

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

// Watches the display of `window` when it is an X display: the descriptor of
// its connection (to wait on); -1, nothing done, for another driver or an
// Xlib that cannot outlive a display.
int watch(SDL_Window* window);

// Whether the watched display's connection broke, or its server hung up.
// From then on nothing may touch that display again, closing it included:
// Xlib would end the process after all.
bool lost();

// Once the window has closed its display.
void stop();

// From now on, a guarded call that has not returned `bound` after it began
// (a server that stopped answering: a hung X server or compositor) breaks
// the watched display's connection, from a thread of its own: the call
// returns as when the server goes, and lost() says so. For an end that must
// not wait on the display; at any other time a slow server is waited for.
// Any thread (a termination signal's watcher, while the window's thread
// waits on the display); the first bound given holds. A process that does
// this ignores SIGPIPE: Xlib may still be writing to the connection.
void boundCalls(std::chrono::milliseconds bound);

// Whether a guarded call is under way; any thread.
bool isCallUnderWayForTesting();

// Runs `call` (SDL calls on the window, on the thread that uses it) unless
// the connection is known to be broken; false when it was, or broke during
// the call. Xlib does not survive every call a loss cuts short (a reply cut
// off mid-way aborts it), so the rest of a call that finds the loss is
// skipped: no object with a destructor may live inside `call`.
bool guardedCall(void (*call)(void*), void* context);
template <typename Call>
bool guarded(Call&& call) {
  using Callable = std::remove_reference_t<Call>;
  return guardedCall([](void* context) { (*static_cast<Callable*>(context))(); },
                     const_cast<void*>(static_cast<const void*>(&call)));
}

}  // namespace X11ConnectionWatch
}  // namespace kit
