#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/linux/DBusConnection.h"
#include "kit/services/LocationService.h"

namespace kit {

// The device position from GeoClue (org.freedesktop.GeoClue2 on the system
// bus). The service asks for a client at once, naming the application by its
// desktop id; it starts the client when the first manager starts and stops it
// when the last one stops (not when a manager is restarted in the same turn
// of the loop: the client and its last fix stay), and every LocationUpdated
// fix goes to the running managers.
//
// Until GeoClue has answered, authorisation is not determined and a starting
// manager waits. GeoClue holds a request while it waits for the desktop's
// permission agent, which may start much later: such a request is waiting for
// permission (logged once), not a failure, and the service goes on as soon as
// GeoClue answers. When GeoClue is missing, answers with something else than
// its interface says or leaves the bus, one log line says so and location
// services are off, as on a machine with no source: running managers hear
// kDenied. A refusal (the user's, or GeoClue ending a held request itself)
// makes them hear kDenied too, with authorisation denied.
//
// Neither is final. GeoClue's name is watched for as long as the service
// lives: when it comes back (a restart, an upgrade) the service asks it for a
// client again and the managers still running get its fixes. A manager that
// starts while location is off or refused asks GeoClue again (GeoClue is
// started on demand by the bus, and the user may allow now what was refused
// before). Main thread only.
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

  using Answer = void (GeoClueLocationService::*)(DBusConnection::Reply);
  // `method`, for an answer of the GeoClue of the moment: an answer from one
  // that has left since is dropped.
  std::function<void(DBusConnection::Reply)> answerTo(Answer method);
  void ownerChanged(const std::string& owner);
  void didGetClient(DBusConnection::Reply reply);
  void startClient();
  void didStart(DBusConnection::Reply reply);
  void getClient();
  void stopIfUnused();
  void awaitAnswer();
  void didAnswer();
  void keepWaiting();
  void locationUpdated(const DBusConnection::Signal& signal);
  void didReadLocation(DBusConnection::Reply reply);
  void turnOff(const std::string& reason);
  void dropClient();
  void setClientProperty(const char* name, GVariant* value);

  std::shared_ptr<DBusConnection> bus_;
  std::string desktopId_;
  State state_ = State::kConnecting;
  std::string clientPath_;
  std::optional<Location> lastFix_;
  DBusConnection::SubscriptionId updates_ = 0;
  DBusConnection::SubscriptionId presence_ = 0;
  OneShotTimer permissionWait_;  // runs while GetClient or Start is unanswered
  OneShotTimer retry_;           // asks for the client again after the bus gave up
  bool waitedForPermission_ = false;
  bool reportedOff_ = false;         // "not available" said, and not answered since
  std::optional<std::string> geoClueOwner_;  // the unique name owning GeoClue's ("": none), once known
  uint64_t generation_ = 0;           // which GeoClue answers are for; moves on when it leaves
  WeakPtrFactory<GeoClueLocationService> weakFactory_{this};  // Last member.
};

}  // namespace kit
