// tollan-pictures: makes the pictures the README shows. It starts the fake
// application server with the demo replies, saves the launch guide of a fresh
// home and the sign-in page of a home whose guide was seen with `tollan
// --screenshot`, then runs the app signed in on a virtual X server and clicks
// as a person would: away the tips overlay for home, the message-box button
// for the message box, back and home's left button for the account screen.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/base/Value.h"
#include "kit/gui/Image.h"
#include "kit/linux/testing/ChildProcess.h"
#include "kit/linux/testing/XvfbServer.h"

namespace {

using namespace std::chrono_literals;
using kit::testing::ChildProcess;
using kit::testing::XvfbServer;

constexpr char kHelp[] = R"(Usage: tollan-pictures --app TOLLAN --server FAKE_SERVER --replies DIR
                       --settings FILE --out DIR

Saves DIR/guide.png (a fresh home), DIR/sign-in.png (a home that has seen the
guide), DIR/home.png, DIR/message-box.png and DIR/account.png (a home seeded
with the settings FILE, a signed-in user) at scale 2, the app answered by
FAKE_SERVER with the replies in DIR. Needs Xvfb.
)";

// Window pixels at scale 2: the tips overlay's confirm button, the
// message-box button of home's navigation bar, and the left button of a
// navigation bar (back, or home's account button).
constexpr int kTipsConfirmX = 320;
constexpr int kTipsConfirmY = 728;
constexpr int kMessageBoxX = 612;
constexpr int kMessageBoxY = 84;
constexpr int kLeftButtonX = 40;
constexpr int kLeftButtonY = 84;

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

// The settings of a home whose launch guide was seen by nobody signed in: the
// guide's entries of the seeded settings (stored as {"$dict": [[key, value], ...]}).
std::optional<std::string> guideSeenSettings(const std::string& seeded) {
  const std::optional<kit::Value> settings = kit::Json::parse(seeded);
  if (!settings || !(*settings)["$dict"].isArray()) return std::nullopt;
  kit::Value kept(kit::Value::Array{});
  for (const kit::Value& entry : (*settings)["$dict"].asArray()) {
    if (entry.at(0).stringValue().starts_with("APPFirstLoad")) kept.append(entry);
  }
  if (kept.empty()) return std::nullopt;
  return kit::Json::write(kit::Value{{"$dict", kept}});
}

bool seedHome(const std::string& home, const std::string& settings) {
  std::filesystem::create_directories(home + "/Library/Preferences");
  return kit::writeFileAtomically(home + "/Library/Preferences/defaults.json", settings, 0600);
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
  if (!seedHome(home, *settings)) return fail("cannot seed " + home);

  const std::string signedOut = root + "/signed-out";
  const std::optional<std::string> guideSeen = guideSeenSettings(*settings);
  if (!guideSeen) return fail(o.settings + " holds no launch-guide entry");
  if (!seedHome(signedOut, *guideSeen)) return fail("cannot seed " + signedOut);
  ChildProcess signIn(o.app, {"--home", signedOut, "--domain", url, "--screenshot", o.out + "/sign-in.png"});
  if (signIn.waitForExit(60s) != 0) return fail("the sign-in picture failed", &signIn);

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
  x.click(window, kLeftButtonX, kLeftButtonY);
  settled(x, window);
  x.click(window, kLeftButtonX, kLeftButtonY);
  if (!savePng(settled(x, window), o.out + "/account.png")) return fail("cannot write account.png");
  x.requestClose(window);
  app.waitForExit(20s);
  std::cout << "saved guide.png, sign-in.png, home.png, message-box.png and account.png in " << o.out << "\n";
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
