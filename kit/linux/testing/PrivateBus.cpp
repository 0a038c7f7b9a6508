#include "kit/linux/testing/PrivateBus.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kit::testing {
namespace {

constexpr char kConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@DIR@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

std::optional<std::string> getEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void restoreEnv(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

PrivateBus::PrivateBus() : oldSession_(getEnv("DBUS_SESSION_BUS_ADDRESS")), oldSystem_(getEnv("DBUS_SYSTEM_BUS_ADDRESS")) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tollan-bus-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return;
  folder_ = pattern;
  std::string config = kConfig;
  config.replace(config.find("@DIR@"), 5, folder_);
  const std::string configPath = folder_ + "/bus.conf";
  std::ofstream(configPath) << config;
  daemon_ = std::make_unique<ChildProcess>(
      "/usr/bin/dbus-daemon", std::vector<std::string>{"--config-file=" + configPath, "--nofork", "--nopidfile",
                                                       "--print-address"});
  if (!daemon_->started()) return;
  if (std::optional<std::string> line = daemon_->waitForLine("unix:", std::chrono::seconds(10))) {
    address_ = *line;
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
  }
}

PrivateBus::~PrivateBus() {
  daemon_.reset();
  restoreEnv("DBUS_SESSION_BUS_ADDRESS", oldSession_);
  restoreEnv("DBUS_SYSTEM_BUS_ADDRESS", oldSystem_);
  std::error_code error;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
}

}  // namespace kit::testing
