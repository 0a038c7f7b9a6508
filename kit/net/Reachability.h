#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/base/NotificationCenter.h"

namespace kit {

// How a target can be reached. The numbers are what the app stores and compares.
enum class NetworkStatus : int64_t {
  kNotReachable = 0,
  kReachableViaWWAN = 1,  // mobile data
  kReachableViaWiFi = 2,
};

// Watches whether a target (the internet in general, or one host) can be
// reached, and how. Made by the current ReachabilityProvider; main thread only.
//
//   std::unique_ptr<kit::Reachability> probe = kit::ReachabilityProvider::current().reachabilityWithHostName("example.com");
//   token_ = center.addObserver(kit::Reachability::kChangedNotification, ...);
//   probe->startNotifier();
class Reachability {
 public:
  // Posted on the main thread when a monitor whose notifier runs sees its
  // status change. The notification's object describes the monitor (see
  // statusFromNotification()), so observers can tell it from other objects.
  static constexpr const char kChangedNotification[] = "kNetworkReachabilityChangedNotification";

  virtual ~Reachability();
  Reachability(const Reachability&) = delete;
  Reachability& operator=(const Reachability&) = delete;

  virtual NetworkStatus currentStatus() const = 0;
  // The host watched; empty for the internet-connection monitor.
  const std::string& hostName() const { return hostName_; }

  // Starts posting kChangedNotification on changes; true when it runs.
  bool startNotifier();
  void stopNotifier();
  bool isNotifying() const { return notifying_; }

  // The status the monitor had when it posted `notification`; nullopt when the
  // notification's object is not a reachability monitor.
  static std::optional<NetworkStatus> statusFromNotification(const Notification& notification);

 protected:
  explicit Reachability(std::string hostName);

  // Implementations call this (on the main thread) when the status changed;
  // it posts kChangedNotification while the notifier runs.
  void statusDidChange();
  // Hooks for implementations that watch only while notifying.
  virtual bool startWatching() { return true; }
  virtual void stopWatching() {}

 private:
  std::string hostName_;
  uint64_t id_;
  bool notifying_ = false;
};

// Makes reachability monitors; one per AppContext. The app installs the Linux
// implementation (kit/linux), tests a fake; when nothing was installed every
// monitor answers Wi-Fi and never changes.
class ReachabilityProvider {
 public:
  virtual ~ReachabilityProvider();

  static ReachabilityProvider& current();
  // Makes `provider` the current context's provider. Install before anything
  // asks for it; an existing provider is kept and `provider` dropped.
  static ReachabilityProvider& install(std::unique_ptr<ReachabilityProvider> provider);

  virtual std::unique_ptr<Reachability> reachabilityForInternetConnection() = 0;
  virtual std::unique_ptr<Reachability> reachabilityWithHostName(const std::string& hostName) = 0;

 protected:
  ReachabilityProvider() = default;
};

}  // namespace kit
