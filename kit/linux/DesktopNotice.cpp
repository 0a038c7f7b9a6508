#include "kit/linux/DesktopNotice.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "kit/linux/DBusConnection.h"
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

// The notice shown by this process, ended by SIGALRM after its bound.
void showHere(const DesktopNotice& notice) {
  ::signal(SIGALRM, SIG_DFL);
  ::alarm(static_cast<unsigned>(notice.bound.count() > 0 ? notice.bound.count() : 1));
  notify(notice);
  const SdlLibrary& library = sdl();
  if (library.loaded) {
    library.ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, notice.title.c_str(), notice.text.c_str(), nullptr);
  }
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
  showHere({argv[2], argv[3], argv[4], std::chrono::seconds(bound > 0 ? bound : 1)});
  return 0;
}

}  // namespace kit
