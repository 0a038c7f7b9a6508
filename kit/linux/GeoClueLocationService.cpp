#include "kit/linux/GeoClueLocationService.h"

#include <gio/gio.h>

#include <cfloat>
#include <chrono>
#include <utility>

#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/base/Time.h"

namespace kit {
namespace {

constexpr char kGeoClue[] = "org.freedesktop.GeoClue2";
constexpr char kGeoClueManagerPath[] = "/org/freedesktop/GeoClue2/Manager";
constexpr char kGeoClueManager[] = "org.freedesktop.GeoClue2.Manager";
constexpr char kGeoClueClient[] = "org.freedesktop.GeoClue2.Client";
constexpr char kGeoClueLocation[] = "org.freedesktop.GeoClue2.Location";
constexpr char kGeoClueProperties[] = "org.freedesktop.DBus.Properties";
constexpr guint32 kAccuracyExact = 8;  // GeoClue's most precise level: satellite fixes
// GeoClue answers at once unless it holds the request for its permission
// agent; an answer this late means it does.
constexpr TimeDelta kPermissionWait = std::chrono::seconds(5);
constexpr char kNoReply[] = "org.freedesktop.DBus.Error.NoReply";

// A fix from GeoClue's Location properties; nullopt without a valid coordinate.
std::optional<Location> locationOf(GVariant* properties) {
  GVariantDict dict;
  g_variant_dict_init(&dict, properties);
  double latitude = 0, longitude = 0, accuracy = -1, altitude = -DBL_MAX, speed = -1;
  const bool hasCoordinate = g_variant_dict_lookup(&dict, "Latitude", "d", &latitude) &&
                             g_variant_dict_lookup(&dict, "Longitude", "d", &longitude);
  g_variant_dict_lookup(&dict, "Accuracy", "d", &accuracy);
  g_variant_dict_lookup(&dict, "Altitude", "d", &altitude);
  g_variant_dict_lookup(&dict, "Speed", "d", &speed);
  guint64 seconds = 0, microseconds = 0;
  const bool hasTime = g_variant_dict_lookup(&dict, "Timestamp", "(tt)", &seconds, &microseconds);
  g_variant_dict_clear(&dict);
  if (!hasCoordinate || !(latitude >= -90 && latitude <= 90) || !(longitude >= -180 && longitude <= 180)) {
    return std::nullopt;
  }
  Location location;
  location.coordinate = {latitude, longitude};
  location.horizontalAccuracy = accuracy >= 0 ? accuracy : 0;
  // GeoClue reports an unknown altitude as the lowest double.
  if (altitude > -DBL_MAX) {
    location.altitude = altitude;
    location.verticalAccuracy = location.horizontalAccuracy;
  }
  location.speed = speed >= 0 ? speed : -1;
  location.timestamp = hasTime && seconds > 0
                           ? Time::fromMicrosecondsSince1970(static_cast<int64_t>(seconds * 1'000'000 + microseconds))
                           : Time::now();
  return location;
}

}  // namespace

GeoClueLocationService::GeoClueLocationService(std::shared_ptr<DBusConnection> systemBus, std::string desktopId)
    : bus_(std::move(systemBus)), desktopId_(std::move(desktopId)) {
  // Watched before the first call: GeoClue may come, go and come back
  // whatever it answers.
  presence_ = bus_->watchName(kGeoClue, [weak = weakFactory_.weakPtr()](const std::string& owner) {
    if (GeoClueLocationService* self = weak.get()) self->ownerChanged(owner);
  });
  getClient();
}

std::function<void(DBusConnection::Reply)> GeoClueLocationService::answerTo(Answer method) {
  return [weak = weakFactory_.weakPtr(), method, generation = generation_](DBusConnection::Reply reply) {
    GeoClueLocationService* self = weak.get();
    if (self && self->generation_ == generation) (self->*method)(std::move(reply));
  };
}

void GeoClueLocationService::getClient() {
  state_ = State::kConnecting;
  // GeoClue may hold the client until its agent is there; asked again, it
  // answers with the client it made for us.
  bus_->call(kGeoClue, kGeoClueManagerPath, kGeoClueManager, "GetClient", nullptr, "(o)",
             answerTo(&GeoClueLocationService::didGetClient), DBusConnection::kNoTimeoutMs);
  awaitAnswer();
}

GeoClueLocationService::~GeoClueLocationService() {
  bus_->unsubscribe(updates_);
  bus_->unsubscribe(presence_);
  if (state_ == State::kRunning || state_ == State::kStarting) {
    bus_->call(kGeoClue, clientPath_, kGeoClueClient, "Stop", nullptr, "()", [](DBusConnection::Reply) {});
  }
}

AuthorizationStatus GeoClueLocationService::authorizationStatus() const {
  switch (state_) {
    case State::kRunning: return AuthorizationStatus::kAuthorizedAlways;
    case State::kDenied: return AuthorizationStatus::kDenied;
    default: return AuthorizationStatus::kNotDetermined;
  }
}

void GeoClueLocationService::managerDidStart(LocationManager& manager) {
  switch (state_) {
    case State::kConnecting:
    case State::kStarting:
      return;  // served when GeoClue answers
    case State::kReady:
      startClient();
      return;
    case State::kRunning:
      if (lastFix_) postLocationTo(manager, *lastFix_);
      return;
    case State::kDenied:
      // Position is wanted again: the user may allow now what was refused,
      // or what GeoClue gave up asking for.
      KIT_LOG(kInfo) << "location: asking GeoClue again for " << desktopId_;
      startClient();
      return;
    case State::kOff:
      // GeoClue is started by the bus when asked for, and may be back.
      getClient();
      return;
  }
}

void GeoClueLocationService::managerDidStop(LocationManager& /*manager*/) {
  // A manager replaced by a new one stops and starts in one turn of the loop:
  // the client keeps running for it, with its last fix.
  if (state_ != State::kRunning || !runningManagers().empty()) return;
  MainQueue::post([weak = weakFactory_.weakPtr()] {
    if (GeoClueLocationService* self = weak.get()) self->stopIfUnused();
  });
}

void GeoClueLocationService::stopIfUnused() {
  if (state_ != State::kRunning || !runningManagers().empty()) return;
  state_ = State::kReady;
  lastFix_.reset();
  bus_->call(kGeoClue, clientPath_, kGeoClueClient, "Stop", nullptr, "()", [](DBusConnection::Reply) {});
}

void GeoClueLocationService::awaitAnswer() {
  // Safe: the timer is a member of this service.
  permissionWait_.start(kPermissionWait, [this] { keepWaiting(); });
}

void GeoClueLocationService::didAnswer() {
  permissionWait_.stop();
  if (!waitedForPermission_) return;
  waitedForPermission_ = false;
  KIT_LOG(kInfo) << "location: GeoClue has answered for " << desktopId_;
}

// Said once while GeoClue holds a request: when it has not answered for a
// while, or when the bus gave up on the call (its own reply time-out) while
// GeoClue goes on holding it. Still waiting, not a failure.
void GeoClueLocationService::keepWaiting() {
  permissionWait_.stop();
  if (waitedForPermission_) return;
  waitedForPermission_ = true;
  KIT_LOG(kInfo) << "location: GeoClue is waiting for permission for " << desktopId_
                 << " (no agent has answered yet); location starts when it does";
}

void GeoClueLocationService::didGetClient(DBusConnection::Reply reply) {
  if (state_ != State::kConnecting) return;
  if (reply.errorName == kNoReply) {
    keepWaiting();
    // Safe: the timer is a member of this service.
    retry_.start(kPermissionWait, [this] {
      if (state_ == State::kConnecting) getClient();
    });
    return;
  }
  didAnswer();
  if (!reply.ok()) {
    turnOff(reply.errorMessage);
    return;
  }
  const char* path = "";
  g_variant_get(reply.body.get(), "(&o)", &path);
  clientPath_ = path;
  // GeoClue asks its agent or its configuration whether this application may
  // locate the device, by the desktop id; it must be set before Start.
  setClientProperty("DesktopId", g_variant_new_string(desktopId_.c_str()));
  setClientProperty("RequestedAccuracyLevel", g_variant_new_uint32(kAccuracyExact));
  bus_->unsubscribe(updates_);
  updates_ = bus_->subscribe(kGeoClue, clientPath_, kGeoClueClient, "LocationUpdated", "(oo)",
                             [weak = weakFactory_.weakPtr()](const DBusConnection::Signal& signal) {
                               if (GeoClueLocationService* self = weak.get()) self->locationUpdated(signal);
                             });
  if (reportedOff_) KIT_LOG(kInfo) << "location: GeoClue is available again";
  reportedOff_ = false;
  state_ = State::kReady;
  if (!runningManagers().empty()) startClient();
}

void GeoClueLocationService::setClientProperty(const char* name, GVariant* value) {
  bus_->call(kGeoClue, clientPath_, kGeoClueProperties, "Set", g_variant_new("(ssv)", kGeoClueClient, name, value),
             "()", [name = std::string(name)](DBusConnection::Reply reply) {
               if (!reply.ok()) KIT_LOG(kWarning) << "location: GeoClue did not take " << name << ": " << reply.errorMessage;
             });
}

void GeoClueLocationService::startClient() {
  state_ = State::kStarting;
  // Held by GeoClue until its agent allows or refuses, however long that takes.
  bus_->call(kGeoClue, clientPath_, kGeoClueClient, "Start", nullptr, "()",
             answerTo(&GeoClueLocationService::didStart), DBusConnection::kNoTimeoutMs);
  awaitAnswer();
}

void GeoClueLocationService::didStart(DBusConnection::Reply reply) {
  if (state_ != State::kStarting && state_ != State::kRunning) return;
  if (reply.errorName == kNoReply) {
    // GeoClue starts the client when its agent allows it, and its fixes say so.
    keepWaiting();
    return;
  }
  didAnswer();
  if (reply.ok()) {
    state_ = State::kRunning;
    // Every manager stopped while GeoClue decided.
    if (runningManagers().empty()) stopIfUnused();
    return;
  }
  if (reply.errorName == "org.freedesktop.DBus.Error.AccessDenied") {
    KIT_LOG(kInfo) << "location: GeoClue refused " << desktopId_ << ": " << reply.errorMessage
                   << "; location services are off";
    state_ = State::kDenied;
    lastFix_.reset();
    deliverError(LocationError::kDenied);
    return;
  }
  turnOff(reply.errorMessage);
}

void GeoClueLocationService::locationUpdated(const DBusConnection::Signal& signal) {
  if (state_ != State::kRunning && state_ != State::kStarting) return;
  const char* newPath = "";
  g_variant_get(signal.parameters.get(), "(&o&o)", nullptr, &newPath);
  // Each fix is an object of its own.
  bus_->call(kGeoClue, newPath, kGeoClueProperties, "GetAll", g_variant_new("(s)", kGeoClueLocation), "(a{sv})",
             answerTo(&GeoClueLocationService::didReadLocation));
}

void GeoClueLocationService::didReadLocation(DBusConnection::Reply reply) {
  if (state_ != State::kRunning && state_ != State::kStarting) return;
  if (reply.errorName == DBusConnection::kWrongReplyType) {
    turnOff(reply.errorMessage);
    return;
  }
  // A fix GeoClue has already replaced may be gone; the next one comes.
  if (!reply.ok()) return;
  GVariant* properties = g_variant_get_child_value(reply.body.get(), 0);
  std::optional<Location> fix = locationOf(properties);
  g_variant_unref(properties);
  if (!fix) return;
  // A fix is GeoClue's answer too: the client runs.
  if (state_ == State::kStarting) didAnswer();
  state_ = State::kRunning;
  lastFix_ = fix;
  deliverLocation(*fix);
}

void GeoClueLocationService::turnOff(const std::string& reason) {
  if (state_ == State::kOff) return;
  // Said once until GeoClue answers again: managers that start meanwhile ask
  // it again, and a GeoClue still failing need not fill the log.
  if (!reportedOff_) {
    KIT_LOG(kInfo) << "location: GeoClue is not available (" << reason << "); location services are off";
  }
  reportedOff_ = true;
  state_ = State::kOff;
  dropClient();
  deliverError(LocationError::kDenied);
}

void GeoClueLocationService::dropClient() {
  permissionWait_.stop();
  retry_.stop();
  waitedForPermission_ = false;
  lastFix_.reset();
  clientPath_.clear();
  bus_->unsubscribe(updates_);
  updates_ = 0;
}

void GeoClueLocationService::ownerChanged(const std::string& owner) {
  const std::optional<std::string> before = std::exchange(geoClueOwner_, owner);
  // The first answer only says how things are; the first call decides.
  if (!before || *before == owner) return;
  if (before->empty()) {
    // A call made meanwhile (a manager started) may already be on its way
    // to the GeoClue that came: its answer counts.
    if (state_ != State::kOff) return;
    KIT_LOG(kInfo) << "location: GeoClue is back on the bus";
    ++generation_;
    getClient();
    return;
  }
  // Whatever the GeoClue of before still answers is not for the next one.
  ++generation_;
  if (owner.empty()) {
    if (state_ == State::kOff) return;
    turnOff("GeoClue left the bus");
    return;
  }
  // Handed straight to a GeoClue that waited for the name: the client and
  // the permission were the old one's. The new one is asked for its own,
  // and the managers running go on without hearing of it.
  KIT_LOG(kInfo) << "location: another GeoClue took over the bus name; asking it for a client";
  dropClient();
  getClient();
}

}  // namespace kit
