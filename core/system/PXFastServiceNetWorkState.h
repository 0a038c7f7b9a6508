#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "kit/base/NotificationCenter.h"
#include "kit/net/Reachability.h"

// The network monitor: the kind of network the requests go out on (0 none,
// 1 mobile data, 2 Wi-Fi), set at start-up and kept up to date by the
// reachability change notifications. Between notifications the last state is
// answered without probing.
//
// Main thread, except that the state may be read from any thread (the retry
// queue reads it on the worker queue).
class PXFastServiceNetWorkState {
 public:
  static PXFastServiceNetWorkState& sharedInstance();

  PXFastServiceNetWorkState();
  ~PXFastServiceNetWorkState();
  PXFastServiceNetWorkState(const PXFastServiceNetWorkState&) = delete;
  PXFastServiceNetWorkState& operator=(const PXFastServiceNetWorkState&) = delete;

  // Reads the current state and starts following the change notifications
  // and the probe of a public web host. Start-up calls it once.
  void addNetWorkListener();
  void reachabilityChanged(const kit::Notification& notification);
  // Reads the internet-connection monitor into networkStatus and netWorkOk.
  void refreshNetworkState();
  // The same refresh of networkStatus; whether there is a network.
  bool simpleNetWork();

  int64_t networkStatus() const { return networkStatus_; }
  void setNetworkStatus(int64_t status) { networkStatus_ = status; }
  bool netWorkOk() const { return netWorkOk_; }
  void setNetWorkOk(bool ok) { netWorkOk_ = ok; }
  bool isWifi() const { return isWifi_; }
  void setIsWifi(bool wifi) { isWifi_ = wifi; }

  // The shared monitor's state, and its text for the "nettype" header:
  // "WIFI" for Wi-Fi, "3G" for mobile data, "" otherwise.
  static int64_t getNetWorkState();
  static std::string getNetWorkType();

 private:
  int64_t internetStatus() const;
  void takeStatus(int64_t status);

  std::unique_ptr<kit::Reachability> internetReach_;
  std::unique_ptr<kit::Reachability> hostReach_;  // the public web host's probe
  kit::ObserverToken reachabilityObservation_;
  std::atomic<int64_t> networkStatus_{0};
  std::atomic<bool> netWorkOk_{false};
  std::atomic<bool> isWifi_{false};
};
