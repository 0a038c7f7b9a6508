// tollan-pictures: makes the pictures the README shows. It starts the fake
// application server with the demo replies, saves the launch guide of a fresh
// home with `tollan --screenshot`, then runs the app signed in on a virtual X
// server and clicks as a person would: away the tips overlay for home, the
// message-box button for the message box, then back home to the alarm and its
// banner's wanted-persons list.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/base/Files.h"
#include "kit/gui/Image.h"
#include "kit/linux/testing/ChildProcess.h"
#include "kit/linux/testing/XvfbServer.h"

namespace {

using namespace std::chrono_literals;
using kit::testing::ChildProcess;
using kit::testing::XvfbServer;

constexpr char kHelp[] = R"(Usage: tollan-pictures --app TOLLAN --server FAKE_SERVER --replies DIR
                       --settings FILE --out DIR

Saves DIR/guide.png (a fresh home), DIR/home.png, DIR/message-box.png,
DIR/alarm.png and DIR/wanted-list.png (a home seeded with the settings FILE,
a signed-in user) at scale 2, the app
answered by FAKE_SERVER with the replies in DIR. Needs Xvfb.
)";

// Window pixels at scale 2: the tips overlay's confirm button and the
// message-box button of home's navigation bar.
constexpr int kTipsConfirmX = 320;
constexpr int kTipsConfirmY = 728;
constexpr int kMessageBoxX = 612;
constexpr int kMessageBoxY = 84;
// The back button of a pushed screen, home's alarm button, the "继续" of the
// alarm's first-use hint and the alarm's wanted-persons banner.
constexpr int kBackX = 50;
constexpr int kBackY = 84;
constexpr int kAlarmX = 165;
constexpr int kAlarmY = 440;
constexpr int kHintContinueX = 400;
constexpr int kHintContinueY = 640;
constexpr int kBannerX = 320;
constexpr int kBannerY = 1096;

struct Options {
  std::string app, server, replies, settings, out;
};

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string* target = arg == "--app"        ? &options.app
                          : arg == "--server"   ? &options.server
                          : arg == "--replies"  ? &options.replies
                          : arg == "--settings" ? &options.settings
                          : arg == "--out"      ? &options.out
                                                : nullptr;
    if (!target || i + 1 >= argc) return std::nullopt;
    *target = argv[++i];
  }
  for (const std::string* value : {&options.app, &options.server, &options.replies, &options.settings, &options.out}) {
    if (value->empty()) return std::nullopt;
  }
  return options;
}

bool savePng(const kit::Image& image, const std::string& path) {
  const std::vector<uint8_t> png = image.pngData();
  return !png.empty() &&
         kit::writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), 0644);
}

// The window once it has stopped changing: animations done, replies shown.
kit::Image settled(XvfbServer& x, unsigned long window) {
  kit::Image last = x.capture(window);
  for (int i = 0; i < 40; ++i) {
    kit::Image changed = x.waitForChange(window, last, 1500ms);
    if (changed.isNull()) break;
    last = std::move(changed);
  }
  return last;
}

int fail(const std::string& what, const ChildProcess* process = nullptr) {
  std::cerr << "tollan-pictures: " << what << "\n";
  if (process) std::cerr << process->output();
  return 1;
}

int run(const Options& o) {
  std::string root = std::filesystem::temp_directory_path().string() + "/tollan-pictures-XXXXXX";
  if (!mkdtemp(root.data())) return fail("cannot make a temporary folder");
  struct Cleanup {
    std::string path;
    ~Cleanup() { kit::removeTree(path); }
  } cleanup{root};

  ChildProcess server(o.server, {"--replies", o.replies});
  const std::optional<std::string> listening = server.waitForLine("listening on ", 20s);
  if (!listening) return fail("the fake server did not start", &server);
  std::string url = listening->substr(listening->find("http"));
  while (!url.empty() && (url.back() == '\n' || url.back() == '\r')) url.pop_back();

  ChildProcess guide(o.app, {"--home", root + "/fresh", "--domain", url, "--screenshot", o.out + "/guide.png"});
  if (guide.waitForExit(60s) != 0) return fail("the guide picture failed", &guide);

  const std::string home = root + "/signed-in";
  const std::optional<std::string> settings = kit::readFile(o.settings);
  if (!settings) return fail("cannot read " + o.settings);
  std::filesystem::create_directories(home + "/Library/Preferences");
  if (!kit::writeFileAtomically(home + "/Library/Preferences/defaults.json", *settings, 0600)) {
    return fail("cannot seed " + home);
  }

  if (!XvfbServer::isInstalled()) return fail("Xvfb is not installed (scripts/setup installs it)");
  XvfbServer x;
  if (!x.started()) return fail("Xvfb did not start");
  setenv("DISPLAY", x.displayName().c_str(), 1);
  ChildProcess app(o.app, {"--home", home, "--domain", url, "--scale", "2"});
  if (!app.waitForLine("first frame drawn", 60s)) return fail("the app drew nothing", &app);
  const unsigned long window = x.waitForWindow("Tollan", 20s);
  if (window == 0) return fail("no window", &app);

  settled(x, window);
  x.click(window, kTipsConfirmX, kTipsConfirmY);
  if (!savePng(settled(x, window), o.out + "/home.png")) return fail("cannot write home.png");
  x.click(window, kMessageBoxX, kMessageBoxY);
  if (!savePng(settled(x, window), o.out + "/message-box.png")) return fail("cannot write message-box.png");
  // Back home, the alarm (its first-use hint answered "继续"), then its banner's wanted list.
  x.click(window, kBackX, kBackY);
  settled(x, window);
  x.click(window, kAlarmX, kAlarmY);
  settled(x, window);
  x.click(window, kHintContinueX, kHintContinueY);
  if (!savePng(settled(x, window), o.out + "/alarm.png")) return fail("cannot write alarm.png");
  x.click(window, kBannerX, kBannerY);
  if (!savePng(settled(x, window), o.out + "/wanted-list.png")) return fail("cannot write wanted-list.png");
  x.requestClose(window);
  app.waitForExit(20s);
  std::cout << "saved guide.png, home.png, message-box.png, alarm.png and wanted-list.png in " << o.out << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse(argc, argv);
  if (!options) {
    std::cerr << kHelp;
    return 2;
  }
  return run(*options);
}
