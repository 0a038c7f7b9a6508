#pragma once

#include <string>
#include <vector>

#include "kit/base/WeakPtr.h"
#include "kit/services/LocationCoordinate2D.h"

namespace kit {

class MapRouteSearch;

// One end of a route: a point in the map's datum (BD-09) and its city's name.
struct MapPlanNode {
  LocationCoordinate2D pt;
  std::string cityName;

  friend bool operator==(const MapPlanNode&, const MapPlanNode&) = default;
};

struct MapRoutePlanOption {
  MapPlanNode from;
  MapPlanNode to;
};

// How long a route takes, as days, hours, minutes and seconds.
struct MapTime {
  int dates = 0;
  int hours = 0;
  int minutes = 0;
  int seconds = 0;

  // `totalSeconds` (0 or more) split into its parts.
  static MapTime fromSeconds(long long totalSeconds);
  friend bool operator==(const MapTime&, const MapTime&) = default;
};

struct MapRouteLine {
  MapTime duration;
  // The way from start to end in the map's datum (BD-09), when known.
  std::vector<LocationCoordinate2D> points;
};

struct MapRouteResult {
  std::vector<MapRouteLine> routes;  // the best first
  // The route server failed and a straight-line estimate answers in its
  // place: enough to start a trip, not to move one's due time.
  bool fallback = false;
};

// Hears the answers of a route search, on the main thread.
class MapRouteSearchDelegate {
 public:
  // errorCode 0 is success; otherwise the result is empty.
  virtual void onGetWalkingRouteResult(MapRouteSearch& /*searcher*/,
                                       const MapRouteResult& /*result*/, int /*errorCode*/) {}
  virtual void onGetDrivingRouteResult(MapRouteSearch& /*searcher*/,
                                       const MapRouteResult& /*result*/, int /*errorCode*/) {}

 protected:
  ~MapRouteSearchDelegate() = default;
};

// Walking and driving routes between two plan nodes, of the map component
// (MapComponent::createRouteSearch). A search that starts is answered once,
// later, on the main loop, never inside the call, to the delegate of that
// moment; an answer finding no delegate, or a search object that is gone, is
// dropped. A search that did not start answers false and nothing follows.
// Main thread only.
//
//   routeSearch_ = kit::MapComponent::current().createRouteSearch();
//   routeSearch_->setDelegate(weakFactory_.weakPtr());
//   if (!routeSearch_->walkingSearch({from, to})) ...  // not sent: no answer comes
class MapRouteSearch {
 public:
  virtual ~MapRouteSearch();
  MapRouteSearch(const MapRouteSearch&) = delete;
  MapRouteSearch& operator=(const MapRouteSearch&) = delete;

  void setDelegate(WeakPtr<MapRouteSearchDelegate> delegate) { delegate_ = std::move(delegate); }
  MapRouteSearchDelegate* delegate() const { return delegate_.get(); }

  // False when the search was not sent.
  virtual bool walkingSearch(const MapRoutePlanOption& option) = 0;
  virtual bool drivingSearch(const MapRoutePlanOption& option) = 0;

 protected:
  MapRouteSearch() = default;
  void didGetWalkingRouteResult(const MapRouteResult& result, int errorCode);
  void didGetDrivingRouteResult(const MapRouteResult& result, int errorCode);

 private:
  WeakPtr<MapRouteSearchDelegate> delegate_;
};

}  // namespace kit
