#include "kit/linux/DesktopNotice.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <pango/pango.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "kit/gui/Color.h"
#include "kit/gui/Font.h"
#include "kit/gui/Geometry.h"
#include "kit/gui/Image.h"
#include "kit/gui/Painter.h"
#include "kit/gui/Text.h"
#include "kit/linux/DBusConnection.h"
#include "kit/linux/DesktopWindow.h"
#include "kit/linux/SdlLibrary.h"

namespace kit {

namespace {

constexpr int kNotifyTimeoutMs = 5000;

// How showDesktopNotice() starts the notice's own run of the program.
constexpr char kNoticeArgument[] = "--show-desktop-notice";

// One notification, with no action, through the session bus.
void notify(const DesktopNotice& notice) {
  // The bus the app itself uses; never one launched for the purpose.
  const std::string address = DBusConnection::addressOf(DBusConnection::Bus::kSession);
  if (address.empty()) return;
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return;
  }
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(notice.desktopId.c_str()));
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
      "Notify",
      g_variant_new("(susssasa{sv}i)", notice.title.c_str(), 0u, notice.desktopId.c_str(), notice.title.c_str(),
                    notice.text.c_str(), &actions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kNotifyTimeoutMs, nullptr, &error);
  if (reply) g_variant_unref(reply);
  g_clear_error(&error);
  g_object_unref(bus);
}

// The notice's window, as the app's window would be on this display: two
// pixels a point unless the display is too low for a phone's screen at two.
constexpr double kNoticePhoneHeight = 568;
constexpr double kNoticeWidth = 300;
constexpr double kNoticeMargin = 20;
constexpr double kNoticeButtonHeight = 44;
constexpr char kNoticeButtonTitle[] = "确定";

Font noticeTitleFont() { return Font::boldSystem(17); }
Font noticeTextFont() { return Font::system(15); }

// The height of `text` wrapped within the window's margins; nullopt when the
// app's fonts have no glyph for one of its characters.
std::optional<double> wrappedHeight(const std::string& text, const Font& font) {
  if (text.empty()) return 0;
  AttributedString attributed(text, font);
  attributed.alignment = TextAlign::kCenter;
  const TextLayout layout(attributed, kNoticeWidth - 2 * kNoticeMargin, 0);
  if (pango_layout_get_unknown_glyphs_count(layout.pangoLayout()) > 0) return std::nullopt;
  return std::ceil(layout.size().height);
}

// Shows the window until the person closes it or `deadline` passes.
void showWindow(const DesktopNotice& notice, const DesktopNoticeLayout& layout,
                std::chrono::steady_clock::time_point deadline) {
  const SdlLibrary& library = sdl();
  if (!library.loaded) return;
  // As the app's own window: drawn by cairo and copied in, on a display only.
  library.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A press that comes with the window's focus counts: by default SDL drops
  // one within 10 ms of the focus, so on a desktop that focuses a window on
  // click the person's first click on the button would do nothing.
  library.SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  library.SetHintWithPriority(SDL_HINT_VIDEODRIVER, wayland && *wayland ? "wayland,x11" : "x11", SDL_HINT_DEFAULT);
  if (library.InitSubSystem(SDL_INIT_VIDEO) != 0) return;
  SDL_Rect usable{0, 0, 0, 0};
  if (library.GetDisplayUsableBounds(0, &usable) != 0 || usable.h <= 0) library.GetDisplayBounds(0, &usable);
  const double scale = DesktopWindow::fittingScale(kNoticePhoneHeight, usable.h);
  const Image picture = layout.draw(notice, scale);
  SDL_Window* window =
      picture.bitmap() ? library.CreateWindow(notice.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                              picture.bitmap()->width, picture.bitmap()->height, SDL_WINDOW_SHOWN)
                       : nullptr;
  if (window) {
    showOnWindow(window, *picture.bitmap());
    bool closed = false;
    while (!closed) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      SDL_Event event;
      if (left.count() <= 0) break;
      if (library.WaitEventTimeout(&event, static_cast<int>(std::min<int64_t>(left.count(), 1 << 30))) != 1) {
        continue;
      }
      switch (event.type) {
        case SDL_QUIT:
          closed = true;
          break;
        case SDL_WINDOWEVENT:
          if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed = true;
          if (event.window.event == SDL_WINDOWEVENT_EXPOSED) showOnWindow(window, *picture.bitmap());
          break;
        case SDL_MOUSEBUTTONUP:
          closed = event.button.button == SDL_BUTTON_LEFT &&
                   layout.button.contains({event.button.x / scale, event.button.y / scale});
          break;
        case SDL_KEYDOWN: {
          const SDL_Keycode key = event.key.keysym.sym;
          closed = key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_ESCAPE;
          break;
        }
        default:
          break;
      }
    }
    library.DestroyWindow(window);
  }
  library.QuitSubSystem(SDL_INIT_VIDEO);
  library.Quit();
}

// The notice shown by this process, the window until `deadline` at the latest.
void showHere(const DesktopNotice& notice, std::chrono::steady_clock::time_point deadline) {
  notify(notice);
  if (const std::optional<DesktopNoticeLayout> layout = DesktopNoticeLayout::of(notice)) {
    showWindow(notice, *layout, deadline);
  }
}

// Ends the process group `group` and every process that has come to this
// one (a subreaper) from it, and waits for them all.
void endEveryProcessOf(pid_t group) {
  ::kill(-group, SIGKILL);
  const std::string childrenFile =
      "/proc/self/task/" + std::to_string(::getpid()) + "/children";
  for (;;) {
    // A process that left the group (a daemon's double fork) comes here when
    // its parent ends; it goes too.
    if (std::FILE* children = std::fopen(childrenFile.c_str(), "r")) {
      long child = 0;
      while (std::fscanf(children, "%ld", &child) == 1) ::kill(static_cast<pid_t>(child), SIGKILL);
      std::fclose(children);
    }
    if (::waitpid(-1, nullptr, 0) < 0 && errno == ECHILD) return;
  }
}

// Shows the notice from a process of its own, in a process group of its
// own, and ends that group, with whatever its processes started, when the
// window is closed, at the bound, or when this process is asked to end.
void showBounded(const DesktopNotice& notice) {
  const auto deadline = std::chrono::steady_clock::now() + notice.bound;
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  sigset_t awaited;
  sigemptyset(&awaited);
  for (int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&awaited, signal);
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &awaited, &previous);
  const pid_t parent = ::getpid();
  const pid_t shower = ::fork();
  if (shower < 0) return;
  if (shower == 0) {
    ::setpgid(0, 0);
    // Should this process end first, the window goes with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    showHere(notice, deadline);
    ::_exit(0);
  }
  // Set by both, so that the group exists before either goes on.
  ::setpgid(shower, shower);
  for (;;) {
    // The shower is waited for, not reaped, until its group is ended: while
    // it is a zombie no new process can take its id as a group's.
    siginfo_t ended{};
    if (::waitid(P_PID, static_cast<id_t>(shower), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == shower) {
      break;
    }
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) break;
    const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
    const timespec timeout{static_cast<time_t>(seconds.count()),
                           static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
    const int signal = ::sigtimedwait(&awaited, nullptr, &timeout);
    if (signal == SIGTERM || signal == SIGINT || signal == SIGHUP) break;
  }
  endEveryProcessOf(shower);
}

}  // namespace

bool showDesktopNotice(const DesktopNotice& notice) {
  // The notice is shown by a new run of this program. A forked copy of this
  // one could not do it: other threads may hold locks at the fork (the
  // allocator's, GLib's) that no thread of the copy ever releases, so between
  // the fork and the exec only async-signal-safe calls are made, and all the
  // new program needs is made here, before the fork.
  const std::string bound = std::to_string(notice.bound.count());
  const std::vector<const char*> arguments{"tollan",
                                           kNoticeArgument,
                                           notice.title.c_str(),
                                           notice.text.c_str(),
                                           notice.desktopId.c_str(),
                                           bound.c_str(),
                                           nullptr};
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // The notice's process is a grandchild, which nobody has to wait for.
    if (::fork() != 0) ::_exit(0);
    ::setsid();
    // Nothing of it reaches the caller's terminal or holds its pipes open.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    ::close_range(3, ~0U, 0);
    // The caller may block signals for a watcher thread; the notice's process has none.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv("/proc/self/exe", const_cast<char* const*>(arguments.data()));
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

std::optional<int> showDesktopNoticeIfAsked(int argc, char** argv) {
  if (argc != 6 || std::strcmp(argv[1], kNoticeArgument) != 0) return std::nullopt;
  const int bound = std::atoi(argv[5]);
  showBounded({argv[2], argv[3], argv[4], std::chrono::seconds(bound > 0 ? bound : 1)});
  return 0;
}

std::optional<DesktopNoticeLayout> DesktopNoticeLayout::of(const DesktopNotice& notice) {
  const std::optional<double> titleHeight = wrappedHeight(notice.title, noticeTitleFont());
  const std::optional<double> textHeight = wrappedHeight(notice.text, noticeTextFont());
  if (!titleHeight || !textHeight) return std::nullopt;
  DesktopNoticeLayout layout;
  const double inner = kNoticeWidth - 2 * kNoticeMargin;
  layout.title = {kNoticeMargin, kNoticeMargin, inner, *titleHeight};
  layout.text = {kNoticeMargin, layout.title.maxY() + (*titleHeight > 0 ? 8 : 0), inner, *textHeight};
  layout.button = {0, layout.text.maxY() + kNoticeMargin, kNoticeWidth, kNoticeButtonHeight};
  layout.size = {kNoticeWidth, layout.button.maxY()};
  return layout;
}

Image DesktopNoticeLayout::draw(const DesktopNotice& notice, double scale) const {
  ImageContext context(size, scale);
  if (!context.isValid()) return {};
  Painter& painter = context.painter();
  painter.fillRect({{0, 0}, size}, Color::fromRGB(0xF7F7F7));
  // Unbounded heights: the layout made room for every line.
  painter.drawText(notice.title, {title.x, title.y, title.width, 0}, noticeTitleFont(), Color::black(), TextAlign::kCenter);
  painter.drawText(notice.text, {text.x, text.y, text.width, 0}, noticeTextFont(), Color::black(), TextAlign::kCenter);
  painter.fillRect({button.x, button.y, button.width, 0.5}, Color::fromRGB(0xDBDBDF));
  painter.drawText(kNoticeButtonTitle, button, Font::system(17), Color::fromRGB(0x007AFF), TextAlign::kCenter, 1,
                   VerticalAlignment::kCenter);
  return context.takeImage();
}

}  // namespace kit
