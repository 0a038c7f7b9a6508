#include "kit/services/OfflineMapComponent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"

namespace kit {
namespace {

class OfflineMapManager final : public MapManager {
 public:
  bool start(const std::string& /*key*/, MapGeneralDelegate* /*delegate*/) override { return true; }
  bool stop() override { return true; }
};

MapPoiInfo poiOf(const MapPlace& place) {
  char coordinates[64];
  std::snprintf(coordinates, sizeof coordinates, " %.6f, %.6f", place.point.latitude, place.point.longitude);
  return {place.name, place.name + coordinates, place.point, place.name};
}

// Answers on the main loop's next turn, unless the search object is gone by then.
template <typename Search, typename Result>
void postAnswer(WeakPtr<Search> search, Result result) {
  MainQueue::post([search = std::move(search), result = std::move(result)] {
    if (Search* target = search.get()) target->answer(result);
  });
}

int codeFor(bool found) { return found ? kMapSearchNoError : kMapSearchResultNotFound; }

class OfflineGeoCodeSearch final : public MapGeoCodeSearch {
 public:
  explicit OfflineGeoCodeSearch(WeakPtr<OfflineMapComponent> component) : component_(std::move(component)) {}

  bool reverseGeoCode(const MapReverseGeoCodeOption& option) override {
    OfflineMapComponent* component = component_.get();
    if (!component || !MapComponent::isValidCoordinate(option.reverseGeoPoint)) return false;
    postAnswer(weakFactory_.weakPtr(), component->reverseGeoCodeResult(option.reverseGeoPoint));
    return true;
  }

  void answer(const MapReverseGeoCodeResult& result) {
    didGetReverseGeoCodeResult(result, codeFor(!result.poiList.empty()));
  }

 private:
  WeakPtr<OfflineMapComponent> component_;
  WeakPtrFactory<OfflineGeoCodeSearch> weakFactory_{this};  // Last member.
};

class OfflinePoiSearch final : public MapPoiSearch {
 public:
  explicit OfflinePoiSearch(WeakPtr<OfflineMapComponent> component) : component_(std::move(component)) {}

  bool poiSearchInCity(const MapCitySearchOption& option) override {
    OfflineMapComponent* component = component_.get();
    if (!component || option.keyword.empty() || option.pageIndex < 0 || option.pageCapacity <= 0) return false;
    postAnswer(weakFactory_.weakPtr(), MapPoiResult{component->placesNamed(option)});
    return true;
  }

  void answer(const MapPoiResult& result) { didGetPoiResult(result, codeFor(!result.poiInfoList.empty())); }

 private:
  WeakPtr<OfflineMapComponent> component_;
  WeakPtrFactory<OfflinePoiSearch> weakFactory_{this};  // Last member.
};

class OfflineRouteSearch final : public MapRouteSearch {
 public:
  explicit OfflineRouteSearch(WeakPtr<OfflineMapComponent> component)
      : component_(std::move(component)) {}

  bool walkingSearch(const MapRoutePlanOption& option) override {
    return search(option, OfflineMapComponent::kWalkingSpeed, &OfflineRouteSearch::walkingAnswer);
  }
  bool drivingSearch(const MapRoutePlanOption& option) override {
    return search(option, OfflineMapComponent::kDrivingSpeed, &OfflineRouteSearch::drivingAnswer);
  }

 private:
  using Answer = void (OfflineRouteSearch::*)(const MapRouteResult&);

  bool search(const MapRoutePlanOption& option, double speed, Answer answer) {
    OfflineMapComponent* component = component_.get();
    if (!component || !MapComponent::isValidCoordinate(option.from.pt) || !MapComponent::isValidCoordinate(option.to.pt)) return false;
    MainQueue::post(
        [self = weakFactory_.weakPtr(), answer, result = component->straightRoute(option, speed)] {
          if (OfflineRouteSearch* search = self.get()) (search->*answer)(result);
        });
    return true;
  }
  void walkingAnswer(const MapRouteResult& result) {
    didGetWalkingRouteResult(result, kMapSearchNoError);
  }
  void drivingAnswer(const MapRouteResult& result) {
    didGetDrivingRouteResult(result, kMapSearchNoError);
  }

  WeakPtr<OfflineMapComponent> component_;
  WeakPtrFactory<OfflineRouteSearch> weakFactory_{this};  // Last member.
};

}  // namespace

OfflineMapComponent::OfflineMapComponent(PlacesProvider places, DeviceFixConverter deviceFixToMap)
    : placesProvider_(std::move(places)), deviceFixToMap_(std::move(deviceFixToMap)) {}

OfflineMapComponent::~OfflineMapComponent() = default;

std::unique_ptr<MapManager> OfflineMapComponent::createManager() { return std::make_unique<OfflineMapManager>(); }

std::unique_ptr<MapGeoCodeSearch> OfflineMapComponent::createGeoCodeSearch() {
  return std::make_unique<OfflineGeoCodeSearch>(weakFactory_.weakPtr());
}

std::unique_ptr<MapPoiSearch> OfflineMapComponent::createPoiSearch() {
  return std::make_unique<OfflinePoiSearch>(weakFactory_.weakPtr());
}

std::unique_ptr<MapRouteSearch> OfflineMapComponent::createRouteSearch() {
  return std::make_unique<OfflineRouteSearch>(weakFactory_.weakPtr());
}

MapEncodedPoint OfflineMapComponent::convertCoordinate(LocationCoordinate2D coordinate, int sourceType) {
  if (sourceType != kMapCoordinateTypeDeviceFix || !deviceFixToMap_ || !MapComponent::isValidCoordinate(coordinate)) return {};
  return encodedPoint(deviceFixToMap_(coordinate));
}

void OfflineMapComponent::logLimitsOnce() {
  if (limitsLogged_) return;
  limitsLogged_ = true;
  KIT_LOG(kInfo)
      << "map search offline: it finds cities by name and nearness only, no streets, shops or "
         "addresses; routes are straight lines walked at 1.2 m/s or driven at 30 km/h";
}

const std::vector<MapPlace>& OfflineMapComponent::places() {
  if (places_.empty() && placesProvider_) places_ = placesProvider_();
  return places_;
}

MapReverseGeoCodeResult OfflineMapComponent::reverseGeoCodeResult(LocationCoordinate2D point) {
  logLimitsOnce();
  std::vector<std::pair<double, const MapPlace*>> byDistance;
  for (const MapPlace& place : places())
    byDistance.emplace_back(metersBetween(point, place.point), &place);
  const size_t count = std::min(kNearbyPlaceCount, byDistance.size());
  // Stable: equally near places keep the order they were handed over in.
  std::stable_sort(byDistance.begin(), byDistance.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  MapReverseGeoCodeResult result;
  for (size_t i = 0; i < count; ++i) result.poiList.push_back(poiOf(*byDistance[i].second));
  if (result.poiList.empty()) return result;  // nothing known: an empty answer
  result.location = point;
  // Cities are all it knows: no street or district, and never the point's
  // figures in their place, since a place name is read as a name.
  result.addressDetail.city = result.poiList.front().city;
  return result;
}

std::vector<MapPoiInfo> OfflineMapComponent::placesNamed(const MapCitySearchOption& option) {
  // The city of the option narrows nothing: every place is a city of its own,
  // and a city's name searched from another city should still find it.
  logLimitsOnce();
  std::vector<MapPoiInfo> page;
  if (option.keyword.empty() || option.pageIndex < 0 || option.pageCapacity <= 0) return page;
  const size_t first = static_cast<size_t>(option.pageIndex) * static_cast<size_t>(option.pageCapacity);
  size_t matched = 0;
  for (const MapPlace& place : places()) {
    if (place.name.find(option.keyword) == std::string::npos) continue;
    if (matched++ < first) continue;
    page.push_back(poiOf(place));
    if (page.size() == static_cast<size_t>(option.pageCapacity)) break;
  }
  return page;
}

MapRouteResult OfflineMapComponent::straightRoute(const MapRoutePlanOption& option,
                                                  double metresPerSecond) {
  logLimitsOnce();
  const double seconds = metersBetween(option.from.pt, option.to.pt) / metresPerSecond;
  return MapRouteResult{{MapRouteLine{MapTime::fromSeconds(std::llround(seconds)), {option.from.pt, option.to.pt}}}};
}

}  // namespace kit
