#include "kit/linux/LinuxReachability.h"

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"

namespace kit {

// Runs on the monitor's thread. The messages only say that something changed;
// the interfaces say what.
void LinuxReachability::watchInterfaces(int netlinkFd, int wakeFd, WeakPtr<LinuxReachability> monitor) {
  NetworkStatus last = LinuxReachability::statusOfInterfaces();
  char buffer[8192];
  for (;;) {
    pollfd fds[2] = {{netlinkFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) break;
    if (!(fds[0].revents & POLLIN)) continue;
    const ssize_t n = recv(netlinkFd, buffer, sizeof(buffer), MSG_DONTWAIT);
    if (n < 0 && errno != EAGAIN && errno != ENOBUFS && errno != EINTR) break;
    const NetworkStatus now = LinuxReachability::statusOfInterfaces();
    if (now == last) continue;
    last = now;
    MainQueue::postFromAnyThread([monitor] {
      if (LinuxReachability* alive = monitor.get()) alive->statusDidChange();
    });
  }
  close(netlinkFd);
}

LinuxReachability::LinuxReachability(std::string hostName) : Reachability(std::move(hostName)) {}

LinuxReachability::~LinuxReachability() { stopNotifier(); }

NetworkStatus LinuxReachability::statusOfInterfaces() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkStatus::kNotReachable;
  const NetworkStatus status = statusOfInterfaceList(list);
  freeifaddrs(list);
  return status;
}

NetworkStatus LinuxReachability::statusOfInterfaceList(const ifaddrs* list) {
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if ((entry->ifa_flags & IFF_UP) && !(entry->ifa_flags & IFF_LOOPBACK)) return NetworkStatus::kReachableViaWiFi;
  }
  return NetworkStatus::kNotReachable;
}

bool LinuxReachability::startWatching() {
  const int netlinkFd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (netlinkFd < 0) {
    KIT_LOG(kWarning) << "network state: no netlink socket (errno " << errno << ")";
    return false;
  }
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
  if (bind(netlinkFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    KIT_LOG(kWarning) << "network state: netlink bind failed (errno " << errno << ")";
    close(netlinkFd);
    return false;
  }
  wakeFd_ = eventfd(0, EFD_CLOEXEC);
  if (wakeFd_ < 0) {
    close(netlinkFd);
    return false;
  }
  thread_ = std::thread(watchInterfaces, netlinkFd, wakeFd_, weakFactory_.weakPtr());
  return true;
}

void LinuxReachability::stopWatching() {
  if (!thread_.joinable()) return;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t written = write(wakeFd_, &one, sizeof(one));
  thread_.join();
  close(wakeFd_);
  wakeFd_ = -1;
  // Changes posted but not yet delivered are dropped.
  weakFactory_.invalidateWeakPtrs();
}

std::unique_ptr<Reachability> LinuxReachabilityProvider::reachabilityForInternetConnection() {
  return std::make_unique<LinuxReachability>(std::string());
}

std::unique_ptr<Reachability> LinuxReachabilityProvider::reachabilityWithHostName(const std::string& hostName) {
  return std::make_unique<LinuxReachability>(hostName);
}

}  // namespace kit
