// Runs the built program with a window on a virtual X server, for a picture,
// and with command lines it must refuse.

#include <dlfcn.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <link.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/TollanProcessTest.h"
#include "kit/base/Files.h"
#include "kit/gui/Image.h"
#include "kit/linux/DBusConnection.h"
#include "kit/linux/DesktopNotice.h"
#include "kit/linux/testing/ChildProcess.h"
#include "kit/linux/testing/MockBusService.h"
#include "kit/linux/testing/PrivateBus.h"
#include "kit/linux/testing/XvfbServer.h"
#include "kit/testing/GoldenImage.h"
#include "kit/testing/TestEnvironment.h"
#include "testsupport/PXFakeAppServer.h"

namespace {

using namespace std::chrono_literals;
using kit::testing::ChildProcess;

// The launch guide in a 320 x 568 window, in points: a swipe across a page,
// the centre of the last page's end button, and a point of the background
// above the pages, which tells the first page from the last.
constexpr int kSwipeFromX = 280;
constexpr int kSwipeToX = 40;
constexpr int kSwipeY = 200;
constexpr int kEndButtonX = 160;
constexpr int kEndButtonY = 358;
constexpr int kBackgroundX = 10;
constexpr int kBackgroundY = 10;
constexpr uint32_t kFirstPageColor = 0x39ACB0;
constexpr uint32_t kLastPageColor = 0x4DD67D;
// A point of the banner under the recording page that follows a sent alarm, and its colour.
constexpr int kAlarmBannerX = 5;
constexpr int kAlarmBannerY = 560;
constexpr uint32_t kAlarmBannerColor = 0xF5915A;

uint32_t rgbAt(const kit::Image& image, int x, int y) { return image.bitmap()->straightPixel(x, y) & 0xFFFFFF; }

// The pixels of `a` whose colour differs from `b`'s; every pixel when their sizes differ.
int differingPixels(const kit::Image& a, const kit::Image& b) {
  if (!a.bitmap() || !b.bitmap()) return -1;
  if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) {
    return std::max(a.pixelWidth() * a.pixelHeight(), b.pixelWidth() * b.pixelHeight());
  }
  int differing = 0;
  for (int y = 0; y < a.pixelHeight(); ++y) {
    for (int x = 0; x < a.pixelWidth(); ++x) differing += rgbAt(a, x, y) != rgbAt(b, x, y);
  }
  return differing;
}

// A process, told from a later one of the same id by its start time.
struct ProcessId {
  pid_t pid = 0;
  unsigned long long started = 0;
};

// The process's parent, start time and state ('Z' for a zombie), from /proc.
struct ProcessStat {
  pid_t parent = 0;
  unsigned long long started = 0;
  char state = 0;
};
std::optional<ProcessStat> statOf(pid_t pid) {
  const std::optional<std::string> stat = kit::readFile("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return std::nullopt;
  // After the name in parentheses: state (3), parent (4), ..., start time (22).
  const size_t nameEnd = stat->rfind(')');
  if (nameEnd == std::string::npos) return std::nullopt;
  std::istringstream fields(stat->substr(nameEnd + 2));
  ProcessStat result;
  std::string skipped;
  fields >> result.state >> result.parent;
  for (int field = 5; field < 22; ++field) fields >> skipped;
  fields >> result.started;
  if (!fields) return std::nullopt;
  return result;
}

// `root` and every process below it now.
std::vector<ProcessId> descendantsOf(pid_t root) {
  std::map<pid_t, ProcessStat> all;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (std::optional<ProcessStat> stat = statOf(pid)) all[pid] = *stat;
  }
  std::vector<ProcessId> found;
  if (all.contains(root)) found.push_back({root, all[root].started});
  for (size_t i = 0; i < found.size(); ++i) {
    for (const auto& [pid, stat] : all) {
      if (stat.parent == found[i].pid) found.push_back({pid, stat.started});
    }
  }
  return found;
}

// Whether the process has ended (a zombie has) within `timeout`.
bool waitUntilGone(const ProcessId& process, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::optional<ProcessStat> stat = statOf(process.pid);
    if (!stat || stat->started != process.started || stat->state == 'Z') return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(20ms);
  }
}

// The program inherits DISPLAY; each test sets it as it needs and the
// fixture puts it back.
class TollanShellTest : public TollanProcessTest {
 protected:
  TollanShellTest() {
    if (const char* display = std::getenv("DISPLAY")) savedDisplay_ = display;
  }
  ~TollanShellTest() override {
    if (savedDisplay_) setenv("DISPLAY", savedDisplay_->c_str(), 1); else unsetenv("DISPLAY");
  }

  // The program on a fresh home in a window on `x` at scale 1, once it has
  // drawn its first frame; a failure when it has not.
  std::unique_ptr<ChildProcess> startInWindow(const kit::testing::XvfbServer& x) {
    EXPECT_TRUE(x.started());
    setenv("DISPLAY", x.displayName().c_str(), 1);
    auto app = std::make_unique<ChildProcess>(TOLLAN_BINARY, std::vector<std::string>{"--home", home_, "--scale", "1"});
    EXPECT_TRUE(app->waitForLine("first frame drawn", 60s).has_value()) << app->output();
    return app;
  }

  // A signed-in person's run in a window on `x`, against `server`, taken by
  // taps from home's alarm button to 发送 in the message sheet; returned once
  // the alarm's first attempt has reached the server (a failure otherwise).
  std::unique_ptr<ChildProcess> startWithAnAlarmOnItsWay(kit::testing::XvfbServer& x, const PXFakeAppServer& server,
                                                         kit::testing::TestEnvironment& env) {
    // Home's alarm button, the alarm screen's button and the sheet's 发送, at scale 1.
    constexpr std::pair<int, int> kTaps[] = {{260, 454}, {160, 252}, {284, 42}};
    EXPECT_TRUE(kit::makeDirectories(home_ + "/Library/Preferences"));
    EXPECT_TRUE(kit::writeFileAtomically(settingsPath(),
                                         R"({"$dict":[["APPFirstLoad:2.1.4",true],["DriveLicenseTips",true],)"
                                         R"(["FirstAlarmHint",true],["current_user_id","10001"],)"
                                         R"(["current_user_token","t"]]})"));
    EXPECT_TRUE(x.started());
    setenv("DISPLAY", x.displayName().c_str(), 1);
    auto app = std::make_unique<ChildProcess>(
        TOLLAN_BINARY, std::vector<std::string>{"--home", home_, "--domain", server.baseUrl(), "--scale", "1"});
    if (!app->waitForLine("PXHomeViewController", 60s).has_value()) {
      ADD_FAILURE() << "home did not open\n" << app->output();
      return app;
    }
    const unsigned long window = x.waitForWindow("Tollan", 20s);
    kit::Image shown = x.capture(window);
    for (const auto& [tapX, tapY] : kTaps) {
      // Each screen has come and settled before it is tapped.
      for (kit::Image next; !(next = x.waitForChange(window, shown, 1s)).isNull();) shown = next;
      x.click(window, tapX, tapY);
      shown = x.waitForChange(window, shown, 20s);
      if (shown.isNull()) {
        ADD_FAILURE() << "the tap at " << tapX << "," << tapY << " changed nothing\n" << app->output();
        return app;
      }
    }
    EXPECT_TRUE(env.runUntil([&server] { return server.requestCount("alarm") > 0; }, 20s)) << app->output();
    return app;
  }

  std::optional<std::string> savedDisplay_;
};

TEST_F(TollanShellTest, ScreenshotOfAFreshHomeShowsTheLaunchGuide) {
  unsetenv("DISPLAY");  // A picture needs no display.
  const std::string png = root_ + "/first.png";
  ChildProcess app(TOLLAN_BINARY, {"--home", home_, "--screenshot", png});
  ASSERT_EQ(app.waitForExit(60s), 0) << app.output();
  const kit::Image image = kit::Image::fromFile(png);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.pixelWidth(), 640);
  EXPECT_EQ(image.pixelHeight(), 1136);
  const kit::testing::GoldenResult golden = kit::testing::matchesGolden(image, "app/first_screen");
  EXPECT_TRUE(golden) << golden.message;
  // Looking for the machine's camera waits for a screen that wants one.
  EXPECT_EQ(app.output().find("camera:"), std::string::npos) << app.output();
  // It was a real start: the guide is marked as shown.
  std::optional<std::string> settings = kit::readFile(settingsPath());
  ASSERT_TRUE(settings.has_value());
  EXPECT_NE(settings->find("APPFirstLoad:2.1.4"), std::string::npos);
}

// The picture waits for the server: home as its button order left it, not
// as it looked before the reply came.
TEST_F(TollanShellTest, ScreenshotShowsTheScreenAsTheServersRepliesLeftIt) {
  unsetenv("DISPLAY");
  kit::testing::TestEnvironment env;
  PXFakeAppServer server;
  const auto picture = [&](const PXFakeAppServer::Reply& order, const std::string& name) {
    server.reply("common/module/info", order);
    kit::removeTree(home_);
    EXPECT_TRUE(kit::makeDirectories(home_ + "/Library/Preferences"));
    EXPECT_TRUE(kit::writeFileAtomically(settingsPath(),
                                         R"({"$dict":[["APPFirstLoad:2.1.4",true],["DriveLicenseTips",true],)"
                                         R"(["current_user_id","10001"],["current_user_token","t"]]})"));
    const std::string png = root_ + "/" + name + ".png";
    ChildProcess app(TOLLAN_BINARY, {"--home", home_, "--domain", server.baseUrl(), "--screenshot", png});
    EXPECT_EQ(app.waitForExit(60s), 0) << app.output();
    return kit::Image::fromFile(png);
  };
  PXFakeAppServer::Reply late = PXFakeAppServer::Reply::json(
      R"({"error":0,"message":"","data":[{"func_list":[{"name":"安全出行","desc":"新版"}]},)"
      R"({"func_list":[{"name":"快速报警"},{"name":"违章查询"},{"name":"身份验证"},)"
      R"({"name":"驾照查分"},{"name":"电话防诈骗"},{"name":"安全出行"}]}]})");
  late.delay = 1s;
  const kit::Image ordered = picture(late, "ordered");
  const kit::Image unordered = picture(PXFakeAppServer::Reply::raw("busy", "text/plain", 503), "unordered");
  ASSERT_FALSE(ordered.isNull());
  ASSERT_FALSE(unordered.isNull());
  EXPECT_EQ(server.requestCount("common/module/info"), 2u);
  EXPECT_NE(ordered.pngData(), unordered.pngData()) << "the picture did not wait for the reply";
}

TEST_F(TollanShellTest, WindowTakesClicksAndFollowsItsLifeCycle) {
  if (!kit::testing::XvfbServer::isInstalled()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
  kit::testing::XvfbServer x;
  const std::unique_ptr<ChildProcess> started = startInWindow(x);
  ChildProcess& app = *started;
  ASSERT_FALSE(HasFailure());
  const unsigned long window = x.waitForWindow("Tollan", 20s);
  ASSERT_NE(window, 0u) << app.output();

  // The window is 320 x 568 at scale 1 and shows the guide's first page.
  kit::Image before = x.capture(window);
  ASSERT_FALSE(before.isNull());
  EXPECT_EQ(before.pixelWidth(), 320);
  EXPECT_EQ(before.pixelHeight(), 568);
  if (rgbAt(before, kBackgroundX, kBackgroundY) != kFirstPageColor) {
    before = x.waitForChange(window, before, 20s);
    ASSERT_FALSE(before.isNull());
  }
  ASSERT_EQ(rgbAt(before, kBackgroundX, kBackgroundY), kFirstPageColor);

  // Three swipes to the left reach the last page.
  for (int page = 1; page <= 3; ++page) {
    x.drag(window, kSwipeFromX, kSwipeY, kSwipeToX, kSwipeY);
    before = x.waitForChange(window, before, 20s);
    ASSERT_FALSE(before.isNull()) << "swipe " << page << " turned no page";
  }
  while (rgbAt(before, kBackgroundX, kBackgroundY) != kLastPageColor) {
    before = x.waitForChange(window, before, 20s);
    ASSERT_FALSE(before.isNull()) << "the last page did not show";
  }

  // Its end button leads to sign-in.
  x.click(window, kEndButtonX, kEndButtonY);
  ASSERT_TRUE(app.waitForLine("showing PXNavigationController > PXLoginViewController", 20s).has_value())
      << app.output();
  kit::Image after = x.waitForChange(window, before, 20s);
  ASSERT_FALSE(after.isNull()) << "the screen did not change";
  while (rgbAt(after, kBackgroundX, kBackgroundY) == kLastPageColor) {
    after = x.waitForChange(window, after, 20s);
    ASSERT_FALSE(after.isNull()) << "the guide stayed";
  }
  // The sign-in page below its navigation bar is white where the guide was not.
  EXPECT_EQ(rgbAt(after, kEndButtonX, kEndButtonY), 0xFFFFFFu);

  // The life cycle follows the window.
  x.setMinimized(window, true);
  EXPECT_TRUE(app.waitForLine("entering the background", 20s).has_value()) << app.output();
  x.setMinimized(window, false);
  EXPECT_TRUE(app.waitForLine("coming back to the foreground", 20s).has_value()) << app.output();

  // Closing the window ends the app cleanly.
  x.requestClose(window);
  EXPECT_EQ(app.waitForExit(20s), 0) << app.output();
  EXPECT_NE(app.output().find("stopped"), std::string::npos) << app.output();
}

// Without --scale the window takes the scale the display has room for, and
// opens whole on it.
TEST_F(TollanShellTest, TheWindowFitsTheDisplay) {
  if (!kit::testing::XvfbServer::isInstalled()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
  struct Case {
    int width;
    int height;
    int windowWidth;
    int windowHeight;
  };
  for (const Case& c : {Case{1024, 768, 320, 568}, Case{1280, 1200, 640, 1136}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    kit::testing::XvfbServer x(c.width, c.height);
    ASSERT_TRUE(x.started());
    setenv("DISPLAY", x.displayName().c_str(), 1);
    ChildProcess app(TOLLAN_BINARY, {"--home", home_});
    ASSERT_TRUE(app.waitForLine("first frame drawn", 60s).has_value()) << app.output();
    const unsigned long window = x.waitForWindow("Tollan", 20s);
    ASSERT_NE(window, 0u) << app.output();
    const kit::testing::XvfbServer::Bounds bounds = x.bounds(window);
    EXPECT_EQ(bounds.width, c.windowWidth);
    EXPECT_EQ(bounds.height, c.windowHeight);
    EXPECT_GE(bounds.x, 0);
    EXPECT_GE(bounds.y, 0);
    EXPECT_LE(bounds.x + bounds.width, c.width);
    EXPECT_LE(bounds.y + bounds.height, c.height);
    x.requestClose(window);
    EXPECT_EQ(app.waitForExit(20s), 0) << app.output();
  }
}

// Started from the desktop beside a run that hangs, the app says why it
// does not open where the person looks, not only on a terminal, and ends at
// once without waiting for anyone to read it.
TEST_F(TollanShellTest, ASecondStartFromTheDesktopSaysOnTheDesktopThatTollanRuns) {
  if (!kit::testing::XvfbServer::isInstalled()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
  kit::testing::TestEnvironment env;
  kit::testing::PrivateBus bus;
  ASSERT_TRUE(bus.started());
  kit::testing::MockBusService notifications("org.freedesktop.Notifications");
  notifications.on("org.freedesktop.Notifications", "Notify",
                   [](const kit::DBusConnection::MethodCall& call) { call.reply(g_variant_new("(u)", 7u)); });
  ASSERT_TRUE(env.runUntil([&] { return notifications.isOwner(); }));
  unsetenv("DISPLAY");
  ChildProcess first(TOLLAN_BINARY, {"--headless", "--home", home_, "--domain", "http://127.0.0.1:9"});
  ASSERT_TRUE(first.waitForLine("first page:", 20s).has_value()) << first.output();
  first.sendSignal(SIGSTOP);

  kit::testing::XvfbServer x;
  ASSERT_TRUE(x.started());
  setenv("DISPLAY", x.displayName().c_str(), 1);
  ChildProcess second(TOLLAN_BINARY, {"--home", home_});
  EXPECT_EQ(second.waitForExit(20s), 1) << second.output();
  EXPECT_EQ(second.output(), "tollan: another tollan is running on the home folder " + home_ + "\n");
  ASSERT_TRUE(env.runUntil([&] { return !notifications.callsOf("org.freedesktop.Notifications", "Notify").empty(); }));
  EXPECT_EQ(notifications.callsOf("org.freedesktop.Notifications", "Notify")[0].parameters,
            "('Tollan', 0, 'tollan', 'Tollan', 'Tollan 已在运行。如果它没有响应，请先关闭它，再重新打开。', [], "
            "{'desktop-entry': <'tollan'>}, -1)");

  first.sendSignal(SIGCONT);
  first.sendSignal(SIGTERM);
  EXPECT_EQ(first.waitForExit(20s), 0) << first.output();
}

// The notice's own run, as a second start from the desktop makes it (there
// with a bound of a minute): its window says the text in the app's own
// fonts, and it goes when the person closes it or at its bound, with every
// process it made. The button takes the click that gives the window the
// focus, as a desktop that focuses windows on click passes it on.
TEST_F(TollanShellTest, TheDesktopNoticeShowsItsTextAndGoesWithEveryProcessItMade) {
  if (!kit::testing::XvfbServer::isInstalled()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
  const kit::DesktopNotice notice{"Tollan", "Tollan 已在运行。如果它没有响应，请先关闭它，再重新打开。", "tollan"};
  const std::optional<kit::DesktopNoticeLayout> layout = kit::DesktopNoticeLayout::of(notice);
  ASSERT_TRUE(layout.has_value()) << "the app's fonts do not draw the notice";
  // The virtual display is high enough for the app's window at two pixels a point.
  const kit::Image expected = layout->draw(notice, 2);
  enum class End { kBound, kWindowClosed, kButton };
  for (const End end : {End::kBound, End::kWindowClosed, End::kButton}) {
    SCOPED_TRACE(end == End::kBound ? "at the bound" : end == End::kButton ? "the button" : "the window closed");
    kit::testing::XvfbServer x;
    ASSERT_TRUE(x.started());
    setenv("DISPLAY", x.displayName().c_str(), 1);
    ChildProcess shown(TOLLAN_BINARY, {"--show-desktop-notice", notice.title, notice.text, notice.desktopId,
                                       end == End::kBound ? "10" : "60"});
    const unsigned long window = x.waitForWindow("Tollan", 20s);
    ASSERT_NE(window, 0u) << shown.output();
    const std::vector<ProcessId> made = descendantsOf(shown.pid());
    ASSERT_FALSE(made.empty());
    kit::Image seen = x.capture(window);
    for (const auto until = std::chrono::steady_clock::now() + 20s;
         differingPixels(seen, expected) != 0 && std::chrono::steady_clock::now() < until;) {
      std::this_thread::sleep_for(20ms);
      seen = x.capture(window);
    }
    EXPECT_EQ(differingPixels(seen, expected), 0) << "the window does not show the notice as the app draws it";
    if (end == End::kWindowClosed) x.requestClose(window);
    if (end == End::kButton) {
      x.clickToFocus(window, static_cast<int>(layout->button.midX() * 2),
                     static_cast<int>(layout->button.midY() * 2));
    }
    EXPECT_EQ(shown.waitForExit(20s), 0) << shown.output();
    for (const ProcessId& process : made) {
      EXPECT_TRUE(waitUntilGone(process, 10s)) << "process " << process.pid << " outlived the notice";
    }
  }
}

// A logout or power-off: SIGTERM while an alarm the server has not answered
// is on its way, and a display that goes during the end's wait (its X server
// ended) or stops answering (a hung X server or compositor, stopped before
// the signal: the app's next drawing waits on it, before or after the signal
// is heard). The app goes on without its window: the alarm reaches the
// server in that run once the server takes it, and the end's last save runs
// before the app ends. A display that stops answering holds none of it up
// (the end keeps to its bounds, well short of a session manager's SIGKILL 5 s
// after its SIGTERM), also when the server never takes the alarm: the last
// words go to the terminal, and nobody waits for them to be read in a window
// nobody sees.
TEST_F(TollanShellTest, TheDisplayGoingDuringTheOrderlyEndLeavesTheAlarmAndTheLastSaveToRun) {
  if (!kit::testing::XvfbServer::isInstalled()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
  enum class Display { kEnds, kStopsAnswering };
  struct Case {
    const char* name;
    Display display;
    bool serverTakesIt;  // once the display has gone
  };
  constexpr Case kCases[] = {
      {"the X server ends", Display::kEnds, true},
      {"the X server stops answering", Display::kStopsAnswering, true},
      {"the X server stops answering, the server never takes the alarm", Display::kStopsAnswering, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    kit::removeTree(home_);
    kit::testing::TestEnvironment env;
    PXFakeAppServer server;
    // Every attempt up to `resetThrough` is reset; the server takes those after it.
    std::atomic<int> attempts{0};
    std::atomic<int> resetThrough{std::numeric_limits<int>::max()};
    server.replyBy("alarm", [&attempts, &resetThrough](const PXFakeAppServer::Request&) {
      return ++attempts > resetThrough ? PXFakeAppServer::Reply::envelope(0) : PXFakeAppServer::Reply::reset();
    });
    kit::testing::XvfbServer x;
    const std::unique_ptr<ChildProcess> app = startWithAnAlarmOnItsWay(x, server, env);
    ASSERT_FALSE(HasFailure());

    std::optional<int> exitCode;
    if (c.display == Display::kEnds) {
      app->sendSignal(SIGTERM);
      ASSERT_TRUE(app->waitForLine("alarm: the app ends with 1 alarm(s)", 20s).has_value()) << app->output();
      x.stop();
      ASSERT_TRUE(app->waitForLine("display: gone", 20s).has_value()) << app->output();
      // Removed while the end waits: the end's last save writes it again.
      ASSERT_TRUE(kit::removeFile(settingsPath()));
      if (c.serverTakesIt) resetThrough = attempts.load();
      exitCode = app->waitForExit(20s);
    } else {
      x.stopAnswering();
      // Removed before the end: the end's last save writes it again.
      ASSERT_TRUE(kit::removeFile(settingsPath()));
      // The attempt that leaves at the signal is reset too; the server takes the next.
      if (c.serverTakesIt) resetThrough = attempts + 1;
      app->sendSignal(SIGTERM);
      // A guard only: an end that waited on the display would never come
      // while the X server is stopped. That the end keeps to its own bounds
      // (the display's at the signal, then the wait for the alarm) is shown
      // by the order of what the app says below, not by a stopwatch, which
      // a sanitizer build on a busy machine would miss.
      exitCode = app->waitForExit(20s);
    }
    EXPECT_EQ(exitCode, 0) << app->output();
    const std::string& said = app->output();
    if (c.serverTakesIt) {
      EXPECT_NE(said.find("alarm: the server has answered every alarm of this run"), std::string::npos) << said;
    } else {
      // Told on the terminal as not shown: the display was known to be gone
      // when the end's bound ran out, so the words held the end up no longer.
      const size_t gone = said.find("display: no answer for");
      const size_t words = said.find(
          "alarm: not delivered before the end; kept on the phone, the next start sends it "
          "(not shown: the display is gone)");
      EXPECT_NE(gone, std::string::npos) << said;
      EXPECT_NE(words, std::string::npos) << said;
      EXPECT_LT(gone, words) << said;
      EXPECT_EQ(said.find("alarm: the server has answered every alarm"), std::string::npos) << said;
    }
    EXPECT_NE(said.find("stopped"), std::string::npos) << said;
    const std::vector<PXFakeAppServer::Request> sent = server.requestsTo("alarm");
    ASSERT_GE(sent.size(), 2u);
    // One alarm, tried again under its one id.
    EXPECT_EQ(sent.back().value("alarm_id"), sent.front().value("alarm_id"));
    std::optional<kit::Value> saved = storedSettings();
    ASSERT_TRUE(saved.has_value()) << "the end's last save did not run";
    EXPECT_EQ((*saved)["current_user_id"], kit::Value("10001"));
  }
}

// The app closed while an alarm is unanswered and opened again at once: the
// new start waits for the closing run, through its last words, and opens
// once it has gone, rather than being refused as a second app.
TEST_F(TollanShellTest, AStartWhileTheAppIsClosingOpensOnceItHasClosed) {
  if (!kit::testing::XvfbServer::isInstalled()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
  kit::testing::TestEnvironment env;
  PXFakeAppServer server;
  server.reply("alarm", PXFakeAppServer::Reply::reset());
  kit::testing::XvfbServer x;
  const std::unique_ptr<ChildProcess> closing = startWithAnAlarmOnItsWay(x, server, env);
  ASSERT_FALSE(HasFailure());
  closing->sendSignal(SIGTERM);
  ASSERT_TRUE(closing->waitForLine("alarm: the app ends with 1 alarm(s)", 20s).has_value()) << closing->output();

  ChildProcess again(TOLLAN_BINARY, {"--home", home_, "--scale", "1"});
  ASSERT_TRUE(again.waitForLine("is closing; starting once it has", 20s).has_value()) << again.output();
  // The closing run says its last words, and only then does the new one start.
  ASSERT_TRUE(closing->waitForLine("kept on the phone, the next start sends it", 20s).has_value())
      << closing->output();
  EXPECT_EQ(closing->waitForExit(20s), 0) << closing->output();
  EXPECT_TRUE(again.waitForLine("first frame drawn", 60s).has_value()) << again.output();
  EXPECT_EQ(again.output().find("another tollan is running"), std::string::npos) << again.output();
  again.sendSignal(SIGTERM);
  EXPECT_EQ(again.waitForExit(20s), 0) << again.output();
}

// The display going on its own (its X server ended) ends the app in order,
// as a closed terminal does.
TEST_F(TollanShellTest, TheDisplayGoingOnItsOwnEndsTheAppInOrder) {
  if (!kit::testing::XvfbServer::isInstalled()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
  kit::testing::XvfbServer x;
  const std::unique_ptr<ChildProcess> app = startInWindow(x);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(kit::removeFile(settingsPath()));
  x.stop();
  EXPECT_EQ(app->waitForExit(20s), 0) << app->output();
  EXPECT_NE(app->output().find("display lost: terminating"), std::string::npos) << app->output();
  EXPECT_TRUE(storedSettings().has_value()) << "the end's last save did not run";
}

TEST_F(TollanShellTest, RefusesToStartWithOneClearLine) {
  ASSERT_TRUE(kit::writeFileAtomically(root_ + "/file", "not a folder"));
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;
    const char* display = nullptr;
  };
  const Case kCases[] = {
      {"unknown option", {"--headless", "--bogus"}, 2, "tollan: unknown option --bogus (see tollan --help)"},
      {"missing value", {"--headless", "--home"}, 2, "tollan: --home needs a value"},
      {"bad domain", {"--headless", "--domain", "ftp://h/"}, 2, "tollan: --domain needs an http:// or https:// URL"},
      {"bad scale", {"--scale", "0"}, 2, "tollan: --scale needs a number from 1 to 4"},
      {"bad map server", {"--headless", "--map-search", "nominatim.example"}, 2,
       "tollan: the --map options need an http:// or https:// URL"},
      {"tiles without a template", {"--headless", "--map-tiles", "http://t.example/tile.png"}, 2,
       "tollan: --map-tiles needs a template with {z}, {x} and {y}"},
      {"two modes", {"--headless", "--screenshot", "x.png"}, 2, "tollan: --headless and --screenshot exclude each other"},
      {"no display", {"--home", "HOME"}, 1, "tollan: no display (DISPLAY is not set)"},
      {"display not there", {"--home", "HOME"}, 1, "tollan: cannot open a window on display :9876", ":9876"},
      {"unwritable home", {"--headless", "--home", "FILE/home"}, 1, "tollan: "},
      {"unwritable picture", {"--home", "HOME", "--screenshot", "FILE/x.png"}, 1, "tollan: cannot write "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.display) setenv("DISPLAY", c.display, 1); else unsetenv("DISPLAY");
    std::vector<std::string> arguments;
    for (const std::string& a : c.arguments) {
      arguments.push_back(a == "HOME" ? home_ : a == "FILE/home" ? root_ + "/file/home"
                                            : a == "FILE/x.png" ? root_ + "/file/x.png"
                                                                : a);
    }
    ChildProcess app(TOLLAN_BINARY, arguments);
    EXPECT_EQ(app.waitForExit(60s), c.exitCode) << app.output();
    // The reason is one line of its own; the log around it is prefixed.
    std::vector<std::string> reasons;
    size_t start = 0;
    while (start < app.output().size()) {
      const size_t end = app.output().find('\n', start);
      const std::string line = app.output().substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (line.starts_with("tollan: ")) reasons.push_back(line);
      start = end == std::string::npos ? app.output().size() : end + 1;
    }
    ASSERT_EQ(reasons.size(), 1u) << app.output();
    EXPECT_TRUE(reasons[0].starts_with(c.message)) << reasons[0];
  }
}

// A session's end: SIGTERM with the display alive, and SIGKILL 5 s later,
// while the end's last words run long: the server answers the alarm only
// once they show (late, as a slow server does), which gives them a fresh 2 s,
// or never. The last save has run before the kill all the same: it never
// waits for the words.
TEST_F(TollanShellTest, TheEndsLastSaveRunsBeforeASessionsKillWhateverItsLastWordsDo) {
  if (!kit::testing::XvfbServer::isInstalled()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
  constexpr auto kSessionsKill = 5s;
  struct Case {
    const char* name;
    bool answeredDuringTheWords;
  };
  constexpr Case kCases[] = {{"answered during the last words", true}, {"never answered", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    kit::removeTree(home_);
    kit::testing::TestEnvironment env;
    PXFakeAppServer server;
    std::atomic<bool> answer{false};
    server.replyBy("alarm", [&answer](const PXFakeAppServer::Request&) {
      if (!answer) return PXFakeAppServer::Reply::reset();
      PXFakeAppServer::Reply late = PXFakeAppServer::Reply::envelope(0);
      late.delay = 1500ms;
      return late;
    });
    kit::testing::XvfbServer x;
    const std::unique_ptr<ChildProcess> app = startWithAnAlarmOnItsWay(x, server, env);
    ASSERT_FALSE(HasFailure());

    using std::chrono::steady_clock;
    const steady_clock::time_point killAt = steady_clock::now() + kSessionsKill;
    const auto untilTheKill = [&killAt] {
      return std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(killAt - steady_clock::now()));
    };
    app->sendSignal(SIGTERM);
    ASSERT_TRUE(app->waitForLine("alarm: the app ends with 1 alarm(s)", untilTheKill()).has_value())
        << app->output();
    // Removed once the end has begun: only a save since writes it again.
    ASSERT_TRUE(kit::removeFile(settingsPath()));
    if (c.answeredDuringTheWords) {
      ASSERT_TRUE(app->waitForLine("kept on the phone, the next start sends it", untilTheKill()).has_value())
          << app->output();
      answer = true;
    }
    // The wait (3 s) and at least 2 s of words: the end may run on past the kill.
    if (!app->waitForExit(untilTheKill()).has_value()) app->sendSignal(SIGKILL);
    app->waitForExit(20s);
    const std::string& said = app->output();
    EXPECT_NE(said.find("kept on the phone, the next start sends it"), std::string::npos) << said;
    EXPECT_EQ(said.find("(not shown"), std::string::npos) << said;
    std::optional<kit::Value> saved = storedSettings();
    EXPECT_TRUE(saved.has_value()) << "the session's kill came before the end's last save\n" << said;
    if (saved) EXPECT_EQ((*saved)["current_user_id"], kit::Value("10001"));
  }
}

// 发送 pressed, the server resets the alarm's first attempt, and the X server
// stops answering just after (a hung X server or compositor), with no end
// asked for. The retry goes at its time all the same: the alarm reaches the
// server in that run, also when the app is killed (SIGKILL, no SIGTERM first:
// a power button, a person killing the frozen app) before the display
// answers again. When it does answer, the window is back and shows the
// alarm's screen as it is now, and the app ends in order when asked.
TEST_F(TollanShellTest, TheAlarmIsSentAgainWhileTheDisplayDoesNotAnswer) {
  if (!kit::testing::XvfbServer::isInstalled()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
  enum class Then { kKilled, kDisplayAnswersAgain };
  for (const Then then : {Then::kKilled, Then::kDisplayAnswersAgain}) {
    SCOPED_TRACE(then == Then::kKilled ? "killed before the display answers" : "the display answers again");
    kit::removeTree(home_);
    kit::testing::TestEnvironment env;
    PXFakeAppServer server;
    std::atomic<int> attempts{0};
    server.replyBy("alarm", [&attempts](const PXFakeAppServer::Request&) {
      return ++attempts == 1 ? PXFakeAppServer::Reply::reset() : PXFakeAppServer::Reply::envelope(0);
    });
    kit::testing::XvfbServer x;
    const std::unique_ptr<ChildProcess> app = startWithAnAlarmOnItsWay(x, server, env);
    ASSERT_FALSE(HasFailure());
    const unsigned long window = x.waitForWindow("Tollan", 20s);
    x.stopAnswering();
    // Due 5 s after the reset.
    EXPECT_TRUE(env.runUntil([&server] { return server.requestCount("alarm") >= 2; }, 30s))
        << "the alarm's retry waited for the display\n" << app->output();
    const std::vector<PXFakeAppServer::Request> sent = server.requestsTo("alarm");
    ASSERT_EQ(sent.size(), 2u) << app->output();
    EXPECT_EQ(sent[1].value("alarm_id"), sent[0].value("alarm_id"));
    // Nor was the slow display taken as gone (which would end the app).
    ASSERT_EQ(app->waitForLine("display: gone", 200ms), std::nullopt) << app->output();
    if (then == Then::kKilled) {
      app->sendSignal(SIGKILL);
      EXPECT_EQ(app->waitForExit(20s), std::nullopt);
      x.resume();
      continue;
    }
    x.resume();
    // The screen the alarm came to while the display did not answer (its
    // page with the banner under it) shows now.
    kit::Image seen = x.capture(window);
    for (const auto until = std::chrono::steady_clock::now() + 20s;
         rgbAt(seen, kAlarmBannerX, kAlarmBannerY) != kAlarmBannerColor && std::chrono::steady_clock::now() < until;) {
      if (kit::Image next = x.waitForChange(window, seen, 1s); !next.isNull()) seen = next;
    }
    EXPECT_EQ(rgbAt(seen, kAlarmBannerX, kAlarmBannerY), kAlarmBannerColor) << app->output();
    app->sendSignal(SIGTERM);
    EXPECT_EQ(app->waitForExit(20s), 0) << app->output();
    EXPECT_EQ(app->output().find("display: gone"), std::string::npos) << app->output();
  }
}

// A display that stops answering for seconds outside an end (a hung X server
// or compositor) is waited for: the app does not end, nor take the display
// as gone, and once the display answers it takes taps again.
TEST_F(TollanShellTest, ADisplayThatStopsAnsweringForSecondsEndsNothing) {
  if (!kit::testing::XvfbServer::isInstalled()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
  kit::testing::XvfbServer x;
  const std::unique_ptr<ChildProcess> app = startInWindow(x);
  ASSERT_FALSE(HasFailure());
  const unsigned long window = x.waitForWindow("Tollan", 20s);
  ASSERT_NE(window, 0u) << app->output();
  kit::Image shown = x.capture(window);
  // The guide's first page has settled.
  for (kit::Image next; !(next = x.waitForChange(window, shown, 1s)).isNull();) shown = next;
  x.stopAnswering();
  EXPECT_EQ(app->waitForExit(3s), std::nullopt) << "the app ended while its display did not answer\n" << app->output();
  x.resume();
  x.drag(window, kSwipeFromX, kSwipeY, kSwipeToX, kSwipeY);
  EXPECT_FALSE(x.waitForChange(window, shown, 20s).isNull()) << "the swipe turned no page\n" << app->output();
  app->sendSignal(SIGTERM);
  EXPECT_EQ(app->waitForExit(20s), 0) << app->output();
  EXPECT_EQ(app->output().find("display: gone"), std::string::npos) << app->output();
  EXPECT_EQ(app->output().find("display lost"), std::string::npos) << app->output();
}

#if defined(__SANITIZE_ADDRESS__)
#define TOLLAN_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLLAN_LEAK_CHECKED 1
#endif
#endif

// glibc's own function behind a library's thread-local variables; a
// thread's first access allocates the thread's block for that library.
struct TlsIndex {
  unsigned long module;
  unsigned long offset;
};
extern "C" void* __tls_get_addr(TlsIndex* index);

// The thread-local block of the audio library: its module and size.
struct AudioLibraryTls {
  size_t module = 0;
  size_t size = 0;
};
int findAudioLibraryTls(dl_phdr_info* info, size_t, void* found) {
  if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libasound.so")) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type == PT_TLS) {
      *static_cast<AudioLibraryTls*>(found) = {info->dlpi_tls_modid, info->dlpi_phdr[i].p_memsz};
    }
  }
  return 1;
}

// The app loads SDL, and SDL's audio loads libasound, with dlopen: the
// thread that starts the audio (the main thread, there at the end of the
// process) is given a block of libasound's thread-local storage (its error
// handler) that glibc takes from malloc. Here the block starts 16 bytes into
// a page, where the leak checker's runtime, left to guess at glibc's layout,
// reads the allocator's own header before it as a range to scan, and its
// tracer crashes at the end of the process. Ends the process, leak check
// included, with 0; 3 or 4 when the block could not be put there (4: one
// given at the start, as when the program links libasound itself).
[[noreturn]] void endWithTheAudioLibrarysThreadLocalBlockStartingAPage() {
  AudioLibraryTls tls;
  if (dlopen("libasound.so.2", RTLD_NOW)) dl_iterate_phdr(findAudioLibraryTls, &tls);
  if (tls.module == 0 || tls.size == 0) std::_Exit(3);
  // Blocks of its size until the next one starts 16 bytes into a page: the
  // allocator hands out blocks of a size in steps, the last two show which.
  static void* kept[1 << 16];
  kept[0] = std::malloc(tls.size);
  uintptr_t next = 0;
  for (size_t i = 1; i < std::size(kept) && next % 4096 != 16; ++i) {
    kept[i] = std::malloc(tls.size);
    next = 2 * reinterpret_cast<uintptr_t>(kept[i]) - reinterpret_cast<uintptr_t>(kept[i - 1]);
  }
  TlsIndex index{tls.module, 0};
  if (reinterpret_cast<uintptr_t>(__tls_get_addr(&index)) % 4096 != 16) std::_Exit(4);
  std::exit(0);
}

// In a process of its own, which starts without the audio library, as the
// app does: the leak check is the one at the end of that process.
TEST(TollanLeakCheckTest, TheEndOutlivesTheLeakCheckWhereverTheAudioLibrarysThreadLocalBlockLies) {
#ifndef TOLLAN_LEAK_CHECKED
  GTEST_SKIP() << "the leak checker is in the address-sanitizer build only";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(endWithTheAudioLibrarysThreadLocalBlockStartingAPage(), ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
