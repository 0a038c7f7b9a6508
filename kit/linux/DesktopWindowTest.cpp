#include "kit/linux/DesktopWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

#include "kit/base/NotificationCenter.h"
#include "kit/gui/Button.h"
#include "kit/gui/Color.h"
#include "kit/gui/Keyboard.h"
#include "kit/gui/Pasteboard.h"
#include "kit/gui/ScrollView.h"
#include "kit/gui/TextField.h"
#include "kit/gui/Window.h"
#include "kit/linux/TerminationSignals.h"
#include "kit/linux/X11ConnectionWatch.h"
#include "kit/linux/testing/XvfbServer.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

// SDL's dummy video driver: a real SDL window and event queue without a display.
class DesktopWindowTest : public ::testing::Test {
 protected:
  DesktopWindowTest() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    desktop_ = DesktopWindow::open({.scale = 2}, &error_);
    app_.makeKeyAndVisible();
  }

  static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
  static void pushWindowEvent(SDL_WindowEventID id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = static_cast<uint8_t>(id);
    push(event);
  }
  // Turns of the main loop in which no task ran, until the display thread
  // has passed on every event pushed so far and the window has handled it.
  void turn() { ASSERT_TRUE(desktop_->flushEventsForTesting()); }
  // The first frame, and the window's own first events (shown, exposed) handled.
  void settle() {
    for (int i = 0; i < 3; ++i) turn();
  }

  testing::TestEnvironment env_;
  std::string error_;
  std::unique_ptr<DesktopWindow> desktop_;
  Window app_;
};

// The phone's 568 points fit 1136 pixels at scale 2; a lower display gets 1.
TEST(DesktopWindowScaleTest, TheWindowTakesScale1WhereScale2WouldNotFit) {
  const std::pair<int, double> kCases[] = {{768, 1}, {1135, 1}, {1136, 2}, {1600, 2}, {0, 2}};
  for (const auto& [usableHeight, scale] : kCases) {
    EXPECT_EQ(DesktopWindow::fittingScale(568, usableHeight), scale) << usableHeight;
  }
}

TEST_F(DesktopWindowTest, MouseWheelAndKeysReachTheViewsInPoints) {
  ASSERT_NE(desktop_, nullptr) << error_;
  int taps = 0;
  auto* button = app_.addSubview(std::make_unique<Button>(Rect{20, 20, 100, 40}));
  button->addAction(ControlEvent::kTouchUpInside, [&](Control&) { ++taps; });
  auto* field = app_.addSubview(std::make_unique<TextField>(Rect{20, 100, 200, 30}));
  auto* scroll = app_.addSubview(std::make_unique<ScrollView>(Rect{0, 200, 320, 200}));
  scroll->setContentSize({320, 1000});

  // Pixels at scale 2: (140, 80) is the point (70, 40), inside the button.
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_LEFT;
  press.button.x = 140;
  press.button.y = 80;
  push(press);
  SDL_Event release = press;
  release.type = SDL_MOUSEBUTTONUP;
  push(release);
  turn();
  EXPECT_EQ(taps, 1);

  ASSERT_TRUE(field->becomeFirstResponder());
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "京A12");  // as an input method commits it
  push(text);
  SDL_Event backspace{};
  backspace.type = SDL_KEYDOWN;
  backspace.key.keysym.sym = SDLK_BACKSPACE;
  push(backspace);
  turn();
  EXPECT_EQ(field->text(), "京A1");

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -1;  // towards the user: further down the content
  wheel.wheel.mouseX = 320;
  wheel.wheel.mouseY = 600;
  push(wheel);
  turn();
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 40}));
}

// A scroll view over the window's top whose one subview zooms from 1 to 4.
class ZoomingContent : public ScrollViewDelegate {
 public:
  explicit ZoomingContent(Window& window) {
    scroll = window.addSubview(std::make_unique<ScrollView>(Rect{0, 0, 320, 400}));
    picture = scroll->addSubview(std::make_unique<View>(Rect{0, 0, 320, 400}));
    scroll->setContentSize({320, 400});
    scroll->setDelegate(this);
    scroll->setMaximumZoomScale(4);
  }
  ~ZoomingContent() { scroll->setDelegate(nullptr); }
  View* viewForZoomingInScrollView(ScrollView& /*scrollView*/) override { return picture; }

  ScrollView* scroll = nullptr;
  View* picture = nullptr;
};

TEST_F(DesktopWindowTest, CtrlWheelDoubleClickAndPinchZoom) {
  ASSERT_NE(desktop_, nullptr) << error_;
  ZoomingContent content(app_);
  ScrollView* scroll = content.scroll;

  // Ctrl with the wheel, one notch up at the pixel (320, 400), the point (160, 200).
  // Set where the display thread reads it with the wheel's event.
  ASSERT_TRUE(desktop_->runOnDisplayThreadForTesting([] { SDL_SetModState(KMOD_LCTRL); }));
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 1;
  wheel.wheel.mouseX = 320;
  wheel.wheel.mouseY = 400;
  push(wheel);
  turn();
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1.25);
  // The point under the pointer stays there, and nothing scrolled besides.
  EXPECT_EQ(content.picture->convertPointToView({160, 200}, nullptr), (Point{160, 200}));
  wheel.wheel.y = -1;
  push(wheel);
  turn();
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1);
  ASSERT_TRUE(desktop_->runOnDisplayThreadForTesting([] { SDL_SetModState(KMOD_NONE); }));

  // A double click: the second press comes counted as the second click.
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_LEFT;
  press.button.x = 320;
  press.button.y = 400;
  press.button.clicks = 1;
  SDL_Event release = press;
  release.type = SDL_MOUSEBUTTONUP;
  push(press);
  push(release);
  press.button.clicks = release.button.clicks = 2;
  push(press);
  push(release);
  turn();
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 4);
  scroll->setZoomScale(1);

  // Two fingers on a touch screen (in fractions of the window) spread from
  // 160 to 200, then 240 points apart: 1.5 times. The first finger's pointer
  // press is no tap.
  const auto finger = [&](uint32_t type, int64_t id, float x) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = 0.25f;
    push(e);
  };
  finger(SDL_FINGERDOWN, 1, 0.25f);
  press.button.clicks = 1;
  press.button.x = 160;
  push(press);
  finger(SDL_FINGERDOWN, 2, 0.75f);
  finger(SDL_FINGERMOTION, 2, 0.875f);
  finger(SDL_FINGERMOTION, 1, 0.125f);
  turn();
  EXPECT_NEAR(scroll->zoomScale(), 1.5, 1e-6);
  finger(SDL_FINGERUP, 1, 0.125f);
  finger(SDL_FINGERUP, 2, 0.875f);
  release.button.x = 160;
  push(release);
  turn();
  EXPECT_FALSE(app_.isTouchInProgress());
  EXPECT_NEAR(scroll->zoomScale(), 1.5, 1e-6);
}

TEST_F(DesktopWindowTest, CopiedTextReachesTheSystemClipboard) {
  ASSERT_NE(desktop_, nullptr) << error_;
  Pasteboard::general().setString("support@tollan.invalid");
  // Copied by the display thread: done by the time it has answered.
  turn();
  char* copied = SDL_GetClipboardText();
  EXPECT_STREQ(copied, "support@tollan.invalid");
  SDL_free(copied);
  desktop_.reset();
  EXPECT_FALSE(Pasteboard::general().systemClipboard);
}

TEST_F(DesktopWindowTest, DrawsOnlyAfterAChange) {
  ASSERT_NE(desktop_, nullptr) << error_;
  settle();
  const uint64_t drawn = desktop_->framesDrawn();
  EXPECT_GE(drawn, 1u);
  turn();
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;  // a pointer passing over, no button held
  push(motion);
  turn();
  EXPECT_EQ(desktop_->framesDrawn(), drawn);
  desktop_->waitForWork(/*didWork=*/true, TimeDelta(0));
  EXPECT_EQ(desktop_->framesDrawn(), drawn + 1);
}

TEST_F(DesktopWindowTest, LifeCycleFollowsTheWindow) {
  ASSERT_NE(desktop_, nullptr) << error_;
  std::vector<std::string> heard;
  desktop_->onEnterBackground = [&] { heard.push_back("background"); };
  desktop_->onBecomeActive = [&] { heard.push_back("active"); };
  desktop_->onClose = [&] { heard.push_back("close"); };
  settle();
  const uint64_t drawn = desktop_->framesDrawn();

  pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  turn();
  desktop_->waitForWork(/*didWork=*/true, TimeDelta(0));
  EXPECT_EQ(desktop_->framesDrawn(), drawn);  // nothing is drawn while minimised
  pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  turn();
  // Closing the last window brings a quit event as well: one close.
  pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  turn();
  EXPECT_EQ(heard, (std::vector<std::string>{"background", "active", "close"}));
}

TEST_F(DesktopWindowTest, WakeUpFromAnotherThreadEndsAWaitWithoutTimeLimit) {
  ASSERT_NE(desktop_, nullptr) << error_;
  turn();
  std::thread([this] { desktop_->wakeUp(); }).join();
  desktop_->waitForWork(false, std::nullopt);  // returns: the wake-up is an event
  SUCCEED();
}

// A window at scale 1 on a virtual X server of its own, its first frames
// drawn, counting the calls of onDisplayLost; `desktop` is null when either
// could not be made.
struct WindowOnXvfb {
  WindowOnXvfb() {
    setenv("DISPLAY", x.displayName().c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    app.makeKeyAndVisible();
    std::string error;
    if (x.started()) desktop = DesktopWindow::open({.scale = 1}, &error);
    if (!desktop) return;
    desktop->onDisplayLost = [this] { ++lost; };
    for (int i = 0; i < 3; ++i) desktop->waitForWork(true, TimeDelta(0));
    // Shown by the display thread.
    waitUntil([this] { return desktop->framesShown() > 0; });
  }

  // Turns of the main loop in which no task ran until `done`; false after 20 s.
  bool waitUntil(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= until) return false;
      desktop->waitForWork(false, milliseconds(5));
    }
    return true;
  }

  testing::XvfbServer x;
  testing::TestEnvironment env;
  Window app;
  std::unique_ptr<DesktopWindow> desktop;
  int lost = 0;
};

// Opens a window on a virtual X server, ends the server and goes on: the
// wait that finds the display gone returns, onDisplayLost follows on the
// loop, later waits end on a wake-up or their time without the display, and
// the window closes without touching it. Ends the process with 0 when all
// of that held (Xlib would end it with 1 on the loss).
[[noreturn]] void loseTheDisplayAndGoOn() {
  // A wait that never returns fails the test rather than holding it.
  alarm(60);
  bool held = false;
  // Scoped: std::_Exit runs no destructor, and the X server must not outlive
  // the process when the window could not be opened on it.
  {
    WindowOnXvfb w;
    std::unique_ptr<DesktopWindow>& desktop = w.desktop;
    held = desktop != nullptr;
    if (held) {
      const uint64_t frames = desktop->framesDrawn();
      w.x.stop();
      // The idle app's wait, without a time limit.
      desktop->waitForWork(false, std::nullopt);
      held = desktop->isDisplayLostForTesting() && w.lost == 0;
      w.env.runUntilIdle();
      held = held && w.lost == 1;
      std::thread([&desktop] { desktop->wakeUp(); }).join();
      desktop->waitForWork(true, std::nullopt);
      desktop->waitForWork(true, milliseconds(10));
      desktop->restore();
      held = held && desktop->framesDrawn() == frames;
      desktop.reset();
      w.env.runUntilIdle();
      held = held && w.lost == 1;
    }
  }
  std::_Exit(held ? 0 : 2);
}

// In a process of its own: the process that loses its display is the one
// that must go on.
TEST(DesktopWindowDisplayLossTest, TheWindowOutlivesItsDisplayAndSaysSoOnce) {
  if (!testing::XvfbServer::isInstalled()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(loseTheDisplayAndGoOn(), ::testing::ExitedWithCode(0), "display: gone");
}

// Opens a window on a virtual X server that then stops answering (a hung X
// server or compositor) and draws: the display thread waits on the display.
// A termination signal, wired as the app wires it, bounds that wait at once
// on its watcher's thread: past the bound the display's call returns, the
// display counts as gone, onDisplayLost and the signal's own task follow on
// the loop, and the window closes without touching the display. Ends the
// process with 0 when all of that held.
[[noreturn]] void endWhileTheDisplayDoesNotAnswer() {
  alarm(60);
  // As the app does: Xlib may still be writing to the connection that breaks.
  std::signal(SIGPIPE, SIG_IGN);
  bool held = false;
  {
    int ends = 0;
    // Before the window's threads, as in the app.
    TerminationSignals signals([&ends](int) { ++ends; },
                               [](int) { DesktopWindow::boundWaitsOnTheDisplay(milliseconds(200)); });
    WindowOnXvfb w;
    held = w.desktop != nullptr;
    if (held) {
      w.x.stopAnswering();
      std::promise<void> returned;
      std::thread signalling([&x = w.x, done = returned.get_future()] {
        // A display thread that never waits on the display, or waits unseen,
        // fails the test rather than holding it with the X server stopped.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!X11ConnectionWatch::isCallUnderWayForTesting()) {
          if (done.wait_for(milliseconds(1)) == std::future_status::ready) return;
          if (std::chrono::steady_clock::now() > giveUp) {
            x.resume();
            return;
          }
        }
        kill(getpid(), SIGTERM);
        // A call that is never let go fails the test rather than holding it.
        if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) x.resume();
      });
      // Hands a frame over: the display's answer never comes.
      w.desktop->waitForWork(true, TimeDelta(0));
      while (!w.desktop->isDisplayLostForTesting()) w.desktop->waitForWork(false, std::nullopt);
      returned.set_value();
      signalling.join();
      held = w.lost == 0;
      w.env.runUntil([&ends] { return ends == 1; });
      held = held && w.lost == 1 && ends == 1;
      w.desktop.reset();
    }
    w.x.stop();
  }
  std::_Exit(held ? 0 : 2);
}

// In a process of its own: the signal is sent to the process, and the bound,
// once given, is the process's.
TEST(DesktopWindowDisplayLossTest, ATerminationSignalEndsTheWaitOnADisplayThatStopsAnswering) {
  if (!testing::XvfbServer::isInstalled()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(endWhileTheDisplayDoesNotAnswer(), ::testing::ExitedWithCode(0),
              "display: no answer for [0-9]+ ms; taken as gone");
}

// Forms that make room for a phone's keyboard would jump up on a desktop that
// has none; the field still takes the typing.
TEST_F(DesktopWindowTest, AFocusedFieldAnnouncesNoKeyboard) {
  ASSERT_NE(desktop_, nullptr) << error_;
  std::vector<std::string> notices;
  std::vector<ObserverToken> tokens;
  for (const char* name : {Keyboard::kWillChangeFrameNotification, Keyboard::kWillShowNotification,
                           Keyboard::kDidShowNotification, Keyboard::kWillHideNotification,
                           Keyboard::kDidHideNotification}) {
    tokens.push_back(NotificationCenter::defaultCenter().addObserver(
        name, [&notices](const Notification& n) { notices.push_back(n.name); }));
  }
  auto* field = app_.addSubview(std::make_unique<TextField>(Rect{20, 100, 200, 30}));
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_FALSE(Keyboard::shared().isVisible());
  app_.endEditing(true);
  EXPECT_TRUE(notices.empty()) << notices.front();
}

// Opens a window on a virtual X server that then stops answering (a hung X
// server or compositor) while the app draws frame after frame: the display
// thread waits on the display, the main thread does not. Once the server
// answers again, the newest frame shows (not each one drawn meanwhile), and
// the slow display was never taken as gone. Ends the process with 0 when
// all of that held.
[[noreturn]] void drawOnWhileTheDisplayDoesNotAnswer() {
  alarm(60);
  // The first check that failed, said on the way out.
  const char* failed = nullptr;
  const auto check = [&failed](bool held, const char* what) {
    if (!held && !failed) failed = what;
  };
  {
    WindowOnXvfb w;
    const unsigned long window = w.desktop ? w.x.waitForWindow("Tollan", std::chrono::seconds(20)) : 0;
    check(window != 0, "no window");
    if (!failed) {
      w.x.stopAnswering();
      // A main thread that waits on the display fails the test rather than holding it.
      std::atomic<bool> resumedByTheGuard{false};
      std::promise<void> done;
      std::thread guard([&x = w.x, &resumedByTheGuard, finished = done.get_future()] {
        if (finished.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return;
        resumedByTheGuard = true;
        x.resume();
      });
      // The first frame's call waits for the display's answer.
      w.app.setBackgroundColor(Color::red());
      w.desktop->waitForWork(true, TimeDelta(0));
      check(w.waitUntil([] { return X11ConnectionWatch::isCallUnderWayForTesting(); }), "no call to the display");
      const uint64_t shown = w.desktop->framesShown();
      const uint64_t drawn = w.desktop->framesDrawn();
      for (const Color color : {Color::black(), Color::white(), Color::green()}) {
        w.app.setBackgroundColor(color);
        w.desktop->waitForWork(true, TimeDelta(0));
      }
      check(w.desktop->framesDrawn() == drawn + 3, "frames not drawn");
      check(!resumedByTheGuard, "the main thread waited on the display");
      done.set_value();
      guard.join();
      w.x.resume();
      // The frame under way, then the newest.
      check(w.waitUntil([&] {
        const Image seen = w.x.capture(window);
        return seen.bitmap() && (seen.bitmap()->straightPixel(5, 5) & 0xFFFFFF) == 0x00FF00;
      }),
            "the newest frame did not show");
      check(w.desktop->flushEventsForTesting() && w.desktop->framesShown() <= shown + 2,
            "frames drawn while the display did not answer were shown one by one");
      w.env.runUntilIdle();
      check(!w.desktop->isDisplayLostForTesting() && w.lost == 0, "the slow display was taken as gone");
      w.desktop.reset();
    }
    w.x.stop();
  }
  if (failed) std::fprintf(stderr, "%s\n", failed);
  std::_Exit(failed ? 2 : 0);
}

// In a process of its own, as the other tests of a display's server.
TEST(DesktopWindowDisplayLossTest, ADisplayThatDoesNotAnswerHoldsUpNoDrawingAndShowsTheNewestFrameAfter) {
  if (!testing::XvfbServer::isInstalled()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(drawOnWhileTheDisplayDoesNotAnswer(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kit
