#include "kit/linux/DesktopWindow.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "kit/base/AppContext.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/Application.h"
#include "kit/gui/Image.h"
#include "kit/gui/Keyboard.h"
#include "kit/gui/Pasteboard.h"
#include "kit/gui/Renderer.h"
#include "kit/gui/Screen.h"
#include "kit/gui/TextInput.h"
#include "kit/gui/Touch.h"
#include "kit/gui/View.h"
#include "kit/gui/Window.h"
#include "kit/linux/SdlLibrary.h"
#include "kit/linux/X11ConnectionWatch.h"

namespace kit {

namespace {

// Points one notch of the mouse wheel scrolls.
constexpr double kWheelStep = 40;
// How much one notch of the wheel with Ctrl held zooms in.
constexpr double kWheelZoomStep = 1.25;

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::open(const Config& config, std::string* error) {
  if (!sdl().loaded) {
    if (error) *error = "cannot open a window: " + sdl().error;
    return nullptr;
  }
  // A click that brings the window into focus is a tap too, as a finger's would be.
  sdl().SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Clicks count as a double tap within the time views wait for one.
  sdl().SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME,
                std::to_string(static_cast<int>(std::lround(kDoubleTapInterval * 1000))).c_str());
  // Only drivers that show a window on a display: without one SDL would fall
  // back to an offscreen driver, and the app would run where nobody sees it.
  // SDL_VIDEODRIVER in the environment still wins.
  // The frame is drawn by cairo and copied into the window as it is: no GPU
  // renderer (on a machine without one, its software stand-in costs a
  // hundred megabytes and a thread per core).
  sdl().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  sdl().SetHintWithPriority(SDL_HINT_VIDEODRIVER, wayland && *wayland ? "wayland,x11" : "x11", SDL_HINT_DEFAULT);
  if (sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
    const char* display = std::getenv("DISPLAY");
    if (error) *error = std::string("cannot open a window on display ") + (display ? display : "") + ": " + sdl().GetError();
    return nullptr;
  }
  const Size size = Screen::main().bounds().size();
  // The first display's area without panels and docks; the whole display
  // when that is not known.
  SDL_Rect usable{0, 0, 0, 0};
  if (sdl().GetDisplayUsableBounds(0, &usable) != 0 || usable.h <= 0) sdl().GetDisplayBounds(0, &usable);
  const double scale = config.scale ? *config.scale : fittingScale(size.height, usable.h);
  const int width = static_cast<int>(std::lround(size.width * scale));
  const int height = static_cast<int>(std::lround(size.height * scale));
  // Centred, but never with its top (where the navigation bar is) above the
  // usable area: a window taller than the display hangs off its bottom.
  int x = SDL_WINDOWPOS_UNDEFINED;
  int y = SDL_WINDOWPOS_UNDEFINED;
  if (usable.w > 0 && usable.h > 0) {
    x = usable.x + std::max(0, (usable.w - width) / 2);
    y = usable.y + std::max(0, (usable.h - height) / 2);
  }
  SDL_Window* window = sdl().CreateWindow(config.title.c_str(), x, y, width, height, SDL_WINDOW_SHOWN);
  if (window && usable.h > 0) {
    // A window manager's title bar sits above the window's own top.
    int top = 0;
    if (sdl().GetWindowBordersSize(window, &top, nullptr, nullptr, nullptr) == 0 && y - top < usable.y) {
      sdl().SetWindowPosition(window, x, usable.y + top);
    }
  }
  const uint32_t wakeUpEvent = window ? sdl().RegisterEvents(1) : static_cast<uint32_t>(-1);
  if (!window || wakeUpEvent == static_cast<uint32_t>(-1)) {
    if (error) *error = std::string("cannot open a window: ") + sdl().GetError();
    if (window) sdl().DestroyWindow(window);
    sdl().QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // Typing, composed text of input methods included, arrives as text events.
  sdl().StartTextInput();
  auto desktop = std::unique_ptr<DesktopWindow>(new DesktopWindow(window, scale, wakeUpEvent));
  // On X the window waits on the display's connection itself, and is woken
  // through a descriptor of its own: SDL's wait is woken by a message over a
  // second connection to the X server, and one sent after the server has
  // gone would end the process.
  desktop->connectionFd_ = X11ConnectionWatch::watch(window);
  if (desktop->connectionFd_ >= 0) {
    desktop->wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (desktop->wakeFd_ < 0) {
      X11ConnectionWatch::stop();
      desktop->connectionFd_ = -1;
    }
  }
  return desktop;
}

double DesktopWindow::fittingScale(double heightInPoints, int usableHeightInPixels) {
  // An unknown height (0) keeps the phone's own scale.
  return usableHeightInPixels > 0 && usableHeightInPixels < heightInPoints * 2 ? 1 : 2;
}

DesktopWindow::DesktopWindow(SDL_Window* window, double scale, uint32_t wakeUpEvent)
    : window_(window), scale_(scale), wakeUpEvent_(wakeUpEvent) {
  // Typing comes from the desktop's keyboard; no keyboard frame covers the window.
  Keyboard::shared().setOnScreen(false);
  // What the app copies goes to the desktop's clipboard too.
  Pasteboard::general().systemClipboard = [](const std::string& text) {
    int result = -1;
    const char* copied = text.c_str();
    X11ConnectionWatch::guarded([&result, copied] { result = sdl().SetClipboardText(copied); });
    if (result != 0) KIT_LOG(kWarning) << "cannot copy to the clipboard: " << sdl().GetError();
  };
}

DesktopWindow::~DesktopWindow() {
  if (AppContext* context = AppContext::currentOrNull()) {
    if (Pasteboard* pasteboard = context->existingSingleton<Pasteboard>()) pasteboard->systemClipboard = nullptr;
  }
  // Closing a display that is gone would make Xlib end the process: the
  // window and SDL's video stay as they are, for the few moments the
  // process has left.
  if (wakeFd_ >= 0) ::close(wakeFd_);
  if (noticeDisplayLoss()) return;
  SDL_Window* const window = window_;
  const bool closed = X11ConnectionWatch::guarded([window] {
    sdl().StopTextInput();
    sdl().DestroyWindow(window);
    sdl().QuitSubSystem(SDL_INIT_VIDEO);
  });
  if (connectionFd_ >= 0) X11ConnectionWatch::stop();
  // The input-method connection over D-Bus goes only with SDL as a whole.
  if (closed && sdl().WasInit(SDL_INIT_EVERYTHING) == 0) sdl().Quit();
}

void DesktopWindow::boundWaitsOnTheDisplay(TimeDelta bound) {
  X11ConnectionWatch::boundCalls(std::chrono::ceil<std::chrono::milliseconds>(bound));
}

void DesktopWindow::restore() {
  if (displayLost_) return;
  minimized_ = false;
  SDL_Window* const window = window_;
  X11ConnectionWatch::guarded([window] {
    sdl().RestoreWindow(window);
    sdl().RaiseWindow(window);
  });
  needsDraw_ = true;
}

void DesktopWindow::draw() {
  needsDraw_ = false;
  if (noticeDisplayLoss()) return;
  const Image frame = Renderer::renderScreen(scale_);
  const Bitmap* bitmap = frame.bitmap();
  bool shown = false;
  if (bitmap) {
    SDL_Window* const window = window_;
    X11ConnectionWatch::guarded([&shown, window, bitmap] { shown = showOnWindow(window, *bitmap); });
  }
  if (!shown) {
    if (noticeDisplayLoss()) return;
    KIT_LOG(kWarning) << "cannot draw the window: " << sdl().GetError();
    return;
  }
  if (frames_++ == 0) KIT_LOG(kInfo) << "first frame drawn";
  // Input methods place their candidate list under the focused field.
  if (TextInput* input = Application::shared().focusedTextInput()) {
    if (auto* view = dynamic_cast<View*>(input); view && view->window()) {
      const Rect r = view->convertRectToView(view->bounds(), nullptr);
      const Point origin = view->window()->frame().origin();
      SDL_Rect area{static_cast<int>((r.x + origin.x) * scale_), static_cast<int>((r.y + origin.y) * scale_),
                    static_cast<int>(r.width * scale_), static_cast<int>(r.height * scale_)};
      X11ConnectionWatch::guarded([&area] { sdl().SetTextInputRect(&area); });
    }
  }
}

void DesktopWindow::waitForWork(bool didWork, std::optional<TimeDelta> timeout) {
  const bool wasLost = displayLost_;
  if (didWork) needsDraw_ = true;
  if (needsDraw_ && !minimized_) draw();
  if (connectionFd_ >= 0) {
    // The loss is news for the loop: onDisplayLost waits for its next turn.
    if (handleEvents() || displayLost_ != wasLost) return;
    waitOnConnection(timeout);
    handleEvents();
    return;
  }
  SDL_Event event;
  bool got;
  if (!timeout) {
    got = sdl().WaitEvent(&event) == 1;
  } else if (timeout->count() <= 0) {
    got = sdl().PollEvent(&event) == 1;
  } else {
    // Rounded up: waking before a timer is due would only spin.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*timeout).count();
    got = sdl().WaitEventTimeout(&event, static_cast<int>(std::min<int64_t>(ms, 1 << 30))) == 1;
  }
  while (got) {
    handle(event);
    got = sdl().PollEvent(&event) == 1;
  }
}

bool DesktopWindow::handleEvents() {
  bool handled = false;
  SDL_Event event;
  int got = 0;
  const auto poll = [&got, &event] { got = sdl().PollEvent(&event); };
  // Each call may be the one that finds the display gone: nothing more goes to it.
  while (!noticeDisplayLoss() && X11ConnectionWatch::guarded(poll) && got == 1) {
    handle(event);
    handled = true;
  }
  return handled;
}

void DesktopWindow::waitOnConnection(std::optional<TimeDelta> timeout) {
  int ms = -1;
  if (timeout) {
    // Rounded up: waking before a timer is due would only spin.
    ms = static_cast<int>(std::clamp<int64_t>(std::chrono::ceil<std::chrono::milliseconds>(*timeout).count(), 0, 1 << 30));
  }
  // Once the display is gone, only a wake-up or the time ends the wait.
  pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {connectionFd_, POLLIN, 0}};
  ::poll(fds, displayLost_ ? 1 : 2, ms);
  uint64_t wakeUps = 0;
  [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &wakeUps, sizeof wakeUps);
}

bool DesktopWindow::noticeDisplayLoss() {
  if (displayLost_) return true;
  if (connectionFd_ < 0 || !X11ConnectionWatch::lost()) return false;
  displayLost_ = true;
  KIT_LOG(kWarning) << "display: gone (its X server ended or stopped answering); the app goes on without its window";
  // What the app copies stays in the app.
  if (AppContext* context = AppContext::currentOrNull()) {
    if (Pasteboard* pasteboard = context->existingSingleton<Pasteboard>()) pasteboard->systemClipboard = nullptr;
  }
  // On a later turn: this runs inside the loop's wait.
  if (onDisplayLost) MainQueue::post(onDisplayLost);
  return true;
}

void DesktopWindow::wakeUp() {
  if (wakeFd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    return;
  }
  // One wake-up event at a time is enough: the loop takes every post when it wakes.
  if (wakeUpPending_.exchange(true)) return;
  SDL_Event event{};
  event.type = wakeUpEvent_;
  sdl().PushEvent(&event);
}

void DesktopWindow::close() {
  // Closing the last window brings a quit event too; the application ends once.
  if (closed_) return;
  closed_ = true;
  if (onClose) onClose();
}

Point DesktopWindow::toScreen(int x, int y) const { return {x / scale_, y / scale_}; }

namespace {

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

void DesktopWindow::handleFinger(const SDL_TouchFingerEvent& finger, uint32_t type) {
  // A touch screen's fingers come in the window's fractions; the first one
  // also moves the pointer, which makes the taps and drags. Two fingers
  // pinch: the pointer's touch is cancelled and their spread zooms.
  const Size size = Screen::main().bounds().size();
  const Point at{finger.x * size.width, finger.y * size.height};
  if (type == SDL_FINGERUP) {
    fingers_.erase(finger.fingerId);
    return;
  }
  const auto pair = [this] {
    auto it = fingers_.begin();
    const Point a = it->second;
    return std::pair<Point, Point>{a, (++it)->second};
  };
  std::optional<std::pair<Point, Point>> before;
  if (fingers_.size() >= 2) before = pair();
  fingers_[finger.fingerId] = at;
  if (fingers_.size() < 2) return;
  if (mouseDown_) {
    mouseDown_ = false;
    Application::shared().sendTouch(TouchPhase::kCancelled, at);
  }
  if (type != SDL_FINGERMOTION || !before) return;
  const auto [a, b] = pair();
  const double was = distance(before->first, before->second);
  const double now = distance(a, b);
  if (was < 1 || now < 1) return;
  Application::shared().sendZoom({(a.x + b.x) / 2, (a.y + b.y) / 2}, now / was);
}

void DesktopWindow::handle(const SDL_Event& event) {
  Application& app = Application::shared();
  if (event.type == wakeUpEvent_) {
    wakeUpPending_ = false;
    return;
  }
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button != SDL_BUTTON_LEFT) return;
      // A second finger on the screen makes the first one's pointer a pinch.
      if (fingers_.size() >= 2) return;
      mouseDown_ = true;
      app.sendTouch(TouchPhase::kBegan, toScreen(event.button.x, event.button.y), std::max<int>(1, event.button.clicks));
      break;
    case SDL_MOUSEMOTION:
      if (!mouseDown_) return;
      app.sendTouch(TouchPhase::kMoved, toScreen(event.motion.x, event.motion.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button != SDL_BUTTON_LEFT || !mouseDown_) return;
      mouseDown_ = false;
      app.sendTouch(TouchPhase::kEnded, toScreen(event.button.x, event.button.y));
      break;
    case SDL_MOUSEWHEEL: {
#if SDL_VERSION_ATLEAST(2, 26, 0)
      const int x = event.wheel.mouseX, y = event.wheel.mouseY;
#else
      int x = 0, y = 0;
      sdl().GetMouseState(&x, &y);
#endif
      const double sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
      // Ctrl with the wheel zooms, wheel up zooming in, as pictures do on a desktop.
      if (sdl().GetModState() & KMOD_CTRL) {
        if (event.wheel.y != 0) app.sendZoom(toScreen(x, y), std::pow(kWheelZoomStep, sign * event.wheel.y));
        break;
      }
      // Wheel up shows what is above: the content offset goes down.
      Point delta{sign * event.wheel.x * kWheelStep, -sign * event.wheel.y * kWheelStep};
      // With shift held, the wheel scrolls sideways.
      if (sdl().GetModState() & KMOD_SHIFT) delta = {delta.y, delta.x};
      app.sendScroll(toScreen(x, y), delta);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      handleFinger(event.tfinger, event.type);
      break;
    case SDL_TEXTINPUT:
      if (TextInput* input = app.focusedTextInput()) input->insertText(event.text.text);
      break;
    case SDL_KEYDOWN: {
      TextInput* input = app.focusedTextInput();
      if (!input) return;
      const SDL_Keycode key = event.key.keysym.sym;
      if (key == SDLK_BACKSPACE) input->deleteBackward();
      if (key == SDLK_RETURN || key == SDLK_KP_ENTER) input->returnKey();
      break;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
          if (minimized_) return;
          minimized_ = true;
          if (onEnterBackground) onEnterBackground();
          return;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
          if (!minimized_) break;
          minimized_ = false;
          if (onBecomeActive) onBecomeActive();
          break;
        case SDL_WINDOWEVENT_CLOSE:
          close();
          return;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          break;
        default:
          return;  // focus, pointer crossing, moves: the picture stays
      }
      break;
    case SDL_QUIT:
      close();
      return;
    default:
      return;
  }
  needsDraw_ = true;
}

}  // namespace kit
