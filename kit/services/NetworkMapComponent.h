#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/base/Time.h"
#include "kit/base/WeakPtr.h"
#include "kit/net/HttpClient.h"
#include "kit/services/MapComponent.h"
#include "kit/services/MapTileCache.h"
#include "kit/services/NetworkTileLayer.h"
#include "kit/services/OfflineMapComponent.h"

namespace kit {

// The map component on map servers: slippy-map tiles for the picture
// ("…/{z}/{x}/{y}.png"), Nominatim's search and reverse for places and
// addresses, OSRM's route/v1 for walking ("foot") and driving routes. Each
// service is used when its URL is configured; the offline component answers
// for the others, and also whenever a server fails, answers with something
// that is not an answer, or takes longer than the time-out (one log line
// each time), so the searches always answer. No request outlives its
// deadline, however slowly its answer trickles, nor reads more than
// `maxAnswerBytes`. A geocoder asks the server one point at a time: a point
// asked while its lookup is out is answered from the offline data. A route
// answered from the offline data because the server failed says so
// (MapRouteResult::fallback). The servers speak WGS-84; the application's
// coordinates are converted at this edge through `datum`. Results are the
// records the offline component gives. Answers come on the main loop, never
// inside the call. Main thread only.
class NetworkMapComponent final : public MapComponent {
 public:
  struct Config {
    std::string tileUrlTemplate;  // empty: no tiles, the plain map
    std::string searchUrl;        // Nominatim's base URL; empty: offline searches
    std::string routeUrl;         // OSRM's base URL; empty: offline routes
    std::string attribution;      // the tile source's credit, drawn on the map
    std::string userAgent;        // sent with every request
    std::string tileCacheFolder;  // empty: tiles kept in memory only
    uint64_t tileCacheLimitBytes = 64ull * 1024 * 1024;
    size_t maxTileTransfers = 4;
    // A search or route request moving no byte for this long falls back.
    TimeDelta timeout = seconds(10);
    // However its bytes come, a search or route request that has not
    // answered after this long falls back: a server trickling its answer
    // restarts `timeout` with every byte.
    TimeDelta deadline = seconds(15);
    // The same for a reverse geocoding, shorter: a position upload waits for
    // its place name.
    TimeDelta reverseDeadline = seconds(4);
    // An answer longer than this is none (it falls back).
    size_t maxAnswerBytes = 4 * 1024 * 1024;
    // Keyword searches go out at most one per this interval (the public
    // search server's usage policy); one asked sooner waits for its turn.
    TimeDelta searchInterval = seconds(1);
  };

  NetworkMapComponent(Config config, std::unique_ptr<OfflineMapComponent> offline, MapDatum datum,
                      HttpClient& http);
  ~NetworkMapComponent() override;

  // MapComponent:
  std::unique_ptr<MapManager> createManager() override;
  std::unique_ptr<MapGeoCodeSearch> createGeoCodeSearch() override;
  std::unique_ptr<MapPoiSearch> createPoiSearch() override;
  std::unique_ptr<MapRouteSearch> createRouteSearch() override;
  std::unique_ptr<MapTileLayer> createTileLayer() override;
  std::vector<MapPlace> knownPlaces() override;
  MapEncodedPoint convertCoordinate(LocationCoordinate2D coordinate, int sourceType) override;

  const Config& config() const { return config_; }
  const MapDatum& datum() const { return datum_; }
  OfflineMapComponent& offline() { return *offline_; }
  HttpClient& http() { return http_; }
  // Null without a tile URL.
  MapTileCache* tileCache() { return tiles_.get(); }

  // The servers' addresses for a request (exposed for tests).
  std::string searchAddress(const MapCitySearchOption& option);
  std::string reverseAddress(LocationCoordinate2D mapPoint) const;
  std::string routeAddress(const MapRoutePlanOption& option, bool walking) const;

  // The records of the servers' answers; nullopt when the answer is none
  // (which then falls back). Points are converted into `datum`. Any thread:
  // answers are read on the worker queue.
  static std::optional<std::vector<MapPoiInfo>> poisFromSearch(const Value& answer, const MapDatum& datum);
  // The result's location is `asked`, the point geocoded.
  static std::optional<MapReverseGeoCodeResult> resultFromReverse(const Value& answer, LocationCoordinate2D asked,
                                                                  const MapDatum& datum);
  static std::optional<MapRouteResult> resultFromRoute(const Value& answer, const MapDatum& datum);

  // How long a keyword search asked now waits before it may go out; zero
  // when it may go at once. searchSent() marks one gone.
  TimeDelta searchWait() const;
  void searchSent() { lastSearchSent_ = TimeTicks::now(); }

 private:
  Config config_;
  std::unique_ptr<OfflineMapComponent> offline_;
  MapDatum datum_;
  HttpClient& http_;
  std::unique_ptr<MapTileCache> tiles_;
  std::optional<TimeTicks> lastSearchSent_;
  WeakPtrFactory<NetworkMapComponent> weakFactory_{this};  // Last member.
};

}  // namespace kit
