#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/base/WeakPtr.h"
#include "kit/linux/DBusConnection.h"
#include "kit/services/LocationService.h"

namespace kit {

// The device position from GeoClue (org.freedesktop.GeoClue2 on the system
// bus). The service asks for a client at once, naming the application by its
// desktop id; it starts the client when the first manager starts and stops it
// when the last one stops, and every LocationUpdated fix goes to the running
// managers. Until GeoClue has answered, authorisation is not determined and a
// starting manager waits. When GeoClue is missing, refuses the application or
// leaves the bus, one log line says so and location services are off, as on
// a machine with no source: running managers hear kDenied. Main thread only.
class GeoClueLocationService final : public LocationService {
 public:
  GeoClueLocationService(std::shared_ptr<DBusConnection> systemBus, std::string desktopId);
  ~GeoClueLocationService() override;

  // LocationService:
  bool locationServicesEnabled() const override { return state_ != State::kOff; }
  AuthorizationStatus authorizationStatus() const override;

 protected:
  void managerDidStart(LocationManager& manager) override;
  void managerDidStop(LocationManager& manager) override;

 private:
  enum class State { kConnecting, kReady, kStarting, kRunning, kDenied, kOff };

  void didGetClient(DBusConnection::Reply reply);
  void startClient();
  void didStart(DBusConnection::Reply reply);
  void locationUpdated(const DBusConnection::Signal& signal);
  void didReadLocation(DBusConnection::Reply reply);
  void turnOff(const std::string& reason);
  void setClientProperty(const char* name, GVariant* value);

  std::shared_ptr<DBusConnection> bus_;
  std::string desktopId_;
  State state_ = State::kConnecting;
  std::string clientPath_;
  std::optional<Location> lastFix_;
  DBusConnection::SubscriptionId updates_ = 0;
  DBusConnection::SubscriptionId presence_ = 0;
  WeakPtrFactory<GeoClueLocationService> weakFactory_{this};  // Last member.
};

}  // namespace kit
