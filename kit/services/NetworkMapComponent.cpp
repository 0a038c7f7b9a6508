#include "kit/services/NetworkMapComponent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <list>

#include "kit/base/Json.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/base/NumberText.h"
#include "kit/base/Timer.h"
#include "kit/base/URLEscaping.h"
#include "kit/base/WeakPtr.h"
#include "kit/base/WorkerQueue.h"

namespace kit {
namespace {

// Around a city's centre, how far a search looks for its places.
constexpr double kCityBoxDegrees = 0.5;
// Nominatim answers at most this many places to one search.
constexpr int kMaxSearchResults = 50;

std::string withoutTrailingSlash(std::string url) {
  while (url.ends_with('/')) url.pop_back();
  return url;
}

std::string degrees(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7f", value);
  return text;
}

// Nominatim writes its numbers as strings; a number is read too.
std::optional<double> number(const Dictionary& object, std::string_view key) {
  const Value* value = object.find(key);
  if (!value) return std::nullopt;
  if (value->isNumber()) return value->doubleValue();
  if (!value->isString()) return std::nullopt;
  return finiteNumberOfText(value->asString());
}

std::string text(const Dictionary& object, std::string_view key) {
  const Value* value = object.find(key);
  return value && value->isString() ? value->asString() : "";
}

// The first of `keys` the address has.
std::string firstOf(const Dictionary& address, std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys) {
    if (std::string value = text(address, key); !value.empty()) return value;
  }
  return "";
}

const Dictionary* addressOf(const Dictionary& place) {
  const Value* address = place.find("address");
  return address && address->isDictionary() ? &address->asDictionary() : nullptr;
}

std::string cityOf(const Dictionary& place) {
  const Dictionary* address = addressOf(place);
  return address ? firstOf(*address, {"city", "town", "village", "municipality", "county", "state"}) : "";
}

// One GET of a map server whose answer, read into a result, or failure with
// its reason, arrives once on the main loop, at the latest when `deadline`
// has passed. An answer may run to megabytes: it is parsed and read on the
// worker queue (`read`, which must not touch main-thread state), so the main
// loop goes on meanwhile and only the small result comes back to it; the
// time-outs keep running while it is read. Destroying the call cancels it
// without an answer.
template <typename Result>
class MapServiceCall {
 public:
  using Read = std::function<std::optional<Result>(const Value& answer)>;
  using Done = std::function<void(std::optional<Result> result, const std::string& why)>;

  // `unreadable`: the reason given when the answer is JSON but `read` finds nothing in it.
  MapServiceCall(HttpClient& http, std::string url, const NetworkMapComponent::Config& config, TimeDelta deadline,
                 Read read, std::string unreadable, Done done)
      : url_(std::move(url)), read_(std::move(read)), unreadable_(std::move(unreadable)), done_(std::move(done)) {
    HttpRequest request;
    request.url = url_;
    request.headers = {{"User-Agent", config.userAgent}, {"Accept", "application/json"}};
    request.maxBodyBytes = config.maxAnswerBytes;
    // A floor on the speed as well, so that a trickle ends on the network
    // thread even where the main loop's deadline is far.
    request.lowSpeedTime = config.timeout;
    HttpClient::Handlers handlers;
    // Safe: the transfer and the timers belong to this call; destroying it
    // cancels them.
    handlers.onFinish = [this](HttpResponse response) { didFinish(std::move(response)); };
    const TimeDelta timeout = config.timeout;
    handlers.onProgress = [this, timeout] { timeout_.start(timeout, [this] { finish(std::nullopt, kHttpTimedOutError); }); };
    timeout_.start(timeout, [this] { finish(std::nullopt, kHttpTimedOutError); });
    // Never restarted: bytes arriving one by one do not stretch it.
    deadline_.start(deadline, [this] { finish(std::nullopt, "no whole answer in time"); });
    transfer_ = http.start(std::move(request), std::move(handlers));
  }

  const std::string& url() const { return url_; }

 private:
  void didFinish(HttpResponse response) {
    if (!response.succeeded) return finish(std::nullopt, response.error);
    if (response.status != 200) return finish(std::nullopt, "HTTP " + std::to_string(response.status));
    WorkerQueue::post([body = std::move(response.body), read = read_, unreadable = unreadable_,
                       done = bindToMainQueue(weakFactory_.weakPtr(), &MapServiceCall::didRead)] {
      if (WorkerQueue::isCancelled()) return;
      std::optional<Value> answer = Json::parse(body);
      if (!answer) return done(std::optional<Result>(), std::string("the answer is not JSON"));
      std::optional<Result> result = read(*answer);
      const std::string why = result ? std::string() : unreadable;
      // The answer itself is freed here, not on the main loop.
      answer.reset();
      done(std::move(result), why);
    });
  }
  void didRead(std::optional<Result> result, std::string why) { finish(std::move(result), why); }
  // The owner may destroy this call in `done`: nothing touches it afterwards.
  void finish(std::optional<Result> result, const std::string& why) {
    timeout_.stop();
    deadline_.stop();
    transfer_.reset();
    Done done = std::move(done_);
    done_ = nullptr;
    if (done) done(std::move(result), why);
  }

  std::string url_;
  Read read_;
  std::string unreadable_;
  Done done_;
  OneShotTimer timeout_;
  OneShotTimer deadline_;
  std::unique_ptr<HttpTransfer> transfer_;
  WeakPtrFactory<MapServiceCall> weakFactory_{this};  // Last member.
};

void logFallback(const std::string& what, const std::string& url, const std::string& why) {
  KIT_LOG(kWarning) << "map " << what << ": " << url << " failed (" << why << "); answered from the offline data";
}

// The calls a search object has in flight; each one leaves when it has answered.
template <typename Result>
class CallList {
 public:
  using Read = typename MapServiceCall<Result>::Read;
  using Done = std::function<void(std::optional<Result>, const std::string& why, const std::string& url)>;

  void start(NetworkMapComponent& component, std::string url, Read read, std::string unreadable, Done done) {
    auto it = calls_.emplace(calls_.end());
    // Safe: the calls belong to this list, whose owner is the search object.
    *it = std::make_unique<MapServiceCall<Result>>(
        component.http(), std::move(url), component.config(), component.config().deadline, std::move(read),
        std::move(unreadable), [this, it, done = std::move(done)](std::optional<Result> result, const std::string& why) {
          const std::string address = (*it)->url();
          calls_.erase(it);
          done(std::move(result), why, address);
        });
  }

 private:
  std::list<std::unique_ptr<MapServiceCall<Result>>> calls_;
};

class NetworkGeoCodeSearch final : public MapGeoCodeSearch {
 public:
  explicit NetworkGeoCodeSearch(WeakPtr<NetworkMapComponent> component) : component_(std::move(component)) {}

  bool reverseGeoCode(const MapReverseGeoCodeOption& option) override {
    NetworkMapComponent* component = component_.get();
    if (!component || !MapComponent::isValidCoordinate(option.reverseGeoPoint)) return false;
    const LocationCoordinate2D point = option.reverseGeoPoint;
    if (call_) {
      // One lookup at a time: fixes arriving while the server is slow open
      // no more connections to it; the offline data names this one.
      MainQueue::post([weak = weakFactory_.weakPtr(), point] {
        if (NetworkGeoCodeSearch* self = weak.get()) self->answerOffline(point);
      });
      return true;
    }
    // Safe: the call belongs to this search.
    call_ = std::make_unique<MapServiceCall<MapReverseGeoCodeResult>>(
        component->http(), component->reverseAddress(point), component->config(), component->config().reverseDeadline,
        [datum = component->datum(), point](const Value& answer) {
          return NetworkMapComponent::resultFromReverse(answer, point, datum);
        },
        "the answer is not an address",
        [this, point](std::optional<MapReverseGeoCodeResult> result, const std::string& why) {
          const std::unique_ptr<MapServiceCall<MapReverseGeoCodeResult>> call = std::move(call_);
          answered(point, std::move(result), why, call->url());
        });
    return true;
  }

 private:
  void answered(LocationCoordinate2D point, std::optional<MapReverseGeoCodeResult> result, const std::string& why,
                const std::string& url) {
    NetworkMapComponent* component = component_.get();
    if (!component) return;
    if (!result) {
      logFallback("reverse geocoding", url, why);
      result = component->offline().reverseGeoCodeResult(point);
    }
    didGetReverseGeoCodeResult(*result, result->poiList.empty() ? kMapSearchResultNotFound : kMapSearchNoError);
  }
  void answerOffline(LocationCoordinate2D point) {
    NetworkMapComponent* component = component_.get();
    if (!component) return;
    const MapReverseGeoCodeResult result = component->offline().reverseGeoCodeResult(point);
    didGetReverseGeoCodeResult(result, result.poiList.empty() ? kMapSearchResultNotFound : kMapSearchNoError);
  }

  WeakPtr<NetworkMapComponent> component_;
  std::unique_ptr<MapServiceCall<MapReverseGeoCodeResult>> call_;
  WeakPtrFactory<NetworkGeoCodeSearch> weakFactory_{this};  // Last member.
};

// Searches wait for their turn (Config::searchInterval); a search still
// waiting when the same object is asked again is replaced by the newer one
// and never answered, so typing sends the word it has come to, not every
// letter.
class NetworkPoiSearch final : public MapPoiSearch {
 public:
  explicit NetworkPoiSearch(WeakPtr<NetworkMapComponent> component) : component_(std::move(component)) {}

  bool poiSearchInCity(const MapCitySearchOption& option) override {
    NetworkMapComponent* component = component_.get();
    if (!component || option.keyword.empty() || option.pageIndex < 0 || option.pageCapacity <= 0) return false;
    waiting_ = option;
    if (!turn_.isRunning()) sendWhenDue();
    return true;
  }

 private:
  void sendWhenDue() {
    NetworkMapComponent* component = component_.get();
    if (!component || !waiting_) return;
    // Another search object may have taken the turn meanwhile.
    if (const TimeDelta wait = component->searchWait(); wait > TimeDelta::zero()) {
      // Safe: the timer belongs to this search.
      turn_.start(wait, [this] { sendWhenDue(); });
      return;
    }
    const MapCitySearchOption option = std::move(*waiting_);
    waiting_.reset();
    component->searchSent();
    // Safe: the call list belongs to this search.
    calls_.start(
        *component, component->searchAddress(option),
        [datum = component->datum()](const Value& answer) { return NetworkMapComponent::poisFromSearch(answer, datum); },
        "the answer is not a list of places",
        [this, option](std::optional<std::vector<MapPoiInfo>> found, const std::string& why, const std::string& url) {
          answered(option, std::move(found), why, url);
        });
  }

  void answered(const MapCitySearchOption& option, std::optional<std::vector<MapPoiInfo>> found,
                const std::string& why, const std::string& url) {
    NetworkMapComponent* component = component_.get();
    if (!component) return;
    MapPoiResult result;
    if (found) {
      // The server has no pages: it answered the pages up to the asked one.
      const size_t first = static_cast<size_t>(option.pageIndex) * static_cast<size_t>(option.pageCapacity);
      for (size_t i = first; i < found->size() && result.poiInfoList.size() < static_cast<size_t>(option.pageCapacity);
           ++i) {
        result.poiInfoList.push_back((*found)[i]);
      }
    } else {
      logFallback("search", url, why);
      result.poiInfoList = component->offline().placesNamed(option);
    }
    didGetPoiResult(result, result.poiInfoList.empty() ? kMapSearchResultNotFound : kMapSearchNoError);
  }

  WeakPtr<NetworkMapComponent> component_;
  std::optional<MapCitySearchOption> waiting_;
  OneShotTimer turn_;
  CallList<std::vector<MapPoiInfo>> calls_;
};

class NetworkRouteSearch final : public MapRouteSearch {
 public:
  explicit NetworkRouteSearch(WeakPtr<NetworkMapComponent> component) : component_(std::move(component)) {}

  bool walkingSearch(const MapRoutePlanOption& option) override { return search(option, true); }
  bool drivingSearch(const MapRoutePlanOption& option) override { return search(option, false); }

 private:
  bool search(const MapRoutePlanOption& option, bool walking) {
    NetworkMapComponent* component = component_.get();
    if (!component || !MapComponent::isValidCoordinate(option.from.pt) || !MapComponent::isValidCoordinate(option.to.pt)) return false;
    // Safe: the call list belongs to this search.
    calls_.start(
        *component, component->routeAddress(option, walking),
        [datum = component->datum()](const Value& answer) { return NetworkMapComponent::resultFromRoute(answer, datum); },
        "no route in the answer",
        [this, option, walking](std::optional<MapRouteResult> result, const std::string& why, const std::string& url) {
          answered(option, walking, std::move(result), why, url);
        });
    return true;
  }

  void answered(const MapRoutePlanOption& option, bool walking, std::optional<MapRouteResult> result,
                const std::string& why, const std::string& url) {
    NetworkMapComponent* component = component_.get();
    if (!component) return;
    if (!result) {
      // A way the server cannot find still gets the straight-line estimate:
      // the trip needs a duration to start.
      logFallback("route", url, why);
      result = component->offline().straightRoute(
          option, walking ? OfflineMapComponent::kWalkingSpeed : OfflineMapComponent::kDrivingSpeed);
      result->fallback = true;
    }
    if (walking) {
      didGetWalkingRouteResult(*result, kMapSearchNoError);
    } else {
      didGetDrivingRouteResult(*result, kMapSearchNoError);
    }
  }

  WeakPtr<NetworkMapComponent> component_;
  CallList<MapRouteResult> calls_;
};

}  // namespace

NetworkMapComponent::NetworkMapComponent(Config config, std::unique_ptr<OfflineMapComponent> offline,
                                         MapDatum datum, HttpClient& http)
    : config_(std::move(config)), offline_(std::move(offline)), datum_(std::move(datum)), http_(http) {
  if (!offline_) offline_ = std::make_unique<OfflineMapComponent>();
  // With both servers configured, each fallback says in its own line that
  // the offline data answered.
  offline_->setLogsLimits(config_.searchUrl.empty() || config_.routeUrl.empty());
  if (!config_.tileUrlTemplate.empty()) {
    MapTileCache::Config tiles;
    tiles.urlTemplate = config_.tileUrlTemplate;
    tiles.userAgent = config_.userAgent;
    tiles.folder = config_.tileCacheFolder;
    tiles.diskLimitBytes = config_.tileCacheLimitBytes;
    tiles.maxTransfers = config_.maxTileTransfers;
    tiles.maxBytes = config_.maxAnswerBytes;
    tiles_ = std::make_unique<MapTileCache>(std::move(tiles), http_);
  }
}

NetworkMapComponent::~NetworkMapComponent() = default;

std::unique_ptr<MapManager> NetworkMapComponent::createManager() { return offline_->createManager(); }

std::unique_ptr<MapGeoCodeSearch> NetworkMapComponent::createGeoCodeSearch() {
  if (config_.searchUrl.empty()) return offline_->createGeoCodeSearch();
  return std::make_unique<NetworkGeoCodeSearch>(weakFactory_.weakPtr());
}

std::unique_ptr<MapPoiSearch> NetworkMapComponent::createPoiSearch() {
  if (config_.searchUrl.empty()) return offline_->createPoiSearch();
  return std::make_unique<NetworkPoiSearch>(weakFactory_.weakPtr());
}

std::unique_ptr<MapRouteSearch> NetworkMapComponent::createRouteSearch() {
  if (config_.routeUrl.empty()) return offline_->createRouteSearch();
  return std::make_unique<NetworkRouteSearch>(weakFactory_.weakPtr());
}

std::unique_ptr<MapTileLayer> NetworkMapComponent::createTileLayer() {
  if (!tiles_) return nullptr;
  return std::make_unique<NetworkTileLayer>(tiles_->weakPtr(), datum_, config_.attribution);
}

std::vector<MapPlace> NetworkMapComponent::knownPlaces() { return offline_->knownPlaces(); }

MapEncodedPoint NetworkMapComponent::convertCoordinate(LocationCoordinate2D coordinate, int sourceType) {
  return offline_->convertCoordinate(coordinate, sourceType);
}

TimeDelta NetworkMapComponent::searchWait() const {
  if (!lastSearchSent_) return TimeDelta::zero();
  return std::max(TimeDelta::zero(), *lastSearchSent_ + config_.searchInterval - TimeTicks::now());
}

std::string NetworkMapComponent::searchAddress(const MapCitySearchOption& option) {
  const int limit = std::clamp((option.pageIndex + 1) * option.pageCapacity, 1, kMaxSearchResults);
  std::string url = withoutTrailingSlash(config_.searchUrl) + "/search?format=jsonv2&addressdetails=1&limit=" +
                    std::to_string(limit) + "&q=" + percentEncoded(option.keyword);
  if (!option.city || option.city->empty()) return url;
  // Near the city: a box around its centre when the city is known.
  for (const MapPlace& place : offline_->knownPlaces()) {
    if (place.name != *option.city && place.name.find(*option.city) == std::string::npos &&
        option.city->find(place.name) == std::string::npos) {
      continue;
    }
    const LocationCoordinate2D centre = datum_.toWgs(place.point);
    url += "&viewbox=" + degrees(centre.longitude - kCityBoxDegrees) + "," + degrees(centre.latitude + kCityBoxDegrees) +
           "," + degrees(centre.longitude + kCityBoxDegrees) + "," + degrees(centre.latitude - kCityBoxDegrees) +
           "&bounded=1";
    break;
  }
  return url;
}

std::string NetworkMapComponent::reverseAddress(LocationCoordinate2D mapPoint) const {
  const LocationCoordinate2D wgs = datum_.toWgs(mapPoint);
  return withoutTrailingSlash(config_.searchUrl) + "/reverse?format=jsonv2&addressdetails=1&zoom=18&lat=" +
         degrees(wgs.latitude) + "&lon=" + degrees(wgs.longitude);
}

std::string NetworkMapComponent::routeAddress(const MapRoutePlanOption& option, bool walking) const {
  const LocationCoordinate2D from = datum_.toWgs(option.from.pt);
  const LocationCoordinate2D to = datum_.toWgs(option.to.pt);
  return withoutTrailingSlash(config_.routeUrl) + "/route/v1/" + (walking ? "foot" : "driving") + "/" +
         degrees(from.longitude) + "," + degrees(from.latitude) + ";" + degrees(to.longitude) + "," +
         degrees(to.latitude) + "?overview=full&geometries=geojson&alternatives=false";
}

std::optional<std::vector<MapPoiInfo>> NetworkMapComponent::poisFromSearch(const Value& answer,
                                                                           const MapDatum& datum) {
  if (!answer.isArray()) return std::nullopt;
  std::vector<MapPoiInfo> pois;
  for (const Value& item : answer.asArray()) {
    // No more than a search asks for, however many the server sends.
    if (pois.size() >= static_cast<size_t>(kMaxSearchResults)) break;
    if (!item.isDictionary()) continue;
    const Dictionary& place = item.asDictionary();
    const std::optional<double> lat = number(place, "lat");
    const std::optional<double> lon = number(place, "lon");
    if (!lat || !lon || !MapComponent::isValidCoordinate({*lat, *lon})) continue;
    const std::string address = text(place, "display_name");
    std::string name = text(place, "name");
    // A place without a name of its own goes by the first part of its address.
    if (name.empty()) name = address.substr(0, address.find(','));
    pois.push_back({name, address, datum.toMap({*lat, *lon}), cityOf(place)});
  }
  return pois;
}

std::optional<MapReverseGeoCodeResult> NetworkMapComponent::resultFromReverse(const Value& answer,
                                                                               LocationCoordinate2D asked,
                                                                               const MapDatum& datum) {
  if (!answer.isDictionary()) return std::nullopt;
  const Dictionary& place = answer.asDictionary();
  MapReverseGeoCodeResult result;
  // The geocoded point is the one asked about; the place found lies near it.
  result.location = asked;
  // "Unable to geocode": a point with no address, which is an answer.
  if (place.contains("error")) return result;
  const std::optional<double> lat = number(place, "lat");
  const std::optional<double> lon = number(place, "lon");
  if (!lat || !lon || !MapComponent::isValidCoordinate({*lat, *lon})) return std::nullopt;
  const LocationCoordinate2D point = datum.toMap({*lat, *lon});
  const std::string address = text(place, "display_name");
  std::string name = text(place, "name");
  if (name.empty()) name = address.substr(0, address.find(','));
  result.poiList.push_back({name, address, point, cityOf(place)});
  if (const Dictionary* detail = addressOf(place)) {
    result.addressDetail.city = cityOf(place);
    result.addressDetail.district = firstOf(*detail, {"city_district", "district", "suburb", "borough"});
    result.addressDetail.streetName = firstOf(*detail, {"road", "pedestrian", "footway", "path"});
    result.addressDetail.streetNumber = text(*detail, "house_number");
  }
  return result;
}

std::optional<MapRouteResult> NetworkMapComponent::resultFromRoute(const Value& answer, const MapDatum& datum) {
  if (!answer.isDictionary() || text(answer.asDictionary(), "code") != "Ok") return std::nullopt;
  const Value* routes = answer.asDictionary().find("routes");
  if (!routes || !routes->isArray()) return std::nullopt;
  MapRouteResult result;
  for (const Value& item : routes->asArray()) {
    if (!item.isDictionary()) continue;
    const std::optional<double> duration = number(item.asDictionary(), "duration");
    if (!duration || *duration < 0) continue;
    MapRouteLine line{MapTime::fromSeconds(std::llround(*duration)), {}};
    const Value* geometry = item.asDictionary().find("geometry");
    const Value* coordinates =
        geometry && geometry->isDictionary() ? geometry->asDictionary().find("coordinates") : nullptr;
    if (coordinates && coordinates->isArray()) {
      for (const Value& pair : coordinates->asArray()) {
        if (!pair.isArray() || pair.asArray().size() < 2 || !pair.asArray()[0].isNumber() ||
            !pair.asArray()[1].isNumber()) {
          continue;
        }
        const LocationCoordinate2D wgs{pair.asArray()[1].doubleValue(), pair.asArray()[0].doubleValue()};
        if (MapComponent::isValidCoordinate(wgs)) line.points.push_back(datum.toMap(wgs));
      }
    }
    result.routes.push_back(std::move(line));
  }
  if (result.routes.empty()) return std::nullopt;
  return result;
}

}  // namespace kit
