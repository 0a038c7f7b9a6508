#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/PXFakeAppServer.h"

// A map server for tests on 127.0.0.1: slippy-map tiles generated on demand
// under "tiles/{z}/{x}/{y}.png" (each a PNG of pale blocks between white
// streets, its hue alternating like a chessboard so neighbours tell apart),
// with cache headers and an ETag that answers a matching If-None-Match with
// 304; and canned answers for Nominatim's "search" and "reverse" and OSRM's
// "route/v1/<profile>/...". Stalls, failures and the request log are the
// underlying PXFakeAppServer's (server()).
//
//   PXFakeMapServer maps;
//   maps.setSearchAnswer(R"([{"lat":"31.82","lon":"117.22","name":"天鹅湖", ...}])");
//   config.tileUrlTemplate = maps.tileTemplate();  config.searchUrl = maps.baseUrl();
class PXFakeMapServer {
 public:
  PXFakeMapServer();

  PXFakeAppServer& server() { return server_; }
  // "http://127.0.0.1:<port>/": the search and route services' base URL.
  std::string baseUrl() const { return server_.baseUrl(); }
  // The tiles' URL template.
  std::string tileTemplate() const { return server_.baseUrl() + "tiles/{z}/{x}/{y}.png"; }

  // Headers sent with every tile (default: Cache-Control max-age=86400).
  void setTileHeaders(std::vector<std::pair<std::string, std::string>> headers);
  void setSearchAnswer(std::string json) { server_.reply("search", std::move(json)); }
  void setReverseAnswer(std::string json) { server_.reply("reverse", std::move(json)); }
  // The answer to every route request, both profiles.
  void setRouteAnswer(std::string json);

  // The tiles asked for, in order, as {z, x, y}; 304 answers included.
  std::vector<std::array<int, 3>> tileRequests() const;
  // The PNG of a tile as this server draws it.
  static std::vector<uint8_t> tilePng(int z, int x, int y);

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> tileHeaders_{{"Cache-Control", "max-age=86400"}};
  std::string routeAnswer_ = R"({"code":"NoRoute","routes":[]})";
  // Last: it stops first, so its threads never see the answers above gone.
  PXFakeAppServer server_;
};
