#include "kit/services/MapTileCache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "kit/base/Files.h"
#include "kit/gui/Painter.h"
#include "kit/net/CurlHttpClient.h"
#include "kit/net/testing/ProgressCountingHttpClient.h"
#include "kit/services/MapView.h"
#include "kit/services/NetworkMapComponent.h"
#include "kit/services/NetworkTileLayer.h"
#include "kit/testing/TestEnvironment.h"
#include "kit/testing/WorkerQueueHold.h"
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

// A valid black-and-white PNG of `width` x `height` pixels: a few kilobytes
// on the wire however large it claims to be, as a hostile tile server's.
std::string bigPng(uint32_t width, uint32_t height) {
  auto be32 = [](std::string& out, uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((v >> shift) & 0xFF));
  };
  auto chunk = [&](std::string& out, const char* type, const std::string& data) {
    be32(out, static_cast<uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    be32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                          static_cast<uInt>(typed.size()))));
  };
  std::string header;
  be32(header, width);
  be32(header, height);
  header += std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit grey, no interlace
  const std::string raw(static_cast<size_t>(height) * (1 + (width + 7) / 8), '\0');
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 9);
  packed.resize(packedSize);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", "");
  return png;
}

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
  // A few at a time, the centre's first. The disk is looked at first for each
  // tile, so a read may come back (nothing there) after the fourth request
  // has arrived: wait for the reads too.
  ASSERT_TRUE(env_.runUntil(
      [&] { return maps_.tileRequests().size() == 4 && cache.transfersInFlight() == 4; }));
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
  // The new view's disk reads may come back after its fourth request.
  ASSERT_TRUE(env_.runUntil(
      [&] { return maps_.tileRequests().size() == 8 && cache.transfersInFlight() == 4; }));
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
  cache.setWanted(client, {slow, next});  // the slow one is the more wanted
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

  // Another start: the files answer (read off the main loop), and nobody asks the server.
  MapTileCache cache(config(), http_);
  NetworkTileLayer layer(cache.weakPtr(), {}, "");
  drawUntilComplete(cache, layer);
  EXPECT_EQ(groundPixels(draw(layer)), 0u);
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
  drawUntilComplete(again, look);
  EXPECT_EQ(maps_.tileRequests().size(), 2 * fetched);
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

TEST_F(MapTileTest, PicturesLargerThanATileAreRefusedAndTheGroundShows) {
  struct Case {
    const char* name;
    uint32_t side;
    bool drawn;
  };
  const Case kCases[] = {
      {"a tile", 256, true},
      {"a high-density tile", 1024, true},
      {"twice a high-density tile", 2048, false},
      {"7000 pixels a side", 7000, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = "big" + std::to_string(c.side) + "/";
    const std::string png = bigPng(c.side, c.side);
    ASSERT_LT(png.size(), 64u * 1024);
    maps_.server().replyUnder(path, [png](const PXFakeAppServer::Request&) {
      return PXFakeAppServer::Reply::raw(png, "image/png");
    });
    MapTileCache::Config big = config();
    big.urlTemplate = maps_.baseUrl() + path + "{z}/{x}/{y}.png";
    big.folder = joinPath(env_.homePath(), path);
    MapTileCache cache(big, http_);
    NetworkTileLayer layer(cache.weakPtr(), {}, "");
    const size_t before = maps_.server().requests().size();
    draw(layer);
    ASSERT_TRUE(env_.runUntil([&] {
      draw(layer);
      return maps_.server().requests().size() >= before + inView(layer).size() && cache.transfersInFlight() == 0;
    }));
    EXPECT_EQ(maps_.server().requests().size(), before + inView(layer).size());  // each asked once
    for (const MapTileKey& key : inView(layer)) EXPECT_EQ(cache.imageInMemory(key).isNull(), !c.drawn);
    if (c.drawn) {
      EXPECT_EQ(cache.memoryBytes(), inView(layer).size() * c.side * c.side * 4);
      EXPECT_EQ(groundPixels(draw(layer)), 0u);
    } else {
      // Nothing was decoded, nothing kept, nothing stored, and the plain map shows.
      EXPECT_EQ(cache.memoryBytes(), 0u);
      EXPECT_FALSE(isDirectory(big.folder) && !std::filesystem::is_empty(big.folder));
      EXPECT_EQ(groundPixels(draw(layer)), 320u * 480);
      // Not asked for again before the retry time.
      env_.fastForwardBy(10s);
      draw(layer);
      env_.runUntilIdle();
      EXPECT_EQ(maps_.server().requests().size(), before + inView(layer).size());
    }
  }
}

TEST_F(MapTileTest, TilesAreDecodedOnTheWorkerQueueNotTheMainLoop) {
  MapTileCache::Config memoryOnly = config();
  memoryOnly.folder.clear();
  MapTileCache cache(memoryOnly, http_);
  NetworkTileLayer layer(cache.weakPtr(), {}, "");
  {
    testing::WorkerQueueHold held;
    draw(layer);
    // The answers are in; their pictures wait for a worker while the main loop goes on.
    ASSERT_TRUE(env_.runUntil([&] { return cache.decodingForTesting() == 4; }));
    env_.runUntilIdle();
    for (const MapTileKey& key : inView(layer)) EXPECT_TRUE(cache.imageInMemory(key).isNull());
    EXPECT_EQ(cache.transfersInFlight(), 4u);  // no tile is asked for twice meanwhile
  }
  drawUntilComplete(cache, layer);
  EXPECT_EQ(requested(), inView(layer));
}

// The app's end cuts the reads under way; the files they were reading are
// sound and stay for the next start.
TEST_F(MapTileTest, TheAppsEndDeletesNoTileFile) {
  MapTileCache::Config disk = config();
  ASSERT_TRUE(makeDirectories(disk.folder));
  const std::string meta = R"({"expires":)" +
                           std::to_string((Time::now() + seconds(3600)).microsecondsSince1970()) +
                           "}\n";
  const std::vector<uint8_t> small = PXFakeMapServer::tilePng(16, 0, 0);
  Bitmap noise(MapTileCache::kMaxTileSide, MapTileCache::kMaxTileSide);
  uint32_t seed = 1;
  for (int y = 0; y < noise.height; ++y) {
    for (int x = 0; x < noise.width; ++x)
      noise.setPixel(x, y, 0xFF000000 | (seed = seed * 1103515245 + 12345) >> 8);
  }
  const std::vector<uint8_t> large = ImageCodec::encodePng(noise);
  // Small tiles first, one per worker: once they are in, the workers are on the large ones.
  const size_t workers = WorkerQueue::shared().threadCount();
  std::vector<MapTileKey> keys;
  std::vector<std::string> files;
  for (size_t i = 0; i < 2 * workers && i < MapTileCache::kMaxFileReads; ++i) {
    const std::vector<uint8_t>& png = i < workers ? small : large;
    keys.push_back({16, static_cast<int>(i), 0});
    files.push_back(joinPath(disk.folder, "16-" + std::to_string(i) + "-0.tile"));
    ASSERT_TRUE(writeFileAtomically(files.back(), meta + std::string(png.begin(), png.end())));
  }
  {
    MapTileCache cache(disk, http_);
    ASSERT_EQ(cache.pathFor(keys.back()), files.back());
    cache.setWanted(cache.addClient([] {}), keys);
    ASSERT_TRUE(env_.runUntil([&] {
      for (size_t i = 0; i < workers; ++i) {
        if (cache.imageInMemory(keys[i]).isNull()) return false;
      }
      return true;
    }));
    env_.restartContext();  // the worker queue goes, as at the app's end
  }
  for (const std::string& file : files) EXPECT_TRUE(fileExists(file)) << file;

  MapTileCache next(disk, http_);
  next.setWanted(next.addClient([] {}), keys);
  ASSERT_TRUE(env_.runUntil([&] { return next.transfersInFlight() == 0; }));
  for (const MapTileKey& key : keys) EXPECT_FALSE(next.imageInMemory(key).isNull());
  EXPECT_TRUE(maps_.tileRequests().empty());
}

TEST_F(MapTileTest, TheMemoryKeepsItsLimitInBytesButNeverTheViewsOwnTiles) {
  MapTileCache::Config small = config();
  const uint64_t tileBytes = 256 * 256 * 4;
  small.memoryLimitBytes = 2 * tileBytes;
  small.folder.clear();
  MapTileCache cache(small, http_);
  NetworkTileLayer layer(cache.weakPtr(), {}, "");
  drawUntilComplete(cache, layer);
  const std::set<MapTileKey> first = inView(layer);
  // Everything the view shows stays, over the limit.
  EXPECT_EQ(cache.memoryBytes(), first.size() * tileBytes);

  map_.setCenterCoordinate({31.8206, 117.3272});  // about 10 km east
  drawUntilComplete(cache, layer);
  const std::set<MapTileKey> second = inView(layer);
  EXPECT_EQ(cache.memoryBytes(), second.size() * tileBytes);
  for (const MapTileKey& key : first) EXPECT_TRUE(cache.imageInMemory(key).isNull());
  for (const MapTileKey& key : second) EXPECT_FALSE(cache.imageInMemory(key).isNull());
}

// A datum that bends across the view, as the map's own does.
MapDatum bentDatum() {
  return {[](LocationCoordinate2D map) {
            return LocationCoordinate2D{map.latitude - 0.002 - 0.0004 * std::sin(map.longitude * 600),
                                        map.longitude - 0.005 + 0.0004 * std::cos(map.latitude * 600)};
          },
          [](LocationCoordinate2D wgs) {
            // Inverted by a few fixed-point steps.
            LocationCoordinate2D map{wgs.latitude + 0.002, wgs.longitude + 0.005};
            for (int i = 0; i < 20; ++i) {
              map = {wgs.latitude + 0.002 + 0.0004 * std::sin(map.longitude * 600),
                     wgs.longitude + 0.005 - 0.0004 * std::cos(map.latitude * 600)};
            }
            return map;
          }};
}

// The map as the application has it: tiles of the map component under a view of its own.
class MapOnTilesTest : public ::testing::Test {
 protected:
  MapOnTilesTest() {
    NetworkMapComponent::Config config;
    config.tileUrlTemplate = maps_.tileTemplate();
    config.userAgent = "tollan-test/1.0";
    component_ = &static_cast<NetworkMapComponent&>(MapComponent::install(
        std::make_unique<NetworkMapComponent>(config, nullptr, bentDatum(), http_)));
    map_.setFrame({0, 0, 320, 480});
  }
  Image draw() {
    ImageContext context(map_.bounds().size(), 1);
    map_.draw(context.painter());
    return context.takeImage();
  }
  std::set<MapTileKey> tilesOf(const NetworkTileLayer::Placement& placement) {
    std::set<MapTileKey> keys;
    for (const auto& tile : placement.tiles) keys.insert(tile.key);
    return keys;
  }
  std::set<MapTileKey> requested() {
    std::set<MapTileKey> keys;
    for (const auto& t : maps_.tileRequests()) keys.insert({t[0], t[1], t[2]});
    return keys;
  }
  NetworkTileLayer& layer() { return dynamic_cast<NetworkTileLayer&>(*map_.tileLayer()); }

  testing::TestEnvironment env_;
  PXFakeMapServer maps_;
  CurlHttpClient http_;
  NetworkMapComponent* component_ = nullptr;
  MapView map_;
};

TEST_F(MapOnTilesTest, TilesLieInStraightRowsAndPinsLandOnTheirPoints) {
  for (float zoom : {13.0f, 15.0f, 16.4f, 17.0f}) {
    SCOPED_TRACE(zoom);
    map_.setMapStatus({zoom, {31.8206, 117.2272}});
    const NetworkTileLayer::Placement placement = layer().placement(map_);
    ASSERT_GE(placement.tiles.size(), 4u);
    // Every tile an upright square; a row's tiles at one height, a column's
    // at one x, neighbours meeting edge to edge.
    std::map<int, double> rowTop, columnLeft;
    for (const auto& tile : placement.tiles) {
      EXPECT_NEAR(tile.frame.width, tile.frame.height, 1e-6);
      rowTop.emplace(tile.key.y, tile.frame.y);
      columnLeft.emplace(tile.column, tile.frame.x);
      EXPECT_DOUBLE_EQ(tile.frame.y, rowTop[tile.key.y]);
      EXPECT_DOUBLE_EQ(tile.frame.x, columnLeft[tile.column]);
      for (const auto& other : placement.tiles) {
        if (other.column == tile.column + 1 && other.key.y == tile.key.y) {
          EXPECT_NEAR(other.frame.x, tile.frame.maxX(), 1e-6);
        }
        if (other.column == tile.column && other.key.y == tile.key.y + 1) {
          EXPECT_NEAR(other.frame.y, tile.frame.maxY(), 1e-6);
        }
      }
    }
    // A pin at the map coordinate of a WGS-84 point is on that point of the tiles, all over the view.
    const double metresPerPoint = 40075016.686 * std::cos(31.82 * M_PI / 180) / (256 * std::exp2(zoom));
    for (int row = 0; row <= 8; ++row) {
      for (int column = 0; column <= 8; ++column) {
        const Point spot{320.0 * column / 8, 480.0 * row / 8};
        const LocationCoordinate2D wgs = component_->datum().toWgs(map_.convertPoint(spot));
        const Point pin = map_.convertCoordinate(component_->datum().toMap(wgs));
        const Point onTiles = layer().pointForWgs(map_, wgs);
        EXPECT_LT(std::hypot(pin.x - onTiles.x, pin.y - onTiles.y) * metresPerPoint, 1.0) << toString(spot);
      }
    }
  }
}

TEST_F(MapOnTilesTest, AFlightAsksOnlyForTheTilesWhereItEnds) {
  const LocationCoordinate2D from{31.8206, 117.2272};
  const LocationCoordinate2D to{32.0603, 118.7969};  // about 150 km east
  map_.setMapStatus({16, from});
  ASSERT_TRUE(env_.runUntil([&] {
    draw();
    return !maps_.tileRequests().empty() && component_->tileCache()->transfersInFlight() == 0;
  }));
  const std::set<MapTileKey> atStart = requested();

  map_.setCenterCoordinate(to, true);
  ASSERT_TRUE(map_.isAnimating());
  int frames = 0;
  while (map_.isAnimating()) {
    draw();
    ++frames;
    env_.fastForwardBy(16ms);
  }
  EXPECT_GE(frames, 10);
  const std::set<MapTileKey> destination = tilesOf(layer().placement(map_));
  ASSERT_TRUE(env_.runUntil([&] {
    draw();
    for (const MapTileKey& key : destination) {
      if (component_->tileCache()->imageInMemory(key).isNull()) return false;
    }
    return component_->tileCache()->transfersInFlight() == 0;
  }));
  std::set<MapTileKey> expected = atStart;
  expected.insert(destination.begin(), destination.end());
  EXPECT_EQ(requested(), expected);
  EXPECT_EQ(maps_.tileRequests().size(), expected.size());  // none asked twice
}

TEST_F(MapOnTilesTest, AMapOpensWhereItIsFirstPutWithoutAFlight) {
  const LocationCoordinate2D position{32.0603, 118.7969};
  map_.setZoomLevel(16);
  map_.setCenterCoordinate(position, true);
  EXPECT_FALSE(map_.isAnimating());
  EXPECT_EQ(map_.centerCoordinate(), position);
  ASSERT_TRUE(env_.runUntil([&] {
    draw();
    return !maps_.tileRequests().empty() && component_->tileCache()->transfersInFlight() == 0;
  }));
  EXPECT_EQ(requested(), tilesOf(layer().placement(map_)));
  // Once placed, a change flies.
  map_.setCenterCoordinate({32.07, 118.80}, true);
  EXPECT_TRUE(map_.isAnimating());
}

}  // namespace
}  // namespace kit

