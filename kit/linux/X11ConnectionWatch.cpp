#include "kit/linux/X11ConnectionWatch.h"

// SDL's window-system header brings Xlib's (and its macros: None, Bool,
// Status): this file is compiled on its own, not in a unity batch.
#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csetjmp>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "kit/base/Log.h"
#include "kit/base/SharedLibrary.h"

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
// The handler before ours, for the process's other displays. Set once,
// before any window is watched.
XIOErrorHandler previousHandler = nullptr;

// The guarded call under way on the thread that uses the window.
std::jmp_buf* guard = nullptr;
std::thread::id guardThread;

// Once calls are bounded: a watchdog of the guarded call under way, which
// breaks the connection of one that outlasts the bound.
class CallBound {
 public:
  // The machine's own time, not the app's installed clock: what is bounded
  // is a real server's silence, watched from a thread of its own.
  using Clock = std::chrono::steady_clock;

  void watch(int connection) {
    std::lock_guard lock(mutex_);
    if (connection_ >= 0) ::close(connection_);
    // A descriptor of our own for the same connection: the window's may be
    // closed, and its number taken by another file, while the watchdog runs.
    connection_ = ::fcntl(connection, F_DUPFD_CLOEXEC, 0);
    startWatchdog();
    changed_.notify_all();
  }

  void stop() {
    std::lock_guard lock(mutex_);
    if (connection_ >= 0) ::close(connection_);
    connection_ = -1;
  }

  void bound(std::chrono::milliseconds bound) {
    std::lock_guard lock(mutex_);
    if (bound_) return;
    bound_ = bound;
    startWatchdog();
  }

  // The outermost guarded call begins or ends.
  void callBegins() {
    std::lock_guard lock(mutex_);
    callStarted_ = Clock::now();
    if (bound_) changed_.notify_all();
  }
  void callEnds() {
    std::lock_guard lock(mutex_);
    callStarted_.reset();
  }
  bool isCallUnderWay() {
    std::lock_guard lock(mutex_);
    return callStarted_.has_value();
  }

 private:
  // Once there is both a bound and a connection to break.
  void startWatchdog() {
    if (!bound_ || connection_ < 0 || watchdog_.joinable()) return;
    try {
      watchdog_ = std::thread([this] { run(); });
    } catch (const std::system_error& error) {
      KIT_LOG(kWarning) << "display: waits on it stay unbounded: " << error.what();
    }
  }

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!callStarted_ || connection_ < 0) {
        changed_.wait(lock);
        continue;
      }
      const Clock::time_point due = *callStarted_ + *bound_;
      if (Clock::now() < due) {
        changed_.wait_until(lock, due);
        continue;
      }
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *callStarted_);
      KIT_LOG(kWarning) << "display: no answer for " << waited.count() << " ms; taken as gone";
      // Xlib's wait for the answer ends as when the server hangs up: the
      // call finds the connection broken and returns. Nothing of the
      // display is used again.
      broke = true;
      ::shutdown(connection_, SHUT_RDWR);
      // Nothing more to watch until a window watches another display.
      ::close(connection_);
      connection_ = -1;
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::chrono::milliseconds> bound_;
  int connection_ = -1;
  std::optional<Clock::time_point> callStarted_;
  std::thread watchdog_;
};

// Never destroyed: a window's thread left to the process's exit (its close
// outlasted its bound) may still be inside a guarded call as the exit runs
// the destructors of statics, and must find the bound as it was.
CallBound& callBound() {
  static CallBound& bound = *new CallBound;
  return bound;
}

int connectionBroke(Display* display) {
  // Inside a guarded call any connection of the window's (SDL keeps a
  // second one) means its server is gone; elsewhere only the watched one.
  const bool guardedHere = guard && guardThread == std::this_thread::get_id();
  if (!guardedHere && display != watched.load()) return previousHandler ? previousHandler(display) : 0;
  broke = true;
  // Back to the start of the call: what Xlib and SDL would do next relies
  // on the answer the server never gave. Nothing of the display is used again.
  if (guardedHere) std::longjmp(*guard, 1);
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

int watch(SDL_Window* window) {
  const Calls& x = calls();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!x.GetWindowWMInfo || !x.GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  if (!x.SetIOErrorHandler || !x.SetIOErrorExitHandler) {
    KIT_LOG(kWarning) << "display: losing it ends the app at once: " << x.error;
    return -1;
  }
  static const bool installed = [&x] {
    previousHandler = x.SetIOErrorHandler(connectionBroke);
    return true;
  }();
  (void)installed;
  broke = false;
  watched = info.info.x11.display;
  x.SetIOErrorExitHandler(info.info.x11.display, afterConnectionBroke, nullptr);
  callBound().watch(ConnectionNumber(info.info.x11.display));
  return ConnectionNumber(info.info.x11.display);
}

bool lost() {
  Display* display = watched.load();
  if (!display) return false;
  if (broke) return true;
  // The server hung up: seen before Xlib reads to the end of what it sent,
  // so that SDL handles no more events from a server that is gone (their
  // handlers ask it questions and would use answers it never gave).
  pollfd connection{ConnectionNumber(display), POLLRDHUP, 0};
  if (::poll(&connection, 1, 0) == 1 && (connection.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0) {
    broke = true;
  }
  return broke;
}

void stop() {
  watched = nullptr;
  callBound().stop();
}

void boundCalls(std::chrono::milliseconds bound) { callBound().bound(bound); }

bool isCallUnderWayForTesting() { return callBound().isCallUnderWay(); }

bool guardedCall(void (*call)(void*), void* context) {
  if (lost()) return false;
  std::jmp_buf jump;
  std::jmp_buf* const outer = guard;
  guard = &jump;
  guardThread = std::this_thread::get_id();
  // Volatile: read again after a jump back.
  volatile bool completed = false;
  if (!outer) callBound().callBegins();
  if (setjmp(jump) == 0) {
    call(context);
    completed = true;
  }
  if (!outer) callBound().callEnds();
  guard = outer;
  return completed && !broke;
}

}  // namespace kit::X11ConnectionWatch
