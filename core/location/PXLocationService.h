#pragma once

#include <memory>
#include <vector>

#include "kit/base/NotificationCenter.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/services/LocationManager.h"

// The application's one source of device positions. Without a protected trip
// it asks for one fix now and then (every 900 s, and when a screen asks);
// while a trip runs, or while a screen holds it (keepLocating()), it follows
// the device continuously, also in the background, taking every fix however
// near the last. It accepts at most one fix every 6 seconds and hands each to
// the trip context and the trip-context service. Main thread only.
class PXLocationService final : public kit::LocationManagerDelegate {
 public:
  static PXLocationService& sharedInstance();

  PXLocationService();
  ~PXLocationService();
  PXLocationService(const PXLocationService&) = delete;
  PXLocationService& operator=(const PXLocationService&) = delete;

  // Once per process: observes trip changes and the application's activation
  // and backgrounding, and starts locating when a trip runs or the
  // permission was asked before.
  void setupLocationService();
  // Drops the current manager and starts a fresh one.
  void startLocationOnForeground();
  // A new manager (best accuracy; a 10 m filter unless a trip runs or a
  // screen holds it) asked for "always" authorisation, started; the old one
  // is dropped.
  void startUpdatingLocation();
  // Stops the restart timer; with `start`, arms it every `uploadInterval()`
  // seconds and fires it at once.
  void resetTimer(bool start);
  // Re-arms for the trip state: a 60 s interval and continuous updates while
  // a trip runs, else the 900 s timer.
  void reSetMoveID();
  void applicationDidBecomeActive();
  void applicationDidEnterBackground();

  // For a screen that must be able to say at any moment where the phone is
  // now (the alarm and its message sheet): locating starts afresh and goes on
  // while the returned hold lives, taking every fix however near the last;
  // when the last hold goes it stops again, unless a trip runs.
  [[nodiscard]] std::shared_ptr<void> keepLocating();
  bool isHeld() const { return holds_ > 0; }

  // kit::LocationManagerDelegate:
  void locationManagerDidUpdateLocations(kit::LocationManager& manager,
                                         const std::vector<kit::Location>& locations) override;

  kit::LocationManager* locationManager() const { return locationManager_.get(); }
  bool isBackground() const { return isBackground_; }
  double uploadInterval() const { return uploadInterval_; }
  double lastUploadTime() const { return lastUploadTime_; }
  bool isTimerRunning() const { return uploadTimer_.isRunning(); }

 private:
  void dropLocationManager();
  void releaseHold();

  std::unique_ptr<kit::LocationManager> locationManager_;
  double lastUploadTime_ = 0;
  bool isBackground_ = false;
  double uploadInterval_ = 900;
  kit::RepeatingTimer uploadTimer_;
  bool isSetUp_ = false;
  int holds_ = 0;
  std::vector<kit::ObserverToken> observers_;
  kit::WeakPtrFactory<PXLocationService> weakFactory_{this};  // Last member.
};
