#include "kit/services/MapTileCache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "kit/base/Files.h"
#include "kit/gui/Painter.h"
#include "kit/net/CurlHttpClient.h"
#include "kit/net/testing/ProgressCountingHttpClient.h"
#include "kit/services/MapView.h"
#include "kit/services/NetworkTileLayer.h"
#include "kit/testing/TestEnvironment.h"
#include "testsupport/PXFakeMapServer.h"

namespace kit {
namespace {

using namespace std::chrono_literals;

TEST(MapTileFreshnessTest, ComesFromTheCacheHeaders) {
  const Time now = Time::fromMicrosecondsSince1970(784111777'000000);  // Sun, 06 Nov 1994 08:49:37 GMT
  struct Case {
    const char* name;
    std::vector<HttpHeader> headers;
    bool store;
    TimeDelta fresh;
  };
  const Case kCases[] = {
      {"none: the default", {}, true, seconds(3600)},
      {"max-age", {{"Cache-Control", "public, max-age=600"}}, true, seconds(600)},
      {"max-age wins over Expires", {{"Expires", "Sun, 06 Nov 1994 09:49:37 GMT"}, {"Cache-Control", "max-age=60"}},
       true, seconds(60)},
      {"Expires", {{"Expires", "Sun, 06 Nov 1994 10:49:37 GMT"}}, true, seconds(7200)},
      {"an Expires that cannot be read is past", {{"Expires", "0"}}, true, seconds(0)},
      {"no-cache", {{"Cache-Control", "no-cache"}}, true, seconds(0)},
      {"no-store", {{"Cache-Control", "No-Store"}}, false, seconds(0)},
      {"a broken max-age is ignored", {{"Cache-Control", "max-age=soon"}}, true, seconds(3600)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HttpResponse response;
    response.headers = c.headers;
    const MapTileFreshness freshness = MapTileFreshness::fromHeaders(response, now, seconds(3600));
    EXPECT_EQ(freshness.store, c.store);
    EXPECT_EQ(freshness.expires, now + c.fresh);
  }
  EXPECT_EQ(parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), now);
  EXPECT_EQ(parseHttpDate("Sun, 06 Nov 1994 08:49:37 CET"), std::nullopt);
  EXPECT_EQ(parseHttpDate("Sun, 06 Foo 1994 08:49:37 GMT"), std::nullopt);
}

const Color kGround = Color::fromRGB(0xF2EFE9);

class MapTileTest : public ::testing::Test {
 protected:
  MapTileTest() {
    map_.setFrame({0, 0, 320, 480});
    map_.setCenterCoordinate({31.8206, 117.2272});
    map_.setZoomLevel(16);
  }

  MapTileCache::Config config() {
    MapTileCache::Config config;
    config.urlTemplate = maps_.tileTemplate();
    config.userAgent = "tollan-test/1.0";
    config.folder = joinPath(env_.homePath(), "Library/Caches/MapTiles");
    return config;
  }
  // Draws the tiles of the map as it is now (asking for what is missing).
  Image draw(NetworkTileLayer& layer) {
    ImageContext context(map_.bounds().size(), 1);
    context.painter().fillRect(map_.bounds(), kGround);
    layer.draw(map_, context.painter());
    return context.takeImage();
  }
  std::set<MapTileKey> inView(const NetworkTileLayer& layer) {
    std::set<MapTileKey> keys;
    for (const auto& tile : layer.placement(map_).tiles) keys.insert(tile.key);
    return keys;
  }
  std::set<MapTileKey> requested() {
    std::set<MapTileKey> keys;
    for (const auto& t : maps_.tileRequests()) keys.insert({t[0], t[1], t[2]});
    return keys;
  }
  // Draws until nothing is missing (each arrival lets the next tiles go).
  void drawUntilComplete(MapTileCache& cache, NetworkTileLayer& layer) {
    ASSERT_TRUE(env_.runUntil([&] {
      draw(layer);
      for (const MapTileKey& key : inView(layer)) {
        if (cache.imageInMemory(key).isNull()) return false;
      }
      return cache.transfersInFlight() == 0;
    }));
  }
  static size_t groundPixels(const Image& picture) {
    size_t count = 0;
    const Bitmap& bitmap = *picture.bitmap();
    for (int y = 0; y < bitmap.height; ++y) {
      for (int x = 0; x < bitmap.width; ++x) count += bitmap.straightPixel(x, y) == 0xFFF2EFE9;
    }
    return count;
  }

  testing::TestEnvironment env_;
  PXFakeMapServer maps_;
  CurlHttpClient http_;
  MapView map_;
};

TEST_F(MapTileTest, TheTilesInViewComeInParallelAndAreDrawnWhenTheyArrive) {
  MapTileCache cache(config(), http_);
  NetworkTileLayer layer(cache.weakPtr(), {}, "");
  int redraws = 0;
  layer.onNeedsDisplay = [&] { ++redraws; };
  const std::set<MapTileKey> wanted = inView(layer);
  ASSERT_GE(wanted.size(), 6u);
  EXPECT_EQ(layer.placement(map_).z, 16);

  maps_.server().stallAll();
  draw(layer);
  ASSERT_TRUE(env_.runUntil([&] { return maps_.tileRequests().size() == 4; }));
  EXPECT_EQ(cache.transfersInFlight(), 4u);  // a few at a time, the centre's first
  EXPECT_TRUE(wanted.contains(*requested().begin()));
  maps_.server().releaseAll();
  drawUntilComplete(cache, layer);

  EXPECT_EQ(requested(), wanted);
  EXPECT_GE(redraws, static_cast<int>(wanted.size()));
  for (const PXFakeAppServer::Request& request : maps_.server().requests()) {
    EXPECT_EQ(request.header("User-Agent"), "tollan-test/1.0");
  }
  // Nothing of the plain ground shows between the tiles.
  EXPECT_EQ(groundPixels(draw(layer)), 0u);
}

TEST_F(MapTileTest, ScrollingAwayCancelsTheTilesThatLeftTheView) {
  MapTileCache cache(config(), http_);
  NetworkTileLayer layer(cache.weakPtr(), {}, "");
  const std::set<MapTileKey> before = inView(layer);
  maps_.server().stallAll();
  draw(layer);
  ASSERT_TRUE(env_.runUntil([&] { return maps_.tileRequests().size() == 4; }));
  const std::set<MapTileKey> asked = requested();

  map_.setCenterCoordinate({31.8206, 117.3272});  // about 10 km east
  draw(layer);
  ASSERT_TRUE(env_.runUntil([&] { return maps_.tileRequests().size() == 8; }));
  EXPECT_EQ(cache.transfersInFlight(), 4u);
  maps_.server().releaseAll();
  drawUntilComplete(cache, layer);
  for (const MapTileKey& key : asked) {
    EXPECT_TRUE(before.contains(key));
    EXPECT_FALSE(inView(layer).contains(key));
    EXPECT_TRUE(cache.imageInMemory(key).isNull());  // its answer was dropped
  }
}

// A tile server trickling one tile a byte at a time restarts the time-out
// with every byte; the deadline frees the download slot for the next tile.
TEST_F(MapTileTest, ATricklingTileGivesUpItsSlotAtTheDeadline) {
  const MapTileKey slow{16, 53518, 26676};
  const MapTileKey next{16, 53519, 26676};
  maps_.server().reply("tiles/16/53518/26676.png",
                       PXFakeAppServer::Reply::trickle(std::string(100000, 'x'), std::chrono::milliseconds(10)));
  testing::ProgressCountingHttpClient http(http_);
  MapTileCache::Config slots = config();
  slots.maxTransfers = 1;
  MapTileCache cache(slots, http);
  const int client = cache.addClient([] {});
  cache.setWanted(client, {slow, next});
  ASSERT_TRUE(env_.runUntil([&] { return http.progressReports() > 0; }));

  auto nextAsked = [&] { return requested().contains(next); };
  // A second at a time, each once the latest byte has been seen.
  auto step = [&] {
    const int seen = http.progressReports();
    ASSERT_TRUE(env_.runUntil([&] { return nextAsked() || http.progressReports() > seen; }));
    env_.fastForwardBy(seconds(1));
  };
  const int deadline = static_cast<int>(slots.deadline / seconds(1));
  for (int i = 1; i < deadline; ++i) step();
  env_.runUntilIdle();
  EXPECT_FALSE(nextAsked());
  step();
  ASSERT_TRUE(env_.runUntil([&] { return !cache.imageInMemory(next).isNull(); }));
  EXPECT_TRUE(cache.imageInMemory(slow).isNull());
}

TEST_F(MapTileTest, AMissingTileShowsItsAncestorScaledUp) {
  MapTileCache cache(config(), http_);
  NetworkTileLayer layer(cache.weakPtr(), {}, "");
  map_.setZoomLevel(14);
  drawUntilComplete(cache, layer);

  map_.setZoomLevel(16);
  maps_.server().stallAll();
  const Image picture = draw(layer);
  for (const MapTileKey& key : inView(layer)) EXPECT_TRUE(cache.imageInMemory(key).isNull());
  EXPECT_EQ(groundPixels(picture), 0u);
}

TEST_F(MapTileTest, TheDiskKeepsFreshTilesAndRevalidatesStaleOnesWithTheirTag) {
  maps_.setTileHeaders({{"Cache-Control", "max-age=600"}});
  {
    MapTileCache cache(config(), http_);
    NetworkTileLayer layer(cache.weakPtr(), {}, "");
    drawUntilComplete(cache, layer);
  }
  const size_t fetched = maps_.tileRequests().size();

  // Another start: the files answer at once, and nobody asks the server.
  MapTileCache cache(config(), http_);
  NetworkTileLayer layer(cache.weakPtr(), {}, "");
  EXPECT_EQ(groundPixels(draw(layer)), 0u);
  env_.runUntilIdle();
  EXPECT_EQ(cache.transfersInFlight(), 0u);
  EXPECT_EQ(maps_.tileRequests().size(), fetched);

  // Stale: still drawn, and asked for again with the tag; 304 keeps the picture.
  env_.clock().jumpBy(601s);
  EXPECT_EQ(groundPixels(draw(layer)), 0u);
  ASSERT_TRUE(env_.runUntil([&] {
    draw(layer);
    return maps_.tileRequests().size() == 2 * fetched && cache.transfersInFlight() == 0;
  }));
  const std::vector<PXFakeAppServer::Request> requests = maps_.server().requests();
  for (size_t i = fetched; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].header("If-None-Match").front(), '"');
  }
  EXPECT_EQ(groundPixels(draw(layer)), 0u);
  env_.runUntilIdle();
  EXPECT_EQ(maps_.tileRequests().size(), 2 * fetched);  // fresh again for 600 s

  // A second start after the 304s: the renewed freshness was kept on disk.
  MapTileCache again(config(), http_);
  NetworkTileLayer look(again.weakPtr(), {}, "");
  draw(look);
  env_.runUntilIdle();
  EXPECT_EQ(again.transfersInFlight(), 0u);
}

TEST_F(MapTileTest, TheDiskStaysWithinItsLimit) {
  MapTileCache::Config small = config();
  const size_t tileFile = PXFakeMapServer::tilePng(16, 0, 0).size() + 64;
  small.diskLimitBytes = 3 * tileFile;
  MapTileCache cache(small, http_);
  NetworkTileLayer layer(cache.weakPtr(), {}, "");
  drawUntilComplete(cache, layer);
  ASSERT_GT(inView(layer).size(), 4u);
  EXPECT_LE(cache.diskBytesForTesting(), small.diskLimitBytes);
  size_t files = 0;
  uint64_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(small.folder)) {
    ++files;
    bytes += entry.file_size();
  }
  EXPECT_GE(files, 1u);
  EXPECT_LT(files, inView(layer).size());
  EXPECT_EQ(bytes, cache.diskBytesForTesting());
}

TEST_F(MapTileTest, ANoStoreTileIsNotKeptOnDisk) {
  maps_.setTileHeaders({{"Cache-Control", "no-store"}});
  MapTileCache cache(config(), http_);
  NetworkTileLayer layer(cache.weakPtr(), {}, "");
  drawUntilComplete(cache, layer);
  EXPECT_TRUE(!isDirectory(config().folder) || std::filesystem::is_empty(config().folder));
}

}  // namespace
}  // namespace kit

