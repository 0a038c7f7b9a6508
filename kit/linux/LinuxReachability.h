#pragma once

#include <memory>
#include <string>
#include <thread>

#include "kit/base/WeakPtr.h"
#include "kit/net/Reachability.h"

struct ifaddrs;

namespace kit {

// Reachability from the Linux network interfaces: an interface other than
// loopback that is up counts as Wi-Fi, none as no network (there is no mobile
// data here). While its notifier runs, a monitor listens on a netlink route
// socket on a thread of its own and posts changes on the main thread. Every
// monitor, whatever its host, answers the state of the machine's interfaces.
class LinuxReachability final : public Reachability {
 public:
  explicit LinuxReachability(std::string hostName);
  ~LinuxReachability() override;

  // The status from the interfaces as they are now. Thread-safe.
  static NetworkStatus statusOfInterfaces();
  // The status that a list as getifaddrs() gives it stands for.
  static NetworkStatus statusOfInterfaceList(const ifaddrs* list);

  NetworkStatus currentStatus() const override { return statusOfInterfaces(); }

 protected:
  bool startWatching() override;
  void stopWatching() override;

 private:
  static void watchInterfaces(int netlinkFd, int wakeFd, WeakPtr<LinuxReachability> monitor);

  std::thread thread_;
  int wakeFd_ = -1;
  WeakPtrFactory<LinuxReachability> weakFactory_{this};
};

// Makes LinuxReachability monitors; the app installs it at start.
class LinuxReachabilityProvider final : public ReachabilityProvider {
 public:
  std::unique_ptr<Reachability> reachabilityForInternetConnection() override;
  std::unique_ptr<Reachability> reachabilityWithHostName(const std::string& hostName) override;
};

}  // namespace kit
