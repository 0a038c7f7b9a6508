#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/services/MapComponent.h"

namespace kit::testing {

// A map component a test drives: chooses what a start answers, records the
// starts and lifecycle notices, and sends state reports to the running manager.
// Geocoding and keyword searches are recorded with their options, refused
// when told, and answered only when the test answers them, in any order.
// Route searches are recorded with their nodes and take the scripted answers
// in order: not sent, or answered on the main loop's next turn, or held until
// the test releases them (also every search that finds no script left).
// Coordinate conversions are recorded and answered by a function the test may
// set (default: unchanged).
//
//   auto& map = kit::testing::FakeMapComponent::install();
//   map.reportPermissionState(-300);
//   ... the code under test starts a reverse geocoding ...
//   map.answerReverseGeoCode(0, {{place}});
//   map.scriptRouteAnswer(FakeMapComponent::RouteAnswer::withDurations({600, 900}));
class FakeMapComponent final : public MapComponent {
 public:
  static FakeMapComponent& install();

  FakeMapComponent();
  ~FakeMapComponent() override;

  // MapComponent:
  std::unique_ptr<MapManager> createManager() override;
  std::unique_ptr<MapGeoCodeSearch> createGeoCodeSearch() override;
  std::unique_ptr<MapPoiSearch> createPoiSearch() override;
  std::unique_ptr<MapRouteSearch> createRouteSearch() override;
  MapEncodedPoint convertCoordinate(LocationCoordinate2D coordinate, int sourceType) override;
  void mapViewWillBackground() override { ++backgroundNotices_; }
  void mapViewDidForeground() override { ++foregroundNotices_; }

  void setStartResult(bool result) { startResult_ = result; }
  // To the delegate of the last started manager that still exists.
  void reportNetworkState(int code);
  void reportPermissionState(int code);

  int managersCreated() const { return managersCreated_; }
  int starts() const;
  int stops() const;
  const std::string& lastKey() const;
  bool hasLiveManager() const;
  int backgroundNotices() const { return backgroundNotices_; }
  int foregroundNotices() const { return foregroundNotices_; }

  // Searches, in the order they were asked for (refused ones too).
  template <typename Option>
  struct Search {
    Option option;
    bool started = false;
  };
  const std::vector<Search<MapReverseGeoCodeOption>>& reverseGeoCodes() const;
  const std::vector<Search<MapCitySearchOption>>& poiSearches() const;
  // What the following searches answer when asked to start.
  void setSearchStartResult(bool started);
  // Answers search `index` to its searcher's delegate now (when it started,
  // and its searcher still exists and has a delegate).
  void answerReverseGeoCode(size_t index, MapReverseGeoCodeResult result, int errorCode = kMapSearchNoError);
  void answerPoiSearch(size_t index, MapPoiResult result, int errorCode = kMapSearchNoError);

  enum class RouteKind { kWalking, kDriving };
  struct RouteSearch {
    RouteKind kind = RouteKind::kWalking;
    MapRoutePlanOption option;
    bool sent = true;
  };
  struct RouteAnswer {
    bool sent = true;  // false: the search is refused and nothing follows
    int errorCode = kMapSearchNoError;
    std::vector<MapRouteLine> routes;
    bool held = false;  // answered only by releaseRouteSearch()

    static RouteAnswer notSent() { return {.sent = false}; }
    static RouteAnswer error(int code) { return {.errorCode = code}; }
    // Routes taking these many seconds, the best first.
    static RouteAnswer withDurations(const std::vector<long long>& seconds);
  };
  // The answer of the next route search that has none scripted before it.
  void scriptRouteAnswer(RouteAnswer answer);
  const std::vector<RouteSearch>& routeSearches() const;
  // Answers held search `index` now (when its searcher still exists and has a delegate).
  void releaseRouteSearch(size_t index);

  struct Conversion {
    LocationCoordinate2D coordinate;
    int sourceType = 0;
  };
  const std::vector<Conversion>& conversions() const { return conversions_; }
  // Answers each conversion; nullopt gives an empty point.
  void setConversion(std::function<std::optional<LocationCoordinate2D>(LocationCoordinate2D, int)> conversion) {
    conversion_ = std::move(conversion);
  }

  struct State;  // Shared with the managers and searches.

 private:
  std::shared_ptr<State> state_;
  std::vector<Conversion> conversions_;
  std::function<std::optional<LocationCoordinate2D>(LocationCoordinate2D, int)> conversion_;
  bool startResult_ = true;
  int managersCreated_ = 0;
  int backgroundNotices_ = 0;
  int foregroundNotices_ = 0;
};

}  // namespace kit::testing
