#include "kit/services/testing/FakeMapComponent.h"

#include <deque>

#include "kit/base/AppContext.h"
#include "kit/base/MainQueue.h"

namespace kit::testing {

namespace {
class FakeGeoCodeSearch;
class FakePoiSearch;
class FakeRouteSearch;
}  // namespace

struct FakeMapComponent::State {
  MapManager* live = nullptr;  // the last started manager, while it exists
  MapGeneralDelegate* delegate = nullptr;
  int starts = 0;
  int stops = 0;
  std::string lastKey;
  bool searchStartResult = true;
  std::vector<Search<MapReverseGeoCodeOption>> reverseGeoCodes;
  std::vector<WeakPtr<FakeGeoCodeSearch>> reverseGeoCoders;  // the searcher of each
  std::vector<Search<MapCitySearchOption>> poiSearches;
  std::vector<WeakPtr<FakePoiSearch>> poiSearchers;
  std::deque<RouteAnswer> routeScript;
  std::vector<RouteSearch> routeSearches;
  std::vector<RouteAnswer> routeAnswers;  // the answer each search took
  std::vector<WeakPtr<FakeRouteSearch>> routeSearchers;
};

namespace {

class FakeGeoCodeSearch final : public MapGeoCodeSearch {
 public:
  explicit FakeGeoCodeSearch(std::shared_ptr<FakeMapComponent::State> state) : state_(std::move(state)) {}

  bool reverseGeoCode(const MapReverseGeoCodeOption& option) override {
    state_->reverseGeoCodes.push_back({option, state_->searchStartResult});
    state_->reverseGeoCoders.push_back(weakFactory_.weakPtr());
    return state_->searchStartResult;
  }
  void answer(const MapReverseGeoCodeResult& result, int errorCode) { didGetReverseGeoCodeResult(result, errorCode); }

 private:
  std::shared_ptr<FakeMapComponent::State> state_;
  WeakPtrFactory<FakeGeoCodeSearch> weakFactory_{this};  // Last member.
};

class FakePoiSearch final : public MapPoiSearch {
 public:
  explicit FakePoiSearch(std::shared_ptr<FakeMapComponent::State> state) : state_(std::move(state)) {}

  bool poiSearchInCity(const MapCitySearchOption& option) override {
    state_->poiSearches.push_back({option, state_->searchStartResult});
    state_->poiSearchers.push_back(weakFactory_.weakPtr());
    return state_->searchStartResult;
  }
  void answer(const MapPoiResult& result, int errorCode) { didGetPoiResult(result, errorCode); }

 private:
  std::shared_ptr<FakeMapComponent::State> state_;
  WeakPtrFactory<FakePoiSearch> weakFactory_{this};  // Last member.
};

class FakeRouteSearch final : public MapRouteSearch {
 public:
  using RouteKind = FakeMapComponent::RouteKind;
  using RouteAnswer = FakeMapComponent::RouteAnswer;

  explicit FakeRouteSearch(std::shared_ptr<FakeMapComponent::State> state)
      : state_(std::move(state)) {}

  bool walkingSearch(const MapRoutePlanOption& option) override {
    return search(RouteKind::kWalking, option);
  }
  bool drivingSearch(const MapRoutePlanOption& option) override {
    return search(RouteKind::kDriving, option);
  }

  void answer(RouteKind kind, const RouteAnswer& answer) {
    const MapRouteResult result{answer.routes};
    if (kind == RouteKind::kWalking) {
      didGetWalkingRouteResult(result, answer.errorCode);
    } else {
      didGetDrivingRouteResult(result, answer.errorCode);
    }
  }

 private:
  bool search(RouteKind kind, const MapRoutePlanOption& option) {
    RouteAnswer answer{.held = true};
    if (!state_->routeScript.empty()) {
      answer = std::move(state_->routeScript.front());
      state_->routeScript.pop_front();
    }
    state_->routeSearches.push_back({kind, option, answer.sent});
    state_->routeAnswers.push_back(answer);
    state_->routeSearchers.push_back(weakFactory_.weakPtr());
    if (answer.sent && !answer.held) {
      MainQueue::post([self = weakFactory_.weakPtr(), kind, answer] {
        if (FakeRouteSearch* search = self.get()) search->answer(kind, answer);
      });
    }
    return answer.sent;
  }

  std::shared_ptr<FakeMapComponent::State> state_;
  WeakPtrFactory<FakeRouteSearch> weakFactory_{this};  // Last member.
};

class FakeMapManager final : public MapManager {
 public:
  FakeMapManager(std::shared_ptr<FakeMapComponent::State> state, bool startResult)
      : state_(std::move(state)), startResult_(startResult) {}
  ~FakeMapManager() override {
    if (state_->live == this) state_->live = nullptr;
  }

  bool start(const std::string& key, MapGeneralDelegate* delegate) override {
    ++state_->starts;
    state_->lastKey = key;
    state_->live = this;
    state_->delegate = delegate;
    return startResult_;
  }
  bool stop() override {
    ++state_->stops;
    if (state_->live == this) state_->live = nullptr;
    return true;
  }

 private:
  std::shared_ptr<FakeMapComponent::State> state_;
  bool startResult_;
};

}  // namespace

FakeMapComponent& FakeMapComponent::install() {
  return dynamic_cast<FakeMapComponent&>(MapComponent::install(std::make_unique<FakeMapComponent>()));
}

FakeMapComponent::FakeMapComponent() : state_(std::make_shared<State>()) {}
FakeMapComponent::~FakeMapComponent() = default;

std::unique_ptr<MapManager> FakeMapComponent::createManager() {
  ++managersCreated_;
  return std::make_unique<FakeMapManager>(state_, startResult_);
}

std::unique_ptr<MapGeoCodeSearch> FakeMapComponent::createGeoCodeSearch() {
  return std::make_unique<FakeGeoCodeSearch>(state_);
}

std::unique_ptr<MapPoiSearch> FakeMapComponent::createPoiSearch() {
  return std::make_unique<FakePoiSearch>(state_);
}

std::unique_ptr<MapRouteSearch> FakeMapComponent::createRouteSearch() {
  return std::make_unique<FakeRouteSearch>(state_);
}

MapEncodedPoint FakeMapComponent::convertCoordinate(LocationCoordinate2D coordinate, int sourceType) {
  conversions_.push_back({coordinate, sourceType});
  return encodedPoint(conversion_ ? conversion_(coordinate, sourceType) : std::optional(coordinate));
}

const std::vector<FakeMapComponent::Search<MapReverseGeoCodeOption>>& FakeMapComponent::reverseGeoCodes() const {
  return state_->reverseGeoCodes;
}

const std::vector<FakeMapComponent::Search<MapCitySearchOption>>& FakeMapComponent::poiSearches() const {
  return state_->poiSearches;
}

void FakeMapComponent::answerReverseGeoCode(size_t index, MapReverseGeoCodeResult result, int errorCode) {
  if (index >= state_->reverseGeoCodes.size() || !state_->reverseGeoCodes[index].started) return;
  if (FakeGeoCodeSearch* searcher = state_->reverseGeoCoders[index].get()) searcher->answer(result, errorCode);
}

void FakeMapComponent::answerPoiSearch(size_t index, MapPoiResult result, int errorCode) {
  if (index >= state_->poiSearches.size() || !state_->poiSearches[index].started) return;
  if (FakePoiSearch* searcher = state_->poiSearchers[index].get()) searcher->answer(result, errorCode);
}

FakeMapComponent::RouteAnswer FakeMapComponent::RouteAnswer::withDurations(
    const std::vector<long long>& seconds) {
  RouteAnswer answer;
  for (long long each : seconds) answer.routes.push_back({MapTime::fromSeconds(each)});
  return answer;
}

void FakeMapComponent::scriptRouteAnswer(RouteAnswer answer) {
  state_->routeScript.push_back(std::move(answer));
}

const std::vector<FakeMapComponent::RouteSearch>& FakeMapComponent::routeSearches() const {
  return state_->routeSearches;
}

void FakeMapComponent::releaseRouteSearch(size_t index) {
  if (index >= state_->routeSearches.size() || !state_->routeAnswers[index].held) return;
  state_->routeAnswers[index].held = false;  // answered once
  // Copies: the delegate may start searches, which grow the records.
  const RouteAnswer answer = state_->routeAnswers[index];
  const RouteKind kind = state_->routeSearches[index].kind;
  if (FakeRouteSearch* searcher = state_->routeSearchers[index].get())
    searcher->answer(kind, answer);
}

void FakeMapComponent::reportNetworkState(int code) {
  if (state_->live && state_->delegate) state_->delegate->onGetNetworkState(code);
}

void FakeMapComponent::reportPermissionState(int code) {
  if (state_->live && state_->delegate) state_->delegate->onGetPermissionState(code);
}

int FakeMapComponent::starts() const { return state_->starts; }
int FakeMapComponent::stops() const { return state_->stops; }
const std::string& FakeMapComponent::lastKey() const { return state_->lastKey; }
void FakeMapComponent::setSearchStartResult(bool started) { state_->searchStartResult = started; }

bool FakeMapComponent::hasLiveManager() const { return state_->live != nullptr; }

}  // namespace kit::testing
