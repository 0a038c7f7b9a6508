#include "core/move/PXMoveRescheduleService.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "core/PXNotification.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXOwedRequests.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/services/MapComponent.h"

namespace {

constexpr int32_t kWalk = 1;
constexpr int32_t kCarRide = 2;

// Seconds as a trip's due time holds them.
int32_t clampedDueTime(int64_t seconds) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(seconds, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A map-side end of a route; the stored last city when the position has none.
PXUserBaiduLocInfo routeEnd(const PXUserLocInfo& position) {
  PXUserBaiduLocInfo end = position.toUserBaiduLocInfo();
  if (end.city_name.empty())
    end.city_name = PXLiteStorage::sharedInstance().city_name().value_or("");
  return end;
}

kit::MapPlanNode planNode(const PXUserBaiduLocInfo& end) {
  return {end.coordinate(), end.city_name};
}

}  // namespace

PXMoveRescheduleService& PXMoveRescheduleService::sharedInstance() {
  return kit::AppContext::current().singleton<PXMoveRescheduleService>();
}

PXMoveRescheduleService::PXMoveRescheduleService()
    : routeSearch_(kit::MapComponent::current().createRouteSearch()) {
  routeSearch_->setDelegate(weakFactory_.weakPtr());
}

PXMoveRescheduleService::~PXMoveRescheduleService() = default;

void PXMoveRescheduleService::schedule() {
  PXMoveContext& context = PXMoveContext::sharedInstance();
  const int32_t type = context.type();
  if (type != kWalk && type != kCarRide) return;
  // An unknown end would plan a route from or to (0, 0); a position an
  // earlier run saved, or an old one, is not where the trip goes on from.
  const std::optional<PXUserLocInfo> here = context.recentPosition();
  if (!here || !context.to_pos()) return;
  start_ = routeEnd(*here);
  end_ = routeEnd(*context.to_pos());
  const kit::MapRoutePlanOption option{planNode(*start_), planNode(*end_)};
  // A search that was not sent has nothing to answer: the due time stays.
  if (type == kCarRide) {
    routeSearch_->drivingSearch(option);
  } else {
    routeSearch_->walkingSearch(option);
  }
}

int64_t PXMoveRescheduleService::longDuration(const kit::MapTime& duration) {
  return int64_t{duration.dates} * 86400 + int64_t{duration.hours} * 3600 +
         int64_t{duration.minutes} * 60 + duration.seconds;
}

bool PXMoveRescheduleService::isRoute(const kit::MapRouteResult& result, int errorCode) {
  // A straight line standing in for a route the server failed to give is a
  // route error: the due time guardians see moves only on a real estimate.
  return errorCode == kit::kMapSearchNoError && !result.fallback;
}

std::optional<int64_t> PXMoveRescheduleService::meanDuration(const kit::MapRouteResult& result) {
  int64_t total = 0;
  int64_t weights = 0;
  const size_t counted = std::min<size_t>(3, result.routes.size());
  for (size_t i = 0; i < counted; ++i) {
    const int64_t weight = 3 - static_cast<int64_t>(i);
    total += weight * longDuration(result.routes[i].duration);
    weights += weight;
  }
  if (weights == 0) return std::nullopt;
  return total / weights;
}

void PXMoveRescheduleService::onGetDrivingRouteResult(kit::MapRouteSearch& /*searcher*/,
                                                      const kit::MapRouteResult& result,
                                                      int errorCode) {
  if (!isRoute(result, errorCode)) return;
  // Driving takes a fifth longer than the map says; integers keep the cut exact.
  if (std::optional<int64_t> mean = meanDuration(result))
    sendMoveReschedule(*mean * 6 / 5 + kMargin);
}

void PXMoveRescheduleService::onGetWalkingRouteResult(kit::MapRouteSearch& /*searcher*/,
                                                      const kit::MapRouteResult& result,
                                                      int errorCode) {
  if (!isRoute(result, errorCode)) return;
  if (std::optional<int64_t> mean = meanDuration(result)) sendMoveReschedule(*mean + kMargin);
}

void PXMoveRescheduleService::sendMoveReschedule(int64_t seconds) {
  PXMoveContext& context = PXMoveContext::sharedInstance();
  // A route answer may come after the trip has ended: there is nothing left to reschedule.
  if (!context.isMoving()) return;
  const int32_t moveId = context.move_id();
  // Guardians are owed the newest estimate: stored before it is sent, sent
  // again until the server has it; a newer one replaces one not yet delivered.
  PXOwedRequests& owed = PXOwedRequests::sharedInstance();
  owed.drop(rescheduleKey_);
  const std::string url = "move/" + std::to_string(moveId) + "/reschedule";
  // One an earlier run left for this trip is older still.
  owed.dropAllTo(url);
  auto request = PXGenericRequest::create(
      url, PXParams{{"pos", context.recentPositionParameter()},
                    {"expect", seconds},
                    {"context", context.toDictionaryWithKeys({"time_used", "start_time"})}});
  // The due time the server now has: counted from when the estimate was
  // made, however many attempts it took to get there.
  const int64_t latest = int64_t{context.time_used()} + seconds;
  rescheduleTrip_ = moveId;
  rescheduleLatest_ = clampedDueTime(latest);
  rescheduleKey_ =
      owed.send(std::move(request), PXOwedRequests::kTripChangeLevel, estimateHandlers(moveId, latest));
}

std::optional<int32_t> PXMoveRescheduleService::owedLatestExpect() const {
  const PXMoveContext& context = PXMoveContext::sharedInstance();
  if (!context.isMoving() || context.move_id() != rescheduleTrip_) return std::nullopt;
  if (!PXOwedRequests::sharedInstance().isPending(rescheduleKey_)) return std::nullopt;
  return rescheduleLatest_;
}

PXOwedRequests::Handlers PXMoveRescheduleService::tripChangeHandlers(int32_t moveId, PXOwedRequests::Handlers handlers) {
  handlers.wanted = [moveId](const PXGenericRequest&) {
    return !PXMoveContext::sharedInstance().isEndDelivered(moveId);
  };
  return handlers;
}

PXOwedRequests::Handlers PXMoveRescheduleService::estimateHandlers(int32_t moveId, int64_t latest) {
  PXOwedRequests::Handlers handlers;
  handlers.onEnded = [moveId, latest](const PXResult&, int errNo, const std::string&) {
    PXMoveContext& current = PXMoveContext::sharedInstance();
    // The answer for a trip that has ended since must not move another trip's due time.
    if (errNo != 0 || current.move_id() != moveId) return;
    current.setLatest_expect(clampedDueTime(latest));
    kit::NotificationCenter::defaultCenter().post(PXNotification::kMoveReschedule);
  };
  return tripChangeHandlers(moveId, std::move(handlers));
}

PXOwedRequests::Handlers PXMoveRescheduleService::savedEstimateHandlers(const PXGenericRequest& request) {
  const std::optional<int32_t> moveId = PXMoveContext::tripOfRequest(request.url(), "reschedule");
  if (!moveId || *moveId <= 0 || !request.params()) return {};
  // The archive is a file: its values are checked, not trusted.
  const kit::Value* expect = request.params()->find("expect");
  if (!expect || !expect->isNumber()) return {};
  // Both within a due time's range, so that their sum is one too.
  const auto seconds = [](const kit::Value& value) {
    return std::clamp<int64_t>(value.intValue(), std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max());
  };
  // The time the trip had used when the estimate was made (left out when none).
  int64_t timeUsed = 0;
  if (const kit::Value* made = request.params()->find("context"); made && made->isDictionary()) {
    if (const kit::Value* used = made->find("time_used"); used && used->isNumber()) timeUsed = seconds(*used);
  }
  return estimateHandlers(*moveId, timeUsed + seconds(*expect));
}
