#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/base/Time.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Image.h"
#include "kit/net/HttpClient.h"

namespace kit {

// One tile of a slippy map: zoom, column (0 at 180° W), row (0 at the north).
struct MapTileKey {
  int z = 0;
  int x = 0;
  int y = 0;

  friend auto operator<=>(const MapTileKey&, const MapTileKey&) = default;
};

// How long a tile may be drawn without asking its server again, from the
// reply's cache headers: Cache-Control (no-store, no-cache, max-age) wins
// over Expires; neither gives `fallback`.
struct MapTileFreshness {
  bool store = true;  // false: no-store, the tile is not kept on disk
  Time expires;

  static MapTileFreshness fromHeaders(const HttpResponse& response, Time now, TimeDelta fallback);
};

// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"); nullopt when it is none.
std::optional<Time> parseHttpDate(const std::string& text);

// The tiles of one tile server: fetched through the HTTP client, a few at a
// time, for the clients (the map views' layers) that want them; kept decoded
// in memory within a limit in bytes (the least recently used go first, tiles
// a client wants last) and as files on disk within a size limit (the least
// recently used go first), each with the freshness its server gave it. Files
// are read and pictures decoded on the worker queue, never on the main loop; a
// picture larger than a tile (kMaxTileSide) is refused from its header,
// before any pixel is decoded. A stale tile is still drawn while it is asked
// for again with its validators (If-None-Match, If-Modified-Since). A tile
// that no client wants any more stops downloading. A failed tile is not asked
// for again for a while; failures log one line until a tile arrives again.
// Main thread.
//
//   cache_ = std::make_unique<MapTileCache>(config, HttpClient::current());
//   int id = cache_->addClient([this] { view->setNeedsDisplay(); });
//   cache_->setWanted(id, tilesInView);       // fetches what is missing
//   Image tile = cache_->image({16, x, y});    // null until it is here
class MapTileCache {
 public:
  // Tile servers send 256 or 512 pixels a side, twice that for high-density
  // screens: a larger picture is no tile.
  static constexpr int kMaxTileSide = 1024;
  // Files read at once on the worker queue.
  static constexpr size_t kMaxFileReads = 8;

  struct Config {
    // "https://tiles.example/{z}/{x}/{y}.png"
    std::string urlTemplate;
    std::string userAgent;
    // The files' folder; empty: memory only.
    std::string folder;
    uint64_t diskLimitBytes = 64ull * 1024 * 1024;
    // Decoded pixels kept in memory. Tiles a client wants stay even above
    // it, so that a view never evicts its own tiles.
    uint64_t memoryLimitBytes = 48ull * 1024 * 1024;
    size_t maxTransfers = 4;
    // A transfer moving no byte for this long fails.
    TimeDelta timeout = seconds(15);
    // A transfer not done after this long fails, however its bytes come: a
    // server trickling its tiles must not hold the download slots.
    TimeDelta deadline = seconds(30);
    // A tile longer than this fails.
    size_t maxBytes = 4 * 1024 * 1024;
    // Freshness when the server sends no cache headers.
    TimeDelta defaultFreshness = seconds(7 * 24 * 3600);
    // A failed tile waits this long before it is asked for again.
    TimeDelta retryAfter = seconds(30);
    // Nor is a tile that just arrived asked for again sooner, whatever its
    // headers say (no-cache would otherwise ask on every frame).
    TimeDelta minRecheck = seconds(60);
  };

  MapTileCache(Config config, HttpClient& http);
  ~MapTileCache();
  MapTileCache(const MapTileCache&) = delete;
  MapTileCache& operator=(const MapTileCache&) = delete;

  const Config& config() const { return config_; }
  // The tile's address on its server.
  std::string urlFor(MapTileKey key) const;
  // The tile's file (whether or not it exists).
  std::string pathFor(MapTileKey key) const;

  // `onArrival` runs when a tile the client wants arrives. Returns its id.
  int addClient(std::function<void()> onArrival);
  void removeClient(int id);
  // The tiles the client wants now, the most wanted first; what it wanted
  // before and no client wants any more is dropped, downloads included.
  void setWanted(int id, const std::vector<MapTileKey>& tiles);

  // The tile's picture from memory; null until it is there. A wanted tile
  // kept on disk comes into memory off the main loop, then its client hears.
  Image image(MapTileKey key);
  Image imageInMemory(MapTileKey key) { return image(key); }

  // Downloads, with the decoding of what they brought, and files being read.
  size_t transfersInFlight() const { return transfers_.size() + fileReads_.size(); }
  uint64_t memoryBytes() const { return memoryBytes_; }
  // Tiles whose answer is in and whose picture is being decoded.
  size_t decodingForTesting() const;
  WeakPtr<MapTileCache> weakPtr() { return weakFactory_.weakPtr(); }
  uint64_t diskBytesForTesting();

 private:
  struct Entry {
    Image image;
    uint64_t bytes = 0;
    Time expires;
    std::string etag;
    std::string lastModified;
    std::optional<TimeTicks> checkedAt;  // when the server last answered for it
    std::list<MapTileKey>::iterator age;
  };
  struct Transfer {
    uint64_t serial = 0;
    std::unique_ptr<HttpTransfer> transfer;  // null once its picture is being decoded
    OneShotTimer timeout;
    OneShotTimer deadline;
  };
  // What the worker queue made of a tile's bytes: from its server or its file.
  struct Decoded;
  enum class Step { kNothing, kReadFile, kFetch };

  Entry* find(MapTileKey key);
  Entry& remember(MapTileKey key, Entry entry);
  bool isWanted(MapTileKey key) const;
  Step nextStep(MapTileKey key);
  void pump();
  void start(MapTileKey key);
  void readTileFile(MapTileKey key);
  void didReadTileFile(std::shared_ptr<Decoded> file);
  void didFinish(MapTileKey key, HttpResponse response);
  void didDecode(std::shared_ptr<Decoded> tile);
  void didFail(MapTileKey key, const std::string& why);
  void store(MapTileKey key, const Entry& entry, const std::string& bytes);
  void trimDisk();
  void notify(MapTileKey key);

  Config config_;
  HttpClient& http_;
  std::map<MapTileKey, Entry> memory_;
  uint64_t memoryBytes_ = 0;
  std::list<MapTileKey> ages_;  // most recently used first
  std::set<MapTileKey> notOnDisk_;
  std::map<int, std::function<void()>> clients_;
  std::map<int, std::vector<MapTileKey>> wanted_;
  int nextClient_ = 1;
  std::map<MapTileKey, std::unique_ptr<Transfer>> transfers_;
  std::map<MapTileKey, uint64_t> fileReads_;  // the serial of each read under way
  uint64_t nextSerial_ = 1;
  std::map<MapTileKey, TimeTicks> failedAt_;
  bool failing_ = false;
  std::optional<uint64_t> diskBytes_;
  WeakPtrFactory<MapTileCache> weakFactory_{this};  // Last member.
};

}  // namespace kit
