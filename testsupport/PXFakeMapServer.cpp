#include "testsupport/PXFakeMapServer.h"

#include <cstdio>
#include <cstdlib>

#include "kit/gui/Image.h"

namespace {

// "tiles/16/53518/26676.png" -> {16, 53518, 26676}.
bool parseTilePath(const std::string& path, std::array<int, 3>& tile) {
  char end[8] = {};
  return std::sscanf(path.c_str(), "tiles/%d/%d/%d.%4s", &tile[0], &tile[1], &tile[2], end) == 4 &&
         std::string(end) == "png";
}

}  // namespace

PXFakeMapServer::PXFakeMapServer() {
  server_.replyUnder("tiles/", [this](const PXFakeAppServer::Request& request) {
    std::array<int, 3> tile{};
    if (!parseTilePath(request.path, tile)) return PXFakeAppServer::Reply::raw("no such tile", "text/plain", 404);
    const std::string etag = "\"" + std::to_string(tile[0]) + "-" + std::to_string(tile[1]) + "-" +
                             std::to_string(tile[2]) + "\"";
    PXFakeAppServer::Reply reply;
    {
      std::lock_guard lock(mutex_);
      reply.headers = tileHeaders_;
    }
    reply.headers.emplace_back("ETag", etag);
    if (request.header("If-None-Match") == etag) {
      reply.status = 304;
      reply.contentType = "image/png";
      return reply;
    }
    const std::vector<uint8_t> png = tilePng(tile[0], tile[1], tile[2]);
    reply.body.assign(png.begin(), png.end());
    reply.contentType = "image/png";
    return reply;
  });
  server_.replyUnder("route/v1/", [this](const PXFakeAppServer::Request&) {
    std::lock_guard lock(mutex_);
    return PXFakeAppServer::Reply::json(routeAnswer_);
  });
}

void PXFakeMapServer::setTileHeaders(std::vector<std::pair<std::string, std::string>> headers) {
  std::lock_guard lock(mutex_);
  tileHeaders_ = std::move(headers);
}

void PXFakeMapServer::setRouteAnswer(std::string json) {
  std::lock_guard lock(mutex_);
  routeAnswer_ = std::move(json);
}

std::vector<std::array<int, 3>> PXFakeMapServer::tileRequests() const {
  std::vector<std::array<int, 3>> tiles;
  for (const PXFakeAppServer::Request& request : server_.requests()) {
    std::array<int, 3> tile{};
    if (parseTilePath(request.path, tile)) tiles.push_back(tile);
  }
  return tiles;
}

std::vector<uint8_t> PXFakeMapServer::tilePng(int z, int x, int y) {
  constexpr int kSide = 256;
  kit::Bitmap bitmap(kSide, kSide);
  const bool odd = (x + y) % 2 != 0;
  const uint32_t block = odd ? 0xFFE4EDDA : 0xFFEDE6D6;  // pale green, pale sand
  const uint32_t street = 0xFFFFFFFF;
  const uint32_t mainRoad = 0xFFF7D37A;
  const uint32_t border = 0xFFB8B0A0;
  for (int py = 0; py < kSide; ++py) {
    for (int px = 0; px < kSide; ++px) {
      uint32_t colour = block;
      if (px % 64 < 5 || py % 64 < 5) colour = street;
      // A main road through every tile's middle, wider at deeper zooms.
      const int half = z >= 15 ? 4 : 2;
      if (std::abs(py - kSide / 2) < half) colour = mainRoad;
      if (px == 0 || py == 0) colour = border;
      bitmap.setPixel(px, py, colour);
    }
  }
  return kit::ImageCodec::encodePng(bitmap);
}
