// tollan-pictures: makes the pictures the README shows. It starts the fake
// application server with the demo replies, saves the launch guide of a fresh
// home and the sign-in page of a home whose guide was seen with `tollan
// --screenshot`, then runs the app signed in on a virtual X server and clicks
// as a person would: away the tips overlay for home, the message-box button
// for the message box, back and home's left button for the account screen,
// back and "便捷挪车" for the move-car form, back and the alarm with its
// banner's wanted persons, back twice and the car panel for a car's
// violations, back and "驾照查分" for a licence-points query typed into its
// form and its result page with the deductions unfolded. Last, against
// replies that say a move-car request is running, "便捷挪车" opens its status
// page counting down; back, "安全出行" and "好友轨迹" open a friend's running
// walk, whose track grows for two polls. Then a home seeded with a walk under
// way opens "走夜路" on it, running.

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <iterator>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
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
guide), DIR/home.png, DIR/message-box.png, DIR/account.png, DIR/movecar-form.png,
DIR/alarm.png, DIR/wanted-list.png, DIR/violations.png, DIR/licence-points.png,
DIR/movecar-status.png, DIR/friend-track.png and DIR/night-walk.png (a home seeded
with the settings FILE, a signed-in user) at scale 2, the app answered by
FAKE_SERVER with the replies in DIR (for the status page, with a request
running; for the night walk, with a walk under way in the home). Needs Xvfb.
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
// Home's "便捷挪车" button.
constexpr int kMoveCarX = 120;
constexpr int kMoveCarY = 700;
// Home's alarm button, the "继续" of the alarm's first-use hint and the
// alarm's wanted-persons banner.
constexpr int kAlarmX = 165;
constexpr int kAlarmY = 440;
constexpr int kHintContinueX = 400;
constexpr int kHintContinueY = 640;
constexpr int kBannerX = 320;
constexpr int kBannerY = 1096;
// Home's car panel: its violations.
constexpr int kCarViolationsX = 475;
constexpr int kCarViolationsY = 490;
// Home's "驾照查分", then the form's two fields and its button, and the
// result page's row that unfolds the deductions. The server is not ready
// twice and the form asks every 3 s.
constexpr int kLicencePointsX = 520;
constexpr int kLicencePointsY = 710;
constexpr int kArchiveFieldX = 384;
constexpr int kArchiveFieldY = 218;
constexpr int kLicenceFieldX = 384;
constexpr int kLicenceFieldY = 358;
constexpr int kQueryX = 320;
constexpr int kQueryY = 498;
constexpr auto kLicenceWait = 8s;
constexpr int kUnfoldX = 320;
constexpr int kUnfoldY = 680;

// Home's "安全出行", then the safe-travel home's "好友轨迹" and "走夜路", and
// the first trip of the friends' list (the demo's running walk, whose track
// grows a point a poll: two polls shown).
constexpr int kSafeTravelX = 520;
constexpr int kSafeTravelY = 908;
constexpr int kFriendsTracksX = 170;
constexpr int kFriendsTracksY = 292;
constexpr int kNightWalkX = 170;
constexpr int kNightWalkY = 664;
constexpr int kFirstTripX = 320;
constexpr int kFirstTripY = 393;
constexpr auto kTwoPolls = 62s;

// A night walk in Nanjing that started five minutes ago, as the phone keeps
// it: three positions (map coordinates, millionths of a degree) on the way
// to the destination, and the device's fix at the last one.
struct WalkPoint {
  int64_t lat, lng, secondsAgo;
};
constexpr WalkPoint kWalked[] = {{31912516, 118833637, 300}, {31913452, 118834698, 150}, {31915322, 118836819, 30}};
constexpr WalkPoint kWalkEnd = {31919998, 118842120, 0};
constexpr char kWalkFix[] = "31.917427,118.831718";

// Replies that say request "demo-1" runs and its owner answered: 95 of the
// announced 120 seconds left, as the demo's own replies count.
constexpr char kRunningState[] =
    R"({"error":0,"message":"","data":{"times":3,"attest_status":false,"last":{"sid":"demo-1","status":3}}})";
constexpr char kCountdown[] =
    R"({"error":0,"message":"","data":{"shift":{"sid":"demo-1","car_no":"苏A12345","status":3,)"
    R"("desc":"车主已回复，马上过来挪车","estimated_time":95,"estimated_total":120},)"
    R"("talk":{"comments_new_count":1,"avatar":""}}})";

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

// `seeded` (settings as stored, {"$dict": [[key, value], ...]}) with the
// running walk of kWalked added.
std::optional<std::string> walkingSettings(const std::string& seeded) {
  std::optional<kit::Value> settings = kit::Json::parse(seeded);
  if (!settings || !(*settings)["$dict"].isArray()) return std::nullopt;
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  const auto dict = [](std::vector<std::pair<std::string, kit::Value>> entries) {
    kit::Value list(kit::Value::Array{});
    for (auto& [key, value] : entries) list.append(kit::Value(kit::Value::Array{kit::Value(key), std::move(value)}));
    return kit::Value{{"$dict", list}};
  };
  const auto position = [&](const WalkPoint& p, const std::string& name) {
    return dict({{"lng", p.lng}, {"lat", p.lat}, {"loc_name", name}, {"city_name", "南京市"}, {"time", now - p.secondsAgo}});
  };
  kit::Value walked(kit::Value::Array{});
  for (const WalkPoint& p : kWalked) walked.append(position(p, "南京市"));
  kit::Value context = dict({{"move_id", 9001},
                             {"to_pos", position(kWalkEnd, "南京市")},
                             {"delay_times", 0},
                             {"expect", 1500},
                             {"latest_expect", 1500},
                             {"start_time", now - kWalked[0].secondsAgo},
                             {"type", 1},
                             {"curr_pos", position(std::end(kWalked)[-1], "南京市")},
                             {"move_locs", walked},
                             {"drawed_locs_count", static_cast<int>(std::size(kWalked)) - 1}});
  kit::Value entries = (*settings)["$dict"];
  entries.append(kit::Value(kit::Value::Array{kit::Value("PX_MOVE_CONTEXT"), context}));
  return kit::Json::write(kit::Value{{"$dict", entries}});
}

// Makes `into` answer as `from` does but for the files in `replaced` (paths
// below the folder, written anew). Everything else is a link to `from`'s own
// entry, so that the paths replies give relative to their folder still lead
// where they led.
bool overlayReplies(const std::filesystem::path& from, const std::filesystem::path& into,
                    const std::map<std::string, std::string>& replaced, const std::string& prefix = "") {
  std::error_code error;
  std::filesystem::create_directories(into, error);
  if (error) return false;
  for (const auto& entry : std::filesystem::directory_iterator(from, error)) {
    const std::string name = entry.path().filename().string();
    const std::string path = prefix + name;
    const auto inside = replaced.lower_bound(path + "/");
    const bool holdsReplaced = inside != replaced.end() && inside->first.starts_with(path + "/");
    if (entry.is_directory() && holdsReplaced) {
      if (!overlayReplies(entry.path(), into / name, replaced, path + "/")) return false;
    } else if (!replaced.contains(path)) {
      std::filesystem::create_symlink(std::filesystem::absolute(entry.path()), into / name, error);
      if (error) return false;
    }
  }
  for (const auto& [path, text] : replaced) {
    if (path.starts_with(prefix) && path.find('/', prefix.size()) == std::string::npos &&
        !kit::writeFileAtomically((into / path.substr(prefix.size())).string(), text, 0644)) {
      return false;
    }
  }
  return !error;
}

// The window a few seconds after a click, for screens that never stop
// changing (a countdown).
kit::Image after(XvfbServer& x, unsigned long window, std::chrono::milliseconds wait) {
  std::this_thread::sleep_for(wait);
  return x.capture(window);
}

// The fake server's address once it listens on `replies`.
std::optional<std::string> listeningAddress(ChildProcess& server) {
  const std::optional<std::string> listening = server.waitForLine("listening on ", 20s);
  if (!listening) return std::nullopt;
  std::string url = listening->substr(listening->find("http"));
  while (!url.empty() && (url.back() == '\n' || url.back() == '\r')) url.pop_back();
  return url;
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
  const std::optional<std::string> address = listeningAddress(server);
  if (!address) return fail("the fake server did not start", &server);
  const std::string url = *address;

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

  // A click at (cx, cy) in `w`, then `w` once it settles.
  const auto tap = [&x](unsigned long w, int cx, int cy) {
    x.click(w, cx, cy);
    return settled(x, w);
  };
  // Saves `image` as DIR/`name`: 0, or fail's code.
  const auto save = [&o](const kit::Image& image, const std::string& name) {
    return savePng(image, o.out + "/" + name) ? 0 : fail("cannot write " + name);
  };

  settled(x, window);
  if (int e = save(tap(window, kTipsConfirmX, kTipsConfirmY), "home.png")) return e;
  if (int e = save(tap(window, kMessageBoxX, kMessageBoxY), "message-box.png")) return e;
  tap(window, kLeftButtonX, kLeftButtonY);
  if (int e = save(tap(window, kLeftButtonX, kLeftButtonY), "account.png")) return e;
  tap(window, kLeftButtonX, kLeftButtonY);
  if (int e = save(tap(window, kMoveCarX, kMoveCarY), "movecar-form.png")) return e;
  tap(window, kLeftButtonX, kLeftButtonY);
  tap(window, kAlarmX, kAlarmY);
  if (int e = save(tap(window, kHintContinueX, kHintContinueY), "alarm.png")) return e;
  if (int e = save(tap(window, kBannerX, kBannerY), "wanted-list.png")) return e;
  tap(window, kLeftButtonX, kLeftButtonY);  // back to the alarm; the next back leaves it for home
  tap(window, kLeftButtonX, kLeftButtonY);
  if (int e = save(tap(window, kCarViolationsX, kCarViolationsY), "violations.png")) return e;
  tap(window, kLeftButtonX, kLeftButtonY);
  tap(window, kLicencePointsX, kLicencePointsY);
  x.click(window, kArchiveFieldX, kArchiveFieldY);
  x.typeText("340100");
  x.click(window, kLicenceFieldX, kLicenceFieldY);
  x.typeText("320102198001011238");
  x.click(window, kQueryX, kQueryY);
  std::this_thread::sleep_for(kLicenceWait);
  settled(x, window);
  if (int e = save(tap(window, kUnfoldX, kUnfoldY), "licence-points.png")) return e;
  x.requestClose(window);
  app.waitForExit(20s);

  // The same home against replies with a request running.
  const std::string running = root + "/running-replies";
  if (!overlayReplies(o.replies, running,
                      {{"user/status/shift.json", kRunningState}, {"v2/car/shift/status.json", kCountdown}})) {
    return fail("cannot make the replies of a running request in " + running);
  }
  ChildProcess runningServer(o.server, {"--replies", running});
  const std::optional<std::string> runningUrl = listeningAddress(runningServer);
  if (!runningUrl) return fail("the second fake server did not start", &runningServer);
  ChildProcess again(o.app, {"--home", home, "--domain", *runningUrl, "--scale", "2"});
  if (!again.waitForLine("first frame drawn", 60s)) return fail("the app drew nothing", &again);
  const unsigned long secondWindow = x.waitForWindow("Tollan", 20s);
  if (secondWindow == 0) return fail("no window", &again);
  settled(x, secondWindow);
  x.click(secondWindow, kMoveCarX, kMoveCarY);
  if (int e = save(after(x, secondWindow, 4s), "movecar-status.png")) return e;
  tap(secondWindow, kLeftButtonX, kLeftButtonY);
  tap(secondWindow, kSafeTravelX, kSafeTravelY);
  tap(secondWindow, kFriendsTracksX, kFriendsTracksY);
  x.click(secondWindow, kFirstTripX, kFirstTripY);
  std::this_thread::sleep_for(kTwoPolls);
  if (int e = save(settled(x, secondWindow), "friend-track.png")) return e;
  x.requestClose(secondWindow);
  again.waitForExit(20s);

  // A home whose walk is under way, at its last position.
  const std::string walking = root + "/walking";
  const std::optional<std::string> walkSettings = walkingSettings(*settings);
  if (!walkSettings || !seedHome(walking, *walkSettings)) return fail("cannot seed " + walking);
  ChildProcess walker(o.app, {"--home", walking, "--domain", url, "--scale", "2", "--location", kWalkFix});
  if (!walker.waitForLine("first frame drawn", 60s)) return fail("the app drew nothing", &walker);
  const unsigned long walkWindow = x.waitForWindow("Tollan", 20s);
  if (walkWindow == 0) return fail("no window", &walker);
  settled(x, walkWindow);
  tap(walkWindow, kTipsConfirmX, kTipsConfirmY);
  tap(walkWindow, kSafeTravelX, kSafeTravelY);
  x.click(walkWindow, kNightWalkX, kNightWalkY);
  if (int e = save(after(x, walkWindow, 4s), "night-walk.png")) return e;
  x.requestClose(walkWindow);
  walker.waitForExit(20s);
  std::cout << "saved guide.png, sign-in.png, home.png, message-box.png, account.png, movecar-form.png, "
               "alarm.png, wanted-list.png, violations.png, licence-points.png, movecar-status.png, "
               "friend-track.png and night-walk.png in "
            << o.out << "\n";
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
