#include "kit/linux/testing/XvfbServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

extern char** environ;

namespace kit::testing {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string findXvfb() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/Xvfb";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// A short real-time pause between polls of the server's state.
void pause() { std::this_thread::sleep_for(10ms); }

bool samePixels(const Image& a, const Image& b) {
  return a.bitmap() && b.bitmap() && a.bitmap()->width == b.bitmap()->width &&
         a.bitmap()->height == b.bitmap()->height && a.bitmap()->pixels == b.bitmap()->pixels;
}

}  // namespace

bool XvfbServer::isInstalled() { return !findXvfb().empty(); }

XvfbServer::XvfbServer(int width, int height) {
  const std::string xvfb = findXvfb();
  int fds[2];
  if (xvfb.empty() || pipe(fds) != 0) return;
  // Xvfb picks a free display number and writes it to -displayfd.
  const std::string fd = std::to_string(fds[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> args = {xvfb, "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The server takes SIGTERM from stop() though the test blocks it (as a
  // program that waits for it on a thread of its own does).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const bool spawned = posix_spawn(&pid, xvfb.c_str(), &actions, &attributes, argv.data(), environ) == 0;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (!spawned) {
    close(fds[0]);
    return;
  }
  pid_ = pid;
  std::string number;
  const auto until = Clock::now() + 20s;
  while (Clock::now() < until && number.find('\n') == std::string::npos) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[16];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) return;
  name_ = ":" + number.substr(0, number.find('\n'));
  display_ = XOpenDisplay(name_.c_str());
}

XvfbServer::~XvfbServer() { stop(); }

void XvfbServer::stop() {
  // A stopped server would neither answer our closing nor take SIGTERM.
  resume();
  // Ours first: Xlib would end this process when its server goes.
  if (display_) XCloseDisplay(display_);
  display_ = nullptr;
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
}

void XvfbServer::stopAnswering() {
  if (pid_ <= 0 || !answering_ || kill(pid_, SIGSTOP) != 0) return;
  int status = 0;
  pid_t waited = -1;
  do {
    waited = waitpid(pid_, &status, WUNTRACED);
  } while (waited < 0 && errno == EINTR);
  if (waited == pid_ && !WIFSTOPPED(status)) {
    // It ended instead, and is reaped: its id may be another process's soon,
    // which stop() must not signal.
    pid_ = -1;
    return;
  }
  answering_ = false;
}

void XvfbServer::resume() {
  if (answering_) return;
  if (pid_ > 0) kill(pid_, SIGCONT);
  answering_ = true;
}

unsigned long XvfbServer::waitForWindow(const std::string& title, std::chrono::milliseconds timeout) {
  if (!display_) return 0;
  const auto until = Clock::now() + timeout;
  do {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display_, children[i], &name) && name && title == name &&
            XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable) {
          found = children[i];
        }
        if (name) XFree(name);
      }
      if (children) XFree(children);
    }
    if (found) return found;
    pause();
  } while (Clock::now() < until);
  return 0;
}

XvfbServer::Bounds XvfbServer::bounds(unsigned long window) {
  XWindowAttributes attributes;
  if (!display_ || !XGetWindowAttributes(display_, window, &attributes)) return {};
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

Image XvfbServer::capture(unsigned long window) {
  XWindowAttributes attributes;
  if (!display_ || !XGetWindowAttributes(display_, window, &attributes)) return {};
  XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return {};
  auto bitmap = std::make_shared<Bitmap>(attributes.width, attributes.height);
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      // A 24-bit screen keeps red, green and blue in the low three bytes.
      bitmap->setPixel(x, y, 0xFF000000u | (static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu));
    }
  }
  XDestroyImage(image);
  return Image(std::move(bitmap));
}

Image XvfbServer::waitForChange(unsigned long window, const Image& before, std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  do {
    Image now = capture(window);
    if (now && !samePixels(now, before)) return now;
    pause();
  } while (Clock::now() < until);
  return {};
}

void XvfbServer::click(unsigned long window, int x, int y) {
  if (!display_) return;
  int rootX = 0, rootY = 0;
  Window child = 0;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
  XTestFakeButtonEvent(display_, Button1, True, CurrentTime);
  XTestFakeButtonEvent(display_, Button1, False, CurrentTime);
  XSync(display_, False);
}

void XvfbServer::clickToFocus(unsigned long window, int x, int y) {
  if (!display_) return;
  // Away first: giving the focus to the window that has it changes nothing.
  XSetInputFocus(display_, None, RevertToNone, CurrentTime);
  XSync(display_, False);
  // The focus and the click go out together, as a window manager replays a
  // click it focused a window for.
  XSetInputFocus(display_, window, RevertToNone, CurrentTime);
  click(window, x, y);
}

void XvfbServer::typeText(const std::string& text) {
  if (!display_) return;
  for (char c : text) {
    const char name[2] = {c, '\0'};
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name));
    if (code == 0) continue;
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
  }
}

void XvfbServer::drag(unsigned long window, int fromX, int fromY, int toX, int toY) {
  if (!display_) return;
  constexpr int kSteps = 10;
  const auto moveTo = [&](int x, int y) {
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
  };
  moveTo(fromX, fromY);
  XTestFakeButtonEvent(display_, Button1, True, CurrentTime);
  for (int step = 1; step <= kSteps; ++step) {
    moveTo(fromX + (toX - fromX) * step / kSteps, fromY + (toY - fromY) * step / kSteps);
  }
  XTestFakeButtonEvent(display_, Button1, False, CurrentTime);
  XSync(display_, False);
}

void XvfbServer::requestClose(unsigned long window) {
  if (!display_) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

void XvfbServer::setMinimized(unsigned long window, bool minimized) {
  if (!display_) return;
  const Atom state = XInternAtom(display_, "_NET_WM_STATE", False);
  const Atom hidden = XInternAtom(display_, "_NET_WM_STATE_HIDDEN", False);
  if (minimized) {
    XChangeProperty(display_, window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&hidden), 1);
  } else {
    XChangeProperty(display_, window, state, XA_ATOM, 32, PropModeReplace, nullptr, 0);
  }
  XSync(display_, False);
}

}  // namespace kit::testing
