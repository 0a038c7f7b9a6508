#include "kit/net/Reachability.h"

#include <atomic>

#include "kit/base/AppContext.h"

namespace kit {
namespace {

constexpr char kMonitorKey[] = "reachability";
constexpr char kStatusKey[] = "status";
constexpr char kHostKey[] = "host";

std::atomic<uint64_t> g_nextId{1};

class FixedReachability final : public Reachability {
 public:
  explicit FixedReachability(std::string hostName) : Reachability(std::move(hostName)) {}
  NetworkStatus currentStatus() const override { return NetworkStatus::kReachableViaWiFi; }
};

// What a machine without any configured monitor has.
class FixedReachabilityProvider final : public ReachabilityProvider {
 public:
  std::unique_ptr<Reachability> reachabilityForInternetConnection() override {
    return std::make_unique<FixedReachability>(std::string());
  }
  std::unique_ptr<Reachability> reachabilityWithHostName(const std::string& hostName) override {
    return std::make_unique<FixedReachability>(hostName);
  }
};

}  // namespace

Reachability::Reachability(std::string hostName) : hostName_(std::move(hostName)), id_(g_nextId++) {}

Reachability::~Reachability() = default;

bool Reachability::startNotifier() {
  if (notifying_) return true;
  notifying_ = startWatching();
  return notifying_;
}

void Reachability::stopNotifier() {
  if (!notifying_) return;
  notifying_ = false;
  stopWatching();
}

void Reachability::statusDidChange() {
  if (!notifying_) return;
  Value object = Value::dictionary();
  object.set(kMonitorKey, Value(static_cast<int64_t>(id_)));
  object.set(kStatusKey, Value(static_cast<int64_t>(currentStatus())));
  object.set(kHostKey, Value(hostName_));
  NotificationCenter::defaultCenter().post(kChangedNotification, Value(), std::move(object));
}

std::optional<NetworkStatus> Reachability::statusFromNotification(const Notification& notification) {
  const Value& object = notification.object;
  if (!object.isDictionary() || !object[kMonitorKey].isInt() || !object[kStatusKey].isInt()) return std::nullopt;
  const int64_t status = object[kStatusKey].intValue();
  if (status < 0 || status > 2) return std::nullopt;
  return static_cast<NetworkStatus>(status);
}

ReachabilityProvider::~ReachabilityProvider() = default;

ReachabilityProvider& ReachabilityProvider::current() {
  return AppContext::current().singleton<ReachabilityProvider, FixedReachabilityProvider>();
}

ReachabilityProvider& ReachabilityProvider::install(std::unique_ptr<ReachabilityProvider> provider) {
  return AppContext::current().setSingleton<ReachabilityProvider>(std::move(provider));
}

}  // namespace kit
