// The composition root: reads the command line, makes the home folder, picks
// the real implementations of the platform services, and runs the application
// on the main loop until SIGINT or SIGTERM.

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/PXAppScreens.h"
#include "core/launch/AppDelegate.h"
#include "core/storage/PXLiteStorage.h"
#include "core/system/PXSystemService.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/RunLoop.h"
#include "kit/base/Sandbox.h"
#include "kit/linux/LinuxAudioService.h"
#include "kit/linux/LinuxBattery.h"
#include "kit/linux/LinuxLocationService.h"
#include "kit/linux/LinuxPushService.h"
#include "kit/linux/LinuxReachability.h"
#include "kit/linux/TerminationSignals.h"

namespace {

constexpr char kUsage[] =
    "usage: tollan --headless [options]\n"
    "  --home DIR              the installation's home folder (default $XDG_DATA_HOME/tollan)\n"
    "  --domain URL            base URL of the application server, stored as the \"domain\" setting\n"
    "  --bundle DIR            the resources folder (default: beside the program)\n"
    "  --device-model TEXT     the device model the app presents itself as (default iPhone7,2)\n"
    "  --system-name TEXT      the system name (default \"iPhone OS\")\n"
    "  --system-version TEXT   the system version (default 8.4)\n"
    "  --location LAT,LNG      a fixed device position\n"
    "  --location-replay FILE  positions replayed from a file\n"
    "  --push FILE             send the JSON payload in FILE to the app running on the home folder, then exit\n";

struct Options {
  bool headless = false;
  std::string home;
  std::optional<std::string> domain;
  std::string bundle;
  PXDeviceInfo device;
  std::string location;
  std::string locationReplay;
  std::string push;
};

// nullopt (with a message printed) when the command line cannot be used.
std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      std::exit(0);
    }
    if (arg == "--headless") {
      options.headless = true;
      continue;
    }
    std::string* target = arg == "--home"              ? &options.home
                          : arg == "--bundle"          ? &options.bundle
                          : arg == "--device-model"    ? &options.device.model
                          : arg == "--system-name"     ? &options.device.systemName
                          : arg == "--system-version"  ? &options.device.systemVersion
                          : arg == "--location"        ? &options.location
                          : arg == "--location-replay" ? &options.locationReplay
                          : arg == "--push"            ? &options.push
                                                       : nullptr;
    if (arg == "--domain") target = &options.domain.emplace();
    if (!target) {
      std::cerr << "tollan: unknown option " << arg << "\n" << kUsage;
      return std::nullopt;
    }
    if (i + 1 >= argc) {
      std::cerr << "tollan: " << arg << " needs a value\n";
      return std::nullopt;
    }
    *target = argv[++i];
  }
  if (!options.headless && options.push.empty()) {
    std::cerr << "tollan: this build runs only --headless (the window comes with the desktop shell)\n";
    return std::nullopt;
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
    // Installed, the resources sit beside the program; in a build tree, one level up.
    std::error_code error;
    const std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    options.bundle = std::filesystem::is_directory(dir / "resources") ? (dir / "resources").string()
                                                                     : (dir.parent_path() / "bundle").string();
  }
  return options;
}

// Hands one payload to the application running on the home folder.
int sendPush(const Options& options) {
  std::optional<std::string> payload = kit::readFile(options.push);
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

void installServices(const Options& options) {
  kit::ReachabilityProvider::install(std::make_unique<kit::LinuxReachabilityProvider>());
  kit::Battery::install(std::make_unique<kit::LinuxBattery>());
  kit::AudioService::install(std::make_unique<kit::LinuxAudioService>());
  kit::PushService::install(std::make_unique<kit::LinuxPushService>(options.home));
  kit::LinuxLocationService::Config location;
  location.replayFile = options.locationReplay;
  if (!options.location.empty()) location.fixedPoint = kit::LinuxLocationService::parseFixedPoint(options.location);
  kit::LocationService::install(std::make_unique<kit::LinuxLocationService>(std::move(location)));
  PXSystemService::install(options.device);
}

int run(const Options& options) {
  kit::RunLoop loop;
  kit::RunLoop::setMain(&loop);
  // Before any other thread starts, so that only the watcher takes the signals.
  kit::TerminationSignals signals([&loop](int signal) {
    KIT_LOG(kInfo) << "signal " << signal << ": terminating";
    // Observers store the settings, close the databases and keep the trip.
    kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kWillTerminate);
    loop.quit();
  });

  std::string error;
  std::optional<kit::Sandbox> sandbox = kit::Sandbox::create(options.home, options.bundle, &error);
  if (!sandbox) {
    std::cerr << "tollan: " << error << "\n";
    return 1;
  }
  auto context = std::make_unique<kit::AppContext>(std::move(*sandbox));
  kit::AppContext::install(context.get());
  {
    installServices(options);
    if (options.domain) {
      PXLiteStorage::sharedInstance().setDomain_server(*options.domain);
      PXLiteStorage::sharedInstance().synchronize();
    }
    PXRegisterAppScreens();

    AppDelegate delegate;
    KIT_LOG(kInfo) << "tollan " << PXSystemService::sharedInstance().versionString() << " home " << options.home
                   << " server " << PXLiteStorage::sharedInstance().domain_server();
    delegate.didFinishLaunchingWithOptions(kit::Value());
    KIT_LOG(kInfo) << "first page: " << delegate.window()->rootViewController()->describe();
    kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kDidFinishLaunching);
    delegate.applicationDidBecomeActive();
    kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kDidBecomeActive);

    loop.run();
  }
  // The services go while their context is still current.
  context.reset();
  kit::AppContext::install(nullptr);
  kit::RunLoop::setMain(nullptr);
  KIT_LOG(kInfo) << "stopped";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> options = parseOptions(argc, argv);
  if (!options) return 2;
  if (!options->push.empty()) return sendPush(*options);
  try {
    return run(*options);
  } catch (const std::exception& exception) {
    // Logged, then passed on: an uncaught exception still ends the process.
    KIT_LOG(kError) << "Exception:" << exception.what();
    throw;
  }
}
