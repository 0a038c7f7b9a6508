#include "kit/linux/DesktopWindow.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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

// The display thread: makes every call to the display, so that a display
// that does not answer holds up nothing else. It opens the window, shows the
// newest frame it was handed, copies the desktop's input for the main thread,
// and at the end closes the window. Shared between the window (main thread)
// and the thread; the members under `mutex_` are how they talk.
class DesktopWindow::DisplayThread : public std::enable_shared_from_this<DisplayThread> {
 public:
  // An event as the display passed it on, with what the main thread needs
  // of the display's state at that moment.
  struct Input {
    SDL_Event event;
    uint16_t modifiers = 0;
  };
  // What the main thread takes from the display thread.
  struct Arrived {
    std::vector<Input> inputs;
    bool lost = false;
  };

  ~DisplayThread() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
  }

  // Starts the thread, which opens the window; waits for the outcome. The
  // scale chosen, or nullopt with `error` set.
  std::optional<double> start(const Config& config, Size size, std::string* error) {
    std::promise<Opened> promise;
    std::future<Opened> opened = promise.get_future();
    try {
      thread_ = std::thread([self = shared_from_this(), config, size, promise = std::move(promise)]() mutable {
        self->run(config, size, std::move(promise));
      });
    } catch (const std::system_error& failure) {
      if (error) *error = std::string("cannot open a window: ") + failure.what();
      return std::nullopt;
    }
    Opened outcome = opened.get();
    if (!outcome.scale) {
      thread_.join();
      if (error) *error = outcome.error;
    }
    return outcome.scale;
  }

  // Main thread: asks for the end, and waits for the thread, with a bound.
  void close() {
    {
      std::lock_guard lock(mutex_);
      asked_.closing = true;
    }
    wakeDisplay();
    // The window's close must not wait on a display that does not answer:
    // past the bound the call in progress returns, and the display is left as
    // it is.
    X11ConnectionWatch::boundCalls(kCloseBound);
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, kCloseWait, [this] { return finished_; })) {
      lock.unlock();
      thread_.join();
      return;
    }
    lock.unlock();
    KIT_LOG(kWarning) << "display: its thread did not end within " << kCloseWait.count() << " ms; left to the exit";
    thread_.detach();
  }

  // Any thread.
  void present(std::shared_ptr<const Bitmap> frame, std::optional<SDL_Rect> textArea) {
    {
      std::lock_guard lock(mutex_);
      // The newest wins: nothing queues up behind a display that does not answer.
      asked_.frame = std::move(frame);
      asked_.textArea = textArea;
    }
    wakeDisplay();
  }
  void copy(const std::string& text) {
    {
      std::lock_guard lock(mutex_);
      asked_.clipboard = text;
    }
    wakeDisplay();
  }
  void restore() {
    {
      std::lock_guard lock(mutex_);
      asked_.restore = true;
    }
    wakeDisplay();
  }
  void runForTesting(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      asked_.tasksForTesting.push_back(std::move(task));
    }
    wakeDisplay();
  }
  uint64_t askFlush() {
    uint64_t asked = 0;
    {
      std::lock_guard lock(mutex_);
      asked = ++asked_.flushes;
    }
    wakeDisplay();
    return asked;
  }

  Arrived take() {
    Arrived arrived;
    std::lock_guard lock(mutex_);
    arrived.inputs.swap(inputs_);
    arrived.lost = lost_;
    return arrived;
  }
  uint64_t flushesDone() {
    std::lock_guard lock(mutex_);
    return flushesDone_;
  }

  // Main thread: until the display thread passed something on, wakeUpMain()
  // or `timeout`.
  void waitForNews(std::optional<TimeDelta> timeout) {
    std::unique_lock lock(mutex_);
    const auto hasNews = [this] { return news_; };
    if (!timeout) {
      changed_.wait(lock, hasNews);
    } else if (timeout->count() > 0) {
      // Rounded up: waking before a timer is due would only spin.
      changed_.wait_for(lock, std::chrono::ceil<std::chrono::milliseconds>(*timeout), hasNews);
    }
    news_ = false;
  }
  // Any thread.
  void wakeUpMain() {
    {
      std::lock_guard lock(mutex_);
      news_ = true;
    }
    changed_.notify_all();
  }

  uint64_t framesShown() const { return shown_.load(); }

 private:
  struct Opened {
    std::optional<double> scale;
    std::string error;
  };
  // What the main thread asks of the display thread, under `mutex_`; the
  // thread takes it all at once.
  struct Asked {
    std::shared_ptr<const Bitmap> frame;
    std::optional<SDL_Rect> textArea;
    std::optional<std::string> clipboard;
    bool restore = false;
    std::vector<std::function<void()>> tasksForTesting;
    bool closing = false;
    uint64_t flushes = 0;
  };

  // The bound on each call to the display while the window closes, and the
  // longest the main thread waits for the thread to end.
  static constexpr std::chrono::milliseconds kCloseBound{1000};
  static constexpr std::chrono::milliseconds kCloseWait{3000};

  void run(const Config& config, Size size, std::promise<Opened> promise) {
    Opened opened = openWindow(config, size);
    const bool open = opened.scale.has_value();
    promise.set_value(std::move(opened));
    if (open) {
      serve();
      closeWindow();
    }
    // SDL keeps state per thread (its error text) that it frees only for its own threads.
    sdl().TLSCleanup();
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    changed_.notify_all();
  }

  Opened openWindow(const Config& config, Size size) {
    Opened opened;
    // Only the window's close asks the application to end: termination
    // signals are the application's own to handle, never a quiet close.
    sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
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
      opened.error = std::string("cannot open a window on display ") + (display ? display : "") + ": " + sdl().GetError();
      return opened;
    }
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
      opened.error = std::string("cannot open a window: ") + sdl().GetError();
      if (window) sdl().DestroyWindow(window);
      sdl().QuitSubSystem(SDL_INIT_VIDEO);
      return opened;
    }
    // Typing, composed text of input methods included, arrives as text events.
    sdl().StartTextInput();
    window_ = window;
    wakeUpEvent_ = wakeUpEvent;
    // On X the thread waits on the display's connection itself, and is woken
    // through a descriptor of its own: SDL's wait is woken by a message over a
    // second connection to the X server, and one sent after the server has
    // gone would end the process.
    connectionFd_ = X11ConnectionWatch::watch(window);
    if (connectionFd_ >= 0) {
      wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      if (wakeFd_ < 0) {
        X11ConnectionWatch::stop();
        connectionFd_ = -1;
      }
    }
    opened.scale = scale;
    return opened;
  }

  // Until the main thread asks for the end.
  void serve() {
    std::vector<Input> inputs;
    bool lost = false;
    for (;;) {
      Asked asked;
      {
        std::lock_guard lock(mutex_);
        asked = std::exchange(asked_, Asked{});
        // The end and the flushes, once asked, stay asked.
        asked_.closing = asked.closing;
        asked_.flushes = asked.flushes;
      }
      if (asked.closing) return;
      if (!lost) {
        carryOut(asked);
        pumpEvents(inputs);
        lost = X11ConnectionWatch::lost();
      }
      // Passed on at once, the events of this turn with the answer to the
      // flushes asked before they were taken.
      {
        std::lock_guard lock(mutex_);
        const bool news = !inputs.empty() || lost != lost_ || asked.flushes != flushesDone_;
        inputs_.insert(inputs_.end(), inputs.begin(), inputs.end());
        lost_ = lost;
        flushesDone_ = asked.flushes;
        if (news) news_ = true;
      }
      inputs.clear();
      changed_.notify_all();
      waitForWork(lost, inputs);
    }
  }

  void carryOut(const Asked& asked) {
    for (const std::function<void()>& task : asked.tasksForTesting) task();
    SDL_Window* const window = window_;
    if (asked.restore) {
      X11ConnectionWatch::guarded([window] {
        sdl().RestoreWindow(window);
        sdl().RaiseWindow(window);
      });
    }
    if (asked.clipboard) {
      int result = -1;
      const char* copied = asked.clipboard->c_str();
      X11ConnectionWatch::guarded([&result, copied] { result = sdl().SetClipboardText(copied); });
      if (result != 0 && !X11ConnectionWatch::lost()) {
        KIT_LOG(kWarning) << "cannot copy to the clipboard: " << sdl().GetError();
      }
    }
    if (!asked.frame) return;
    bool shown = false;
    const Bitmap* bitmap = asked.frame.get();
    X11ConnectionWatch::guarded([&shown, window, bitmap] { shown = showOnWindow(window, *bitmap); });
    if (!shown) {
      if (!X11ConnectionWatch::lost()) KIT_LOG(kWarning) << "cannot draw the window: " << sdl().GetError();
      return;
    }
    if (shown_.fetch_add(1) == 0) KIT_LOG(kInfo) << "first frame drawn";
    // Input methods place their candidate list under the focused field.
    if (asked.textArea) {
      const SDL_Rect area = *asked.textArea;
      X11ConnectionWatch::guarded([&area] { sdl().SetTextInputRect(const_cast<SDL_Rect*>(&area)); });
    }
  }

  // Copies the events that are there into `inputs`, until the display is found gone.
  void pumpEvents(std::vector<Input>& inputs) {
    SDL_Event event;
    int got = 0;
    const auto poll = [&got, &event] { got = sdl().PollEvent(&event); };
    // SDL ends a round of polling at a mark it queued when the round began,
    // and a wait for an event may take one from before a mark it left queued:
    // what came in behind that mark (input read while the thread waited,
    // events pushed from other threads) would wait for the display's next
    // event. A second round, whose mark goes behind all that is queued, takes it.
    for (int round = 0; round < 2; ++round) {
      // Each call may be the one that finds the display gone: nothing more goes to it.
      while (!X11ConnectionWatch::lost() && X11ConnectionWatch::guarded(poll) && got == 1) passOn(event, inputs);
    }
  }

  void passOn(const SDL_Event& event, std::vector<Input>& inputs) {
    if (event.type == wakeUpEvent_) {
      wakeUpPending_ = false;
      return;
    }
    switch (event.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEMOTION:
      case SDL_MOUSEWHEEL:
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP:
      case SDL_TEXTINPUT:
      case SDL_KEYDOWN:
      case SDL_WINDOWEVENT:
      case SDL_QUIT:
        // The modifiers as they were with this event, not when the main thread gets to it.
        inputs.push_back({event, static_cast<uint16_t>(sdl().GetModState())});
        return;
      default:
        return;
    }
  }

  // Until the main thread asks for something or, while the display is
  // there, it has input.
  void waitForWork(bool lost, std::vector<Input>& inputs) {
    if (connectionFd_ >= 0) {
      {
        std::lock_guard lock(mutex_);
        if (hasWorkLocked()) return;
      }
      // Once the display is gone, only a wake-up ends the wait.
      pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {connectionFd_, POLLIN, 0}};
      ::poll(fds, lost ? 1 : 2, -1);
      uint64_t wakeUps = 0;
      [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &wakeUps, sizeof wakeUps);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      if (hasWorkLocked()) return;
    }
    SDL_Event event;
    if (sdl().WaitEvent(&event) == 1) passOn(event, inputs);
  }

  bool hasWorkLocked() const {
    return asked_.frame || asked_.clipboard || asked_.restore || asked_.closing || asked_.flushes != flushesDone_ ||
           !asked_.tasksForTesting.empty();
  }

  void wakeDisplay() {
    if (wakeFd_ >= 0) {
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
      return;
    }
    // One wake-up event at a time is enough: the thread looks at everything asked when it wakes.
    if (wakeUpPending_.exchange(true)) return;
    SDL_Event event{};
    event.type = wakeUpEvent_;
    sdl().PushEvent(&event);
  }

  void closeWindow() {
    // Closing a display that is gone would make Xlib end the process: the
    // window and SDL's video stay as they are, for the few moments the
    // process has left.
    bool closed = false;
    if (!X11ConnectionWatch::lost()) {
      SDL_Window* const window = window_;
      closed = X11ConnectionWatch::guarded([window] {
        sdl().StopTextInput();
        sdl().DestroyWindow(window);
        sdl().QuitSubSystem(SDL_INIT_VIDEO);
      });
    }
    if (connectionFd_ >= 0) X11ConnectionWatch::stop();
    // The input-method connection over D-Bus goes only with SDL as a whole.
    if (closed && sdl().WasInit(SDL_INIT_EVERYTHING) == 0) sdl().Quit();
  }

  // Set while the thread opens the window, before anyone else reads them.
  SDL_Window* window_ = nullptr;
  uint32_t wakeUpEvent_ = static_cast<uint32_t>(-1);
  // On an X display whose loss the process outlives: its connection, and
  // the eventfd that wakes the thread.
  int connectionFd_ = -1;
  int wakeFd_ = -1;
  std::atomic<bool> wakeUpPending_{false};
  std::atomic<uint64_t> shown_{0};

  std::mutex mutex_;
  std::condition_variable changed_;
  Asked asked_;
  // Passed on by the display thread.
  std::vector<Input> inputs_;
  bool lost_ = false;
  uint64_t flushesDone_ = 0;
  bool news_ = false;
  bool finished_ = false;

  std::thread thread_;
};

std::unique_ptr<DesktopWindow> DesktopWindow::open(const Config& config, std::string* error) {
  if (!sdl().loaded) {
    if (error) *error = "cannot open a window: " + sdl().error;
    return nullptr;
  }
  auto display = std::make_shared<DisplayThread>();
  const std::optional<double> scale = display->start(config, Screen::main().bounds().size(), error);
  if (!scale) return nullptr;
  return std::unique_ptr<DesktopWindow>(new DesktopWindow(std::move(display), *scale));
}

double DesktopWindow::fittingScale(double heightInPoints, int usableHeightInPixels) {
  // An unknown height (0) keeps the phone's own scale.
  return usableHeightInPixels > 0 && usableHeightInPixels < heightInPoints * 2 ? 1 : 2;
}

DesktopWindow::DesktopWindow(std::shared_ptr<DisplayThread> display, double scale)
    : display_(std::move(display)), scale_(scale) {
  // Typing comes from the desktop's keyboard; no keyboard frame covers the window.
  Keyboard::shared().setOnScreen(false);
  // What the app copies goes to the desktop's clipboard too, by the display thread.
  Pasteboard::general().systemClipboard = [display = std::weak_ptr<DisplayThread>(display_)](const std::string& text) {
    if (std::shared_ptr<DisplayThread> shared = display.lock()) shared->copy(text);
  };
}

DesktopWindow::~DesktopWindow() {
  if (AppContext* context = AppContext::currentOrNull()) {
    if (Pasteboard* pasteboard = context->existingSingleton<Pasteboard>()) pasteboard->systemClipboard = nullptr;
  }
  display_->close();
}

void DesktopWindow::boundWaitsOnTheDisplay(TimeDelta bound) {
  X11ConnectionWatch::boundCalls(std::chrono::ceil<std::chrono::milliseconds>(bound));
}

void DesktopWindow::restore() {
  if (displayLost_) return;
  minimized_ = false;
  display_->restore();
  needsDraw_ = true;
}

uint64_t DesktopWindow::framesShown() const { return display_->framesShown(); }

void DesktopWindow::draw() {
  needsDraw_ = false;
  if (displayLost_) return;
  const Image frame = Renderer::renderScreen(scale_);
  if (!frame.bitmap()) {
    KIT_LOG(kWarning) << "cannot draw the window: no picture";
    return;
  }
  ++frames_;
  // Input methods place their candidate list under the focused field.
  std::optional<SDL_Rect> textArea;
  if (TextInput* input = Application::shared().focusedTextInput()) {
    if (auto* view = dynamic_cast<View*>(input); view && view->window()) {
      const Rect r = view->convertRectToView(view->bounds(), nullptr);
      const Point origin = view->window()->frame().origin();
      textArea = SDL_Rect{static_cast<int>((r.x + origin.x) * scale_), static_cast<int>((r.y + origin.y) * scale_),
                          static_cast<int>(r.width * scale_), static_cast<int>(r.height * scale_)};
    }
  }
  display_->present(frame.sharedBitmap(), textArea);
}

void DesktopWindow::waitForWork(bool didWork, std::optional<TimeDelta> timeout) {
  if (didWork) needsDraw_ = true;
  if (needsDraw_ && !minimized_) draw();
  // Input, or the display's loss, is news for the loop: onDisplayLost waits for its next turn.
  if (handleArrived()) return;
  display_->waitForNews(timeout);
  handleArrived();
}

bool DesktopWindow::handleArrived() {
  DisplayThread::Arrived arrived = display_->take();
  for (const DisplayThread::Input& input : arrived.inputs) handle(input.event, input.modifiers);
  if (!arrived.lost || displayLost_) return !arrived.inputs.empty();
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

bool DesktopWindow::runOnDisplayThreadForTesting(std::function<void()> task, std::chrono::milliseconds timeout) {
  display_->runForTesting(std::move(task));
  // The flush is answered after the turn that ran the task.
  return flushEventsForTesting(timeout);
}

bool DesktopWindow::flushEventsForTesting(std::chrono::milliseconds timeout) {
  const uint64_t asked = display_->askFlush();
  const auto until = std::chrono::steady_clock::now() + timeout;
  do {
    if (std::chrono::steady_clock::now() >= until) return false;
    waitForWork(false, milliseconds(10));
  } while (display_->flushesDone() < asked);
  // What came with the answer.
  handleArrived();
  return true;
}

void DesktopWindow::wakeUp() { display_->wakeUpMain(); }

void DesktopWindow::close() {
  // Closing the last window brings a quit event too; the application ends once.
  if (closed_) return;
  closed_ = true;
  KIT_LOG(kInfo) << "window: closed";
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

void DesktopWindow::handle(const SDL_Event& event, uint16_t modifiers) {
  Application& app = Application::shared();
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
      const int x = event.wheel.mouseX, y = event.wheel.mouseY;
      const double sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
      // Ctrl with the wheel zooms, wheel up zooming in, as pictures do on a desktop.
      if (modifiers & KMOD_CTRL) {
        if (event.wheel.y != 0) app.sendZoom(toScreen(x, y), std::pow(kWheelZoomStep, sign * event.wheel.y));
        break;
      }
      // Wheel up shows what is above: the content offset goes down.
      Point delta{sign * event.wheel.x * kWheelStep, -sign * event.wheel.y * kWheelStep};
      // With shift held, the wheel scrolls sideways.
      if (modifiers & KMOD_SHIFT) delta = {delta.y, delta.x};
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
