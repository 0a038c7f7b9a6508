#pragma once

#include <optional>
#include <string>

namespace kit {

// The installation's home folder, which plays the app sandbox, and the bundle
// folder of read-only resources. Paths carry no trailing separator.
class Sandbox {
 public:
  // Creates the home folder (mode 0700) with Documents/, Library/Caches/,
  // Library/Preferences/ and tmp/. nullopt with `error` set when it cannot.
  static std::optional<Sandbox> create(const std::string& home, const std::string& bundle,
                                       std::string* error = nullptr);

  const std::string& homePath() const { return home_; }
  std::string documentsPath() const { return home_ + "/Documents"; }
  std::string cachesPath() const { return home_ + "/Library/Caches"; }
  std::string preferencesPath() const { return home_ + "/Library/Preferences"; }
  std::string tmpPath() const { return home_ + "/tmp"; }
  const std::string& bundlePath() const { return bundle_; }

 private:
  Sandbox(std::string home, std::string bundle) : home_(std::move(home)), bundle_(std::move(bundle)) {}
  std::string home_;
  std::string bundle_;
};

}  // namespace kit
