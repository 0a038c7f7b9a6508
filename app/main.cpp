// The composition root: reads the command line, makes the home folder, picks
// the real implementations of the platform services, and runs the application
// on the main loop: in a window until it is closed, headless until SIGINT or
// SIGTERM, or just long enough to save a picture of the first screen.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/PXAppLifecycle.h"
#include "app/PXAppScreens.h"
#include "core/PXBuildConstants.h"
#include "core/launch/AppDelegate.h"
#include "core/location/PXMapPlaces.h"
#include "core/storage/PXLiteStorage.h"
#include "core/system/PXSystemService.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/RunLoop.h"
#include "kit/base/Sandbox.h"
#include "kit/base/Time.h"
#include "kit/base/UserDefaults.h"
#include "kit/gui/Application.h"
#include "kit/gui/Renderer.h"
#include "kit/linux/CallStack.h"
#include "kit/linux/DBusConnection.h"
#include "kit/linux/DesktopNotice.h"
#include "kit/linux/DesktopNotificationPresenter.h"
#include "kit/linux/DesktopURLHandler.h"
#include "kit/linux/DesktopWindow.h"
#include "kit/linux/FeedbackdVibrator.h"
#include "kit/linux/GStreamerCamera.h"
#include "kit/linux/GeoClueLocationService.h"
#include "kit/linux/HomeLock.h"
#include "kit/linux/LinuxAudioService.h"
#include "kit/linux/LinuxBattery.h"
#include "kit/linux/LinuxCamera.h"
#include "kit/linux/LinuxImagePickerService.h"
#include "kit/linux/LinuxLocationService.h"
#include "kit/linux/LinuxPhotoLibrary.h"
#include "kit/linux/LinuxPushService.h"
#include "kit/linux/LinuxReachability.h"
#include "kit/linux/LinuxSmsComposer.h"
#include "kit/linux/LinuxAddressBook.h"
#include "kit/linux/TerminationSignals.h"
#include "kit/net/HttpClient.h"
#include "kit/services/LocalNotificationCenter.h"
#include "kit/services/NetworkMapComponent.h"
#include "ui/PXInterfaceKit.h"
#include "ui/base/PXScreenWindowBridge.h"

namespace {

constexpr char kUsage[] =
    "usage: tollan [options]\n"
    "  (no mode)               the app in a window of the phone's size\n"
    "  --headless              the app without a window, until SIGINT or SIGTERM\n"
    "  --screenshot FILE       start, wait for the server's replies (10 s at most), save the screen as a PNG\n"
    "                          and exit (no display needed)\n"
    "  --scale N               pixels per point of the window and the picture (default 2; the window\n"
    "                          takes 1 when the screen is too low for 2)\n"
    "  --home DIR              the installation's home folder (default $XDG_DATA_HOME/tollan)\n"
    "  --domain URL            base URL of the application server, stored as the \"domain\" setting\n"
    "  --bundle DIR            the resources folder (default: the installed one, ../share/tollan/resources)\n"
    "  --device-model TEXT     the device model the app presents itself as (default iPhone7,2)\n"
    "  --system-name TEXT      the system name (default \"iPhone OS\")\n"
    "  --system-version TEXT   the system version (default 8.4)\n"
    "  --location LAT,LNG      a fixed device position (default: GeoClue's)\n"
    "  --location-replay FILE  positions replayed from a file\n"
    "  --camera DIR            the camera's frames: the PNG and JPEG files of DIR (default: the machine's\n"
    "                          camera, through PipeWire or video4linux; none when it has none)\n"
    "  --album DIR             the photo library folder (default: Album/ in the home folder)\n"
    "  --contacts FILE         the address book: the people of a vCard file (default: none)\n"
    "  --push FILE             send the JSON payload in FILE to the app running on the home folder, then exit\n"
    "  --map-tiles URL         tile server, a template like https://tiles.example/{z}/{x}/{y}.png\n"
    "  --map-search URL        Nominatim server for place search and addresses\n"
    "  --map-routes URL        OSRM server for walking and driving routes\n"
    "  --map-attribution TEXT  the tile source's credit drawn on the map\n"
    "                          (default \"© OpenStreetMap contributors\"); each --map option is kept as a\n"
    "                          setting, an empty value removes it; without servers the map is offline\n";

enum class Mode { kWindow, kHeadless, kScreenshot };


struct Options {
  Mode mode = Mode::kWindow;
  std::string screenshot;
  std::optional<double> scale;  // unset: the window chooses, the picture takes 2
  std::string home;
  std::optional<std::string> domain;
  std::string bundle;
  PXDeviceInfo device;
  std::string location;
  std::string locationReplay;
  std::string camera;
  std::string album;
  std::string contacts;
  std::string push;
  // Given on the command line: stored as settings (an empty value removes one).
  std::vector<std::pair<const char*, std::string>> mapSettings;
};

// The map servers' settings and their options.
constexpr std::pair<const char*, const char*> kMapOptions[] = {
    {"--map-tiles", "map_tiles"},
    {"--map-search", "map_search"},
    {"--map-routes", "map_routes"},
    {"--map-attribution", "map_attribution"},
};
constexpr char kDefaultMapAttribution[] = "© OpenStreetMap contributors";

// nullopt (with a one-line message printed) when the command line cannot be used.
std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  std::string scale;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      std::exit(0);
    }
    if (arg == "--headless") {
      options.mode = Mode::kHeadless;
      continue;
    }
    std::string* target = arg == "--home"              ? &options.home
                          : arg == "--bundle"          ? &options.bundle
                          : arg == "--device-model"    ? &options.device.model
                          : arg == "--system-name"     ? &options.device.systemName
                          : arg == "--system-version"  ? &options.device.systemVersion
                          : arg == "--location"        ? &options.location
                          : arg == "--location-replay" ? &options.locationReplay
                          : arg == "--camera"          ? &options.camera
                          : arg == "--album"           ? &options.album
                          : arg == "--contacts"        ? &options.contacts
                          : arg == "--screenshot"      ? &options.screenshot
                          : arg == "--scale"           ? &scale
                          : arg == "--push"            ? &options.push
                                                       : nullptr;
    if (arg == "--domain") target = &options.domain.emplace();
    for (const auto& [option, key] : kMapOptions) {
      if (arg == option) target = &options.mapSettings.emplace_back(key, "").second;
    }
    if (!target) {
      std::cerr << "tollan: unknown option " << arg << " (see tollan --help)\n";
      return std::nullopt;
    }
    if (i + 1 >= argc) {
      std::cerr << "tollan: " << arg << " needs a value\n";
      return std::nullopt;
    }
    *target = argv[++i];
  }
  if (!options.screenshot.empty()) {
    if (options.mode == Mode::kHeadless) {
      std::cerr << "tollan: --headless and --screenshot exclude each other\n";
      return std::nullopt;
    }
    options.mode = Mode::kScreenshot;
  }
  if (!scale.empty()) {
    char* end = nullptr;
    options.scale = std::strtod(scale.c_str(), &end);
    if (*end != '\0' || !(*options.scale >= 1 && *options.scale <= 4)) {
      std::cerr << "tollan: --scale needs a number from 1 to 4\n";
      return std::nullopt;
    }
  }
  if (options.domain) {
    const std::string& url = *options.domain;
    if (!(url.starts_with("http://") || url.starts_with("https://")) || url.find_first_of(" \t\r\n") != std::string::npos) {
      std::cerr << "tollan: --domain needs an http:// or https:// URL\n";
      return std::nullopt;
    }
    // The request paths are appended to the base URL.
    if (!url.ends_with("/")) options.domain->push_back('/');
  }
  for (const auto& [key, url] : options.mapSettings) {
    if (std::string_view(key) == "map_attribution" || url.empty()) continue;
    if (!(url.starts_with("http://") || url.starts_with("https://")) || url.find_first_of(" \t\r\n") != std::string::npos) {
      std::cerr << "tollan: the --map options need an http:// or https:// URL\n";
      return std::nullopt;
    }
    if (std::string_view(key) == "map_tiles" &&
        (url.find("{z}") == std::string::npos || url.find("{x}") == std::string::npos ||
         url.find("{y}") == std::string::npos)) {
      std::cerr << "tollan: --map-tiles needs a template with {z}, {x} and {y}\n";
      return std::nullopt;
    }
  }
  if (options.home.empty()) {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (data && *data) {
      options.home = std::string(data) + "/tollan";
    } else if (home && *home) {
      options.home = std::string(home) + "/.local/share/tollan";
    } else {
      std::cerr << "tollan: no home folder: give --home DIR\n";
      return std::nullopt;
    }
  }
  if (options.bundle.empty()) {
    // Installed, the resources sit in the data folder of the prefix (or
    // beside the program); in a build tree, one level up.
    std::error_code error;
    const std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    options.bundle = (dir.parent_path() / "bundle").string();
    for (const std::filesystem::path& place : {dir.parent_path() / "share/tollan/resources", dir / "resources"}) {
      if (std::filesystem::is_directory(place, error)) {
        options.bundle = place.string();
        break;
      }
    }
  }
  return options;
}

// The window, or null after a one-line reason why there is none.
std::unique_ptr<kit::DesktopWindow> openWindow(const Options& options) {
  std::string error;
  std::unique_ptr<kit::DesktopWindow> window = kit::DesktopWindow::open({.scale = options.scale}, &error);
  if (!window) {
    std::cerr << "tollan: " << error << "\n";
  } else if (!options.scale) {
    KIT_LOG(kInfo) << "window at scale " << window->scale();
  }
  return window;
}

bool hasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

// Hands one payload to the application running on the home folder.
int sendPush(const Options& options) {
  std::optional<std::string> payload = kit::readOutsideFile(options.push, kit::kPushPayloadFileCap);
  if (!payload) {
    std::cerr << "tollan: cannot read " << options.push << "\n";
    return 1;
  }
  std::string error;
  if (!kit::LinuxPushService::send(options.home, *payload, &error)) {
    std::cerr << "tollan: push not delivered: " << error << "\n";
    return 1;
  }
  return 0;
}

// The id of the installed desktop entry: GeoClue's authorisation and the
// notification server know the application by it.
constexpr char kDesktopId[] = "tollan";

// A start refused by the home lock, as a window start shows it.
constexpr char kProductTitle[] = "Tollan";
constexpr char kInUseText[] = "Tollan 已在运行。如果它没有响应，请先关闭它，再重新打开。";
constexpr char kCannotStartText[] = "Tollan 无法启动：";
constexpr std::chrono::seconds kRefusalNoticeTime{60};
// The longest a start waits for a run on its home that is closing: that end
// waits a few seconds for unanswered alarms, says its last words, then saves.
constexpr std::chrono::seconds kClosingRunWait{15};
// The longest the end waits on a display that stopped answering (a hung X
// server or compositor): past it the display is taken as gone, and the end's
// attempts, its bound and its last words go on without the window, well
// before a session manager's SIGKILL.
constexpr kit::TimeDelta kDisplayWaitAtEnd = kit::seconds(1);

// The connections the device services share; they end with the last service.
struct Buses {
  std::shared_ptr<kit::DBusConnection> session =
      std::make_shared<kit::DBusConnection>(kit::DBusConnection::addressOf(kit::DBusConnection::Bus::kSession));
  std::shared_ptr<kit::DBusConnection> system =
      std::make_shared<kit::DBusConnection>(kit::DBusConnection::addressOf(kit::DBusConnection::Bus::kSystem));
};

// The folder when one is given (the demo, tests), else the machine's own
// camera; a machine without one leaves the app without a camera. Starting
// GStreamer and asking its device providers for the machine's cameras runs on
// a thread of the camera's own from the start, so the first screen that wants
// a camera finds them known, and neither that screen nor the first frame
// waits for it.
void installCamera(const Options& options) {
  if (!options.camera.empty()) {
    kit::Camera::install(std::make_unique<kit::LinuxCamera>(options.camera));
    return;
  }
  auto camera = kit::GStreamerCamera::probingOnFirstUse([] {
    std::vector<kit::GStreamerCamera::Source> sources = kit::GStreamerCamera::machineSources();
    if (sources.empty()) KIT_LOG(kInfo) << "camera: the machine has none";
    return sources;
  });
  // A window may soon offer "拍照": its cameras are looked for now, on the camera's
  // own thread, so the first photo sheet knows them. A run that only saves a
  // picture of the first screen uses no camera and never opens GStreamer.
  if (options.screenshot.empty()) camera->startUp();
  kit::Camera::install(std::move(camera));
}

// The map on the servers of the settings, offline for what they leave out.
void installMapComponent(const Options& options) {
  kit::UserDefaults& settings = kit::UserDefaults::standard();
  for (const auto& [key, value] : options.mapSettings) {
    if (value.empty()) {
      settings.removeObject(key);
    } else {
      settings.setString(key, value);
    }
  }
  settings.synchronize();
  const auto setting = [&settings](const char* key) { return settings.stringForKey(key).value_or(""); };
  kit::NetworkMapComponent::Config config;
  config.tileUrlTemplate = setting("map_tiles");
  config.searchUrl = setting("map_search");
  config.routeUrl = setting("map_routes");
  config.attribution = settings.stringForKey("map_attribution").value_or(kDefaultMapAttribution);
  // Public map servers ask every client to name itself.
  config.userAgent = std::string(kPXProductName) + "/" + PXSystemService::sharedInstance().versionString() +
                     " (citizen service app; Linux)";
  config.tileCacheFolder = kit::joinPath(kit::AppContext::current().sandbox().cachesPath(), "MapTiles");
  if (!config.tileUrlTemplate.empty() || !config.searchUrl.empty() || !config.routeUrl.empty()) {
    KIT_LOG(kInfo) << "map: tiles " << (config.tileUrlTemplate.empty() ? "none" : config.tileUrlTemplate)
                   << ", search " << (config.searchUrl.empty() ? "offline" : config.searchUrl) << ", routes "
                   << (config.routeUrl.empty() ? "offline" : config.routeUrl);
  }
  // Without servers the searches find the cities of the reference data.
  kit::MapComponent::install(PXMapPlaces::mapComponent(std::move(config)));
}

void installServices(const Options& options) {
  const Buses buses;
  kit::ReachabilityProvider::install(std::make_unique<kit::LinuxReachabilityProvider>());
  kit::Battery::install(std::make_unique<kit::LinuxBattery>());
  auto audio = std::make_unique<kit::LinuxAudioService>();
  audio->setVibrator(std::make_unique<kit::FeedbackdVibrator>(buses.session, kDesktopId));
  kit::AudioService::install(std::move(audio));
  kit::PushService::install(std::make_unique<kit::LinuxPushService>(options.home));
  kit::SmsComposer::install(std::make_unique<kit::LinuxSmsComposer>(options.home, buses.system));
  kit::AddressBook::install(std::make_unique<kit::LinuxAddressBook>(options.contacts));
  if (options.location.empty() && options.locationReplay.empty()) {
    kit::LocationService::install(std::make_unique<kit::GeoClueLocationService>(buses.system, kDesktopId));
  } else {
    kit::LinuxLocationService::Config location;
    location.replayFile = options.locationReplay;
    if (!options.location.empty()) location.fixedPoint = kit::LinuxLocationService::parseFixedPoint(options.location);
    kit::LocationService::install(std::make_unique<kit::LinuxLocationService>(std::move(location)));
  }
  installCamera(options);
  kit::PhotoLibrary::install(std::make_unique<kit::LinuxPhotoLibrary>(
      options.album.empty() ? kit::LinuxPhotoLibrary::defaultFolder(options.home) : options.album));
  kit::ImagePickerService::install(std::make_unique<kit::LinuxImagePickerService>());
  PXSystemService::install(options.device);
  kit::LocalNotificationCenter::current().setPresenter(std::make_unique<kit::DesktopNotificationPresenter>(
      buses.session, kit::DesktopNotificationPresenter::Config{"Tollan", kDesktopId, kDesktopId}));
  kit::Application::shared().setURLHandler(std::make_unique<kit::DesktopURLHandler>());
  installMapComponent(options);
}

bool saveScreenshot(const std::string& path, double scale) {
  const std::vector<uint8_t> png = kit::Renderer::renderScreen(scale).pngData();
  return !png.empty() && kit::writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(png.data()),
                                                                          png.size()), 0644);
}

// Runs the loop until no request is in flight, so that a picture shows the
// screen as the server's replies left it; a reply may start further requests.
// A server that does not answer holds the picture up for kReplyWait at most.
void waitForReplies(kit::RunLoop& loop) {
  constexpr auto kReplyWait = std::chrono::seconds(10);
  const auto until = std::chrono::steady_clock::now() + kReplyWait;
  kit::HttpClient& http = kit::HttpClient::current();
  for (;;) {
    loop.runUntilIdle();
    if (http.transfersInFlight() == 0) {
      // The outcomes are posted by now: handle them, and see whether they asked for more.
      loop.runUntilIdle();
      if (http.transfersInFlight() == 0) return;
    }
    if (std::chrono::steady_clock::now() >= until) {
      KIT_LOG(kWarning) << "picture taken with " << http.transfersInFlight() << " requests unanswered";
      return;
    }
    loop.waitForPostFromAnyThread(std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
  }
}

int run(const Options& options) {
  kit::RunLoop loop;
  kit::RunLoop::setMain(&loop);
  // Observers store the settings, close the databases and keep the trip,
  // after every alarm of this run the server has not answered has had a few
  // seconds to reach it.
  // Before the context exists (a refused start) there is nothing to wait for.
  // Marked as closing when the end begins, so that a start meanwhile waits
  // for this run instead of being refused.
  std::unique_ptr<kit::HomeLock> homeLock;
  const auto terminate = [&loop, &homeLock] {
    // Asked on the loop (the window closed, the display lost) too: no later
    // drawing holds the end up.
    kit::DesktopWindow::boundWaitsOnTheDisplay(kDisplayWaitAtEnd);
    if (!kit::AppContext::currentOrNull()) {
      loop.quit();
      return;
    }
    if (homeLock) homeLock->markClosing();
    PXAppTerminate([&loop] { loop.quit(); });
  };
  // A log reader that is gone (a pipe that closed with the terminal) must not
  // end the app before its orderly end: the write fails and the app goes on.
  std::signal(SIGPIPE, SIG_IGN);
  // Before any other thread starts, so that only the watcher takes the signals.
  kit::TerminationSignals signals(
      [&terminate](int signal) {
        KIT_LOG(kInfo) << "signal " << signal << ": terminating";
        terminate();
      },
      // At the signal, on the watcher's thread: the window's thread may be
      // waiting on a display that does not answer, and the end must not wait
      // for it.
      [](int) { kit::DesktopWindow::boundWaitsOnTheDisplay(kDisplayWaitAtEnd); });

  // Checked before the home folder is touched.
  if (options.mode == Mode::kWindow && !hasDisplay()) {
    std::cerr << "tollan: no display (DISPLAY is not set): use --headless, or --screenshot FILE for a picture\n";
    return 1;
  }
  std::string error;
  // One app per home: a second one would send the same owed work again. It
  // leaves before it touches anything there (settings, databases, outbox).
  // A run that is closing (a person closed the app and opens it again at
  // once) ends within its bound: this start follows it.
  bool inUse = false;
  homeLock = kit::HomeLock::take(options.home, &error, &inUse, kClosingRunWait, [&options] {
    std::cerr << "tollan: the tollan on the home folder " << options.home << " is closing; starting once it has\n";
  });
  if (!homeLock) {
    std::cerr << "tollan: " << error << "\n";
    // Started from the desktop, the person sees no terminal: told on screen
    // too, by a box that holds nothing up.
    if (options.mode == Mode::kWindow) {
      kit::showDesktopNotice({kProductTitle, inUse ? kInUseText : std::string(kCannotStartText) + error, kDesktopId,
                              kRefusalNoticeTime});
    }
    return 1;
  }
  std::optional<kit::Sandbox> sandbox = kit::Sandbox::create(options.home, options.bundle, &error);
  if (!sandbox) {
    std::cerr << "tollan: " << error << "\n";
    return 1;
  }
  auto context = std::make_unique<kit::AppContext>(std::move(*sandbox));
  kit::AppContext::install(context.get());
  int result = 0;
  // The window is made for the main screen of the context.
  std::unique_ptr<kit::DesktopWindow> desktop;
  if (options.mode == Mode::kWindow && !(desktop = openWindow(options))) result = 1;
  if (result == 0) {
    installServices(options);
    PXInterfaceKit::install();
    if (options.domain) {
      PXLiteStorage::sharedInstance().setDomain_server(*options.domain);
      PXLiteStorage::sharedInstance().synchronize();
    }
    PXRegisterAppScreens();

    AppDelegate delegate;
    KIT_LOG(kInfo) << "tollan " << PXSystemService::sharedInstance().versionString() << " home " << options.home
                   << " server " << PXLiteStorage::sharedInstance().domain_server();
    PXAppLaunch(delegate);
    PXScreenWindowBridge screens(*delegate.window());

    switch (options.mode) {
      case Mode::kScreenshot:
        // The bridge shows the root screen, which then loads, appears and
        // asks the server for what it shows.
        waitForReplies(loop);
        if (!saveScreenshot(options.screenshot, options.scale.value_or(2))) {
          std::cerr << "tollan: cannot write " << options.screenshot << "\n";
          result = 1;
        }
        kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kWillTerminate);
        loop.runUntilIdle();
        break;
      case Mode::kHeadless:
        // Nothing is drawn, but the bridge still puts the root screen into
        // its window, so it loads, sends its requests and reacts as in the window.
        loop.run();
        break;
      case Mode::kWindow:
        desktop->onEnterBackground = [&delegate] { PXAppEnterBackground(delegate); };
        desktop->onBecomeActive = [&delegate] { PXAppBecomeActive(delegate, /*fromBackground=*/true); };
        desktop->onClose = terminate;
        // A logout or power-off takes the display moments after its SIGTERM:
        // the end goes on without the window. Lost on its own, the display
        // ends the app in order, as a closed terminal does.
        desktop->onDisplayLost = [&terminate] {
          KIT_LOG(kInfo) << "display lost: terminating";
          PXAppDisplayGone();
          terminate();
        };
        // A notification opened on the desktop brings the window back.
        kit::LocalNotificationCenter::current().onOpenWhileBehind =
            [&delegate, &desktop](const std::function<void()>& receive) {
              desktop->restore();
              PXAppBecomeActive(delegate, /*fromBackground=*/true, receive);
            };
        loop.setEventSource(desktop.get());
        loop.run();
        loop.setEventSource(nullptr);
        kit::LocalNotificationCenter::current().onOpenWhileBehind = nullptr;
        desktop.reset();
        break;
    }
  }
  // The services go while their context is still current.
  context.reset();
  kit::AppContext::install(nullptr);
  kit::RunLoop::setMain(nullptr);
  KIT_LOG(kInfo) << "stopped";
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> shown = kit::showDesktopNoticeIfAsked(argc, argv)) return *shown;
  std::optional<Options> options = parseOptions(argc, argv);
  if (!options) return 2;
  if (!options->push.empty()) return sendPush(*options);
  try {
    return run(*options);
  } catch (const std::exception& exception) {
    // Logged, then passed on: an uncaught exception still ends the process.
    KIT_LOG(kError) << "Exception:" << exception.what();
    std::string stack;
    for (const std::string& frame : kit::callStackSymbols()) stack += frame + "\n";
    KIT_LOG(kError) << stack;
    throw;
  }
}
