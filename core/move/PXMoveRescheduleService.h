#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/location/PXUserBaiduLocInfo.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXOwedRequests.h"
#include "kit/base/WeakPtr.h"
#include "kit/services/MapRouteSearch.h"

// Gives the running trip a new expected remaining time and tells the server,
// so that guardians see the new due time: a fixed time near the destination,
// or a route estimate of the map component once a car ride gets going. A
// reschedule the server accepts moves the trip's latest_expect and posts
// "MOVE_RESCHEDULE"; errors of the route search or of the request change
// nothing and show nothing. One per AppContext; main thread only.
class PXMoveRescheduleService final : public kit::MapRouteSearchDelegate {
 public:
  // Added to a route estimate, seconds.
  static constexpr int64_t kMargin = 120;

  static PXMoveRescheduleService& sharedInstance();

  // Takes the map component's route search; install the component first.
  PXMoveRescheduleService();
  ~PXMoveRescheduleService();
  PXMoveRescheduleService(const PXMoveRescheduleService&) = delete;
  PXMoveRescheduleService& operator=(const PXMoveRescheduleService&) = delete;

  // A new route estimate for the running trip, from where the phone is to
  // the destination: driving for a car ride, walking for a walk, nothing for
  // other trips or when either end is unknown. Each end takes the stored
  // last city when it has no city of its own.
  void schedule();
  // Days, hours, minutes and seconds as seconds.
  static int64_t longDuration(const kit::MapTime& duration);
  // The weighted mean of the first three routes (weights 3, 2, 1); nullopt without a route.
  static std::optional<int64_t> meanDuration(const kit::MapRouteResult& result);
  // Whether a route search's answer is a route to estimate from.
  static bool isRoute(const kit::MapRouteResult& result, int errorCode);
  // Tells the server the trip is now expected to take `seconds` more; a
  // reschedule not yet delivered, of this run or taken up from an earlier
  // one, is dropped. Nothing without a trip.
  void sendMoveReschedule(int64_t seconds);
  // How an estimate an earlier run stored and had not delivered ends once
  // taken up again: the server's acceptance moves its trip's due time, when
  // the phone still runs that trip, as one made in this run does. Nothing
  // for any other request.
  static PXOwedRequests::Handlers savedEstimateHandlers(const PXGenericRequest& request);
  // `handlers` for a change of trip `moveId` (a delay, an estimate): dropped
  // instead of sent once this run has delivered the trip's end.
  static PXOwedRequests::Handlers tripChangeHandlers(int32_t moveId, PXOwedRequests::Handlers handlers = {});
  // The due time (seconds from its start) the phone estimated for the
  // running trip while that estimate is still owed: what the person is shown
  // until the server has it. Nothing when none is owed.
  std::optional<int32_t> owedLatestExpect() const;

  // The ends of the last route estimate (BD-09 with city names).
  const std::optional<PXUserBaiduLocInfo>& start() const { return start_; }
  const std::optional<PXUserBaiduLocInfo>& end() const { return end_; }

  // kit::MapRouteSearchDelegate:
  void onGetDrivingRouteResult(kit::MapRouteSearch& searcher, const kit::MapRouteResult& result,
                               int errorCode) override;
  void onGetWalkingRouteResult(kit::MapRouteSearch& searcher, const kit::MapRouteResult& result,
                               int errorCode) override;

 private:
  // Moves trip `moveId`'s due time to `latest` seconds from its start when
  // the server accepts the estimate.
  static PXOwedRequests::Handlers estimateHandlers(int32_t moveId, int64_t latest);

  std::unique_ptr<kit::MapRouteSearch> routeSearch_;
  uint64_t rescheduleKey_ = 0;  // the newest estimate not yet delivered (PXOwedRequests)
  int32_t rescheduleTrip_ = 0;  // its trip
  int32_t rescheduleLatest_ = 0;  // the due time it gives
  std::optional<PXUserBaiduLocInfo> start_;
  std::optional<PXUserBaiduLocInfo> end_;
  kit::WeakPtrFactory<PXMoveRescheduleService> weakFactory_{this};  // Last member.
};
