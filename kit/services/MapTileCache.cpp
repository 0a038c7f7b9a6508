#include "kit/services/MapTileCache.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>

#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/base/Log.h"
#include "kit/base/WorkerQueue.h"

namespace kit {
namespace {

constexpr char kTileExtension[] = ".tile";

std::string trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

// Days from 1970-01-01 to a civil date (Howard Hinnant's algorithm).
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yoe = static_cast<unsigned>(year - era * 400);
  const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Stamps the file with the installed clock's time: the disk keeps the
// least recently used tiles' files oldest.
void touch(const std::string& path) {
  const auto since1970 = std::chrono::microseconds(Time::now().microsecondsSince1970());
  std::error_code error;
  std::filesystem::last_write_time(
      path, std::chrono::file_clock::from_sys(std::chrono::sys_time<std::chrono::microseconds>(since1970)), error);
}

std::string replaced(std::string text, std::string_view name, const std::string& value) {
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
    text.replace(at, name.size(), value);
  }
  return text;
}

std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A tile's picture, or why there is none. Any thread. The header's size is
// read first: a picture larger than any tile takes no pixel memory.
Image decodeTile(std::span<const uint8_t> bytes, std::string& why) {
  const std::optional<std::pair<int, int>> size = ImageCodec::pixelSize(bytes);
  if (!size) {
    why = "not a PNG or JPEG picture";
    return {};
  }
  if (size->first > MapTileCache::kMaxTileSide || size->second > MapTileCache::kMaxTileSide) {
    why = "a picture of " + std::to_string(size->first) + "x" + std::to_string(size->second) +
          " pixels, larger than a tile";
    return {};
  }
  Image image = Image::decode(bytes);
  if (image.isNull()) why = "a damaged picture";
  return image;
}

}  // namespace

struct MapTileCache::Decoded {
  MapTileKey key;
  uint64_t serial = 0;
  Image image;
  std::string why;  // when there is no image
  // From a file: whether it was there, and what it says of its freshness.
  bool found = false;
  Time expires;
  std::string etag;
  std::string lastModified;
  // From the server: the bytes as they go to disk, and their freshness.
  std::string body;
  MapTileFreshness freshness;
};

std::optional<Time> parseHttpDate(const std::string& text) {
  // The preferred form only: "Sun, 06 Nov 1994 08:49:37 GMT".
  char weekday[4] = {};
  char monthName[4] = {};
  char zone[4] = {};
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (std::sscanf(text.c_str(), "%3s, %d %3s %d %d:%d:%d %3s", weekday, &day, monthName, &year, &hour, &minute,
                  &second, zone) != 8 ||
      std::strcmp(zone, "GMT") != 0) {
    return std::nullopt;
  }
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto month = std::find_if(std::begin(kMonths), std::end(kMonths),
                                  [&](const char* name) { return std::strcmp(name, monthName) == 0; });
  if (month == std::end(kMonths) || day < 1 || day > 31 || year < 1970 || year > 9999 || hour > 23 || minute > 59 ||
      second > 60 || hour < 0 || minute < 0 || second < 0) {
    return std::nullopt;
  }
  const int64_t days = daysFromCivil(year, static_cast<unsigned>(month - std::begin(kMonths) + 1),
                                     static_cast<unsigned>(day));
  const int64_t secondsSince1970 = days * 86400 + hour * 3600 + minute * 60 + second;
  return Time::fromMicrosecondsSince1970(secondsSince1970 * 1'000'000);
}

MapTileFreshness MapTileFreshness::fromHeaders(const HttpResponse& response, Time now, TimeDelta fallback) {
  MapTileFreshness freshness{true, now + fallback};
  const std::string cacheControl = response.header("Cache-Control");
  std::optional<int64_t> maxAge;
  size_t start = 0;
  while (start <= cacheControl.size() && !cacheControl.empty()) {
    const size_t comma = std::min(cacheControl.find(',', start), cacheControl.size());
    const std::string directive = trimmed(std::string_view(cacheControl).substr(start, comma - start));
    if (directive == "no-store") {
      freshness.store = false;
      maxAge = 0;
    } else if (directive == "no-cache") {
      maxAge = 0;
    } else if (directive.starts_with("max-age=") && !maxAge) {
      const std::string number = directive.substr(8);
      if (!number.empty() && number.size() < 12 &&
          std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); })) {
        maxAge = std::stoll(number);
      }
    }
    start = comma + 1;
  }
  if (maxAge) {
    freshness.expires = now + seconds(*maxAge);
  } else if (const std::string expires = response.header("Expires"); !expires.empty()) {
    // A date that cannot be read means "already expired".
    freshness.expires = parseHttpDate(expires).value_or(now);
  }
  return freshness;
}

MapTileCache::MapTileCache(Config config, HttpClient& http) : config_(std::move(config)), http_(http) {}

MapTileCache::~MapTileCache() = default;

std::string MapTileCache::urlFor(MapTileKey key) const {
  std::string url = replaced(config_.urlTemplate, "{z}", std::to_string(key.z));
  url = replaced(std::move(url), "{x}", std::to_string(key.x));
  return replaced(std::move(url), "{y}", std::to_string(key.y));
}

std::string MapTileCache::pathFor(MapTileKey key) const {
  return joinPath(config_.folder,
                  std::to_string(key.z) + "-" + std::to_string(key.x) + "-" + std::to_string(key.y) + kTileExtension);
}

int MapTileCache::addClient(std::function<void()> onArrival) {
  const int id = nextClient_++;
  clients_[id] = std::move(onArrival);
  return id;
}

void MapTileCache::removeClient(int id) {
  clients_.erase(id);
  wanted_.erase(id);
  pump();
}

void MapTileCache::setWanted(int id, const std::vector<MapTileKey>& tiles) {
  if (!clients_.contains(id)) return;
  std::vector<MapTileKey>& wanted = wanted_[id];
  if (wanted == tiles) {
    // Nothing moved; a stale or failed tile may still be due.
    pump();
    return;
  }
  wanted = tiles;
  pump();
}

bool MapTileCache::isWanted(MapTileKey key) const {
  for (const auto& [id, tiles] : wanted_) {
    if (std::find(tiles.begin(), tiles.end(), key) != tiles.end()) return true;
  }
  return false;
}

MapTileCache::Entry* MapTileCache::find(MapTileKey key) {
  auto it = memory_.find(key);
  if (it == memory_.end()) return nullptr;
  ages_.splice(ages_.begin(), ages_, it->second.age);
  return &it->second;
}

MapTileCache::Entry& MapTileCache::remember(MapTileKey key, Entry entry) {
  if (auto it = memory_.find(key); it != memory_.end()) {
    ages_.erase(it->second.age);
    memory_.erase(it);
  }
  ages_.push_front(key);
  entry.age = ages_.begin();
  entry.bytes = entry.image.bitmap() ? entry.image.bitmap()->pixels.size() : 0;
  memoryBytes_ += entry.bytes;
  Entry& stored = memory_[key] = std::move(entry);
  // The least recently used go first; what a client wants now stays, so a
  // view never pushes out its own tiles (and never asks for them again).
  for (auto it = std::prev(ages_.end()); memoryBytes_ > config_.memoryLimitBytes && it != ages_.begin();) {
    const MapTileKey old = *it;
    auto next = std::prev(it);
    if (!isWanted(old)) {
      auto gone = memory_.find(old);
      memoryBytes_ -= gone->second.bytes;
      memory_.erase(gone);
      ages_.erase(it);
    }
    it = next;
  }
  return stored;
}

Image MapTileCache::image(MapTileKey key) {
  Entry* entry = find(key);
  return entry ? entry->image : Image();
}

MapTileCache::Step MapTileCache::nextStep(MapTileKey key) {
  if (transfers_.contains(key) || fileReads_.contains(key)) return Step::kNothing;
  if (auto failed = failedAt_.find(key); failed != failedAt_.end()) {
    if (TimeTicks::now() - failed->second < config_.retryAfter) return Step::kNothing;
    failedAt_.erase(failed);
  }
  const Entry* entry = find(key);
  if (!entry) return config_.folder.empty() || notOnDisk_.contains(key) ? Step::kFetch : Step::kReadFile;
  if (entry->checkedAt && TimeTicks::now() - *entry->checkedAt < config_.minRecheck) return Step::kNothing;
  return entry->expires <= Time::now() ? Step::kFetch : Step::kNothing;
}

void MapTileCache::pump() {
  // Downloads and reads nobody wants any more stop; a read's answer is then dropped.
  for (auto it = transfers_.begin(); it != transfers_.end();) {
    it = isWanted(it->first) ? std::next(it) : transfers_.erase(it);
  }
  std::erase_if(fileReads_, [&](const auto& read) { return !isWanted(read.first); });
  // The clients' lists in turn, so that each one's most wanted tiles go first.
  const size_t maxTransfers = std::max<size_t>(config_.maxTransfers, 1);
  size_t longest = 0;
  for (const auto& [id, tiles] : wanted_) longest = std::max(longest, tiles.size());
  // A tile still to be looked for on disk may yet need a download: it keeps a
  // slot from the less wanted tiles behind it, whose reads may end first.
  size_t unreadAhead = 0;
  for (size_t i = 0; i < longest; ++i) {
    for (const auto& [id, tiles] : wanted_) {
      if (i >= tiles.size()) continue;
      const MapTileKey key = tiles[i];
      if (fileReads_.contains(key)) {
        ++unreadAhead;
        continue;
      }
      switch (nextStep(key)) {
        case Step::kNothing: break;
        case Step::kReadFile:
          if (fileReads_.size() < kMaxFileReads) readTileFile(key);
          ++unreadAhead;
          break;
        case Step::kFetch:
          if (transfers_.size() + unreadAhead < maxTransfers) start(key);
          break;
      }
    }
  }
}

void MapTileCache::readTileFile(MapTileKey key) {
  auto read = std::make_shared<Decoded>();
  read->key = key;
  read->serial = nextSerial_++;
  fileReads_[key] = read->serial;
  WorkerQueue::post([read, path = pathFor(key),
                     done = bindToMainQueue(weakFactory_.weakPtr(), &MapTileCache::didReadTileFile)] {
    const std::optional<std::string> file = kit::readFile(path);
    const size_t newline = file ? file->find('\n') : std::string::npos;
    std::optional<Value> meta =
        newline != std::string::npos ? Json::parse(std::string_view(*file).substr(0, newline)) : std::nullopt;
    if (meta && meta->isDictionary()) {
      read->image = decodeTile(bytesOf(std::string_view(*file).substr(newline + 1)), read->why);
    }
    if (read->image.isNull()) {
      // A read cut short by the app's end says nothing of the file, which
      // stays for the next start.
      if (WorkerQueue::isCancelled()) return;
      // Missing, or damaged: asked for again from the server.
      if (file) removeFile(path);
      done(read);
      return;
    }
    read->found = true;
    const Dictionary& fields = meta->asDictionary();
    const Value* expires = fields.find("expires");
    const Value* etag = fields.find("etag");
    const Value* lastModified = fields.find("last_modified");
    read->expires = Time::fromMicrosecondsSince1970(expires && expires->isNumber() ? expires->intValue() : 0);
    read->etag = etag && etag->isString() ? etag->asString() : "";
    read->lastModified = lastModified && lastModified->isString() ? lastModified->asString() : "";
    done(read);
  });
}

void MapTileCache::didReadTileFile(std::shared_ptr<Decoded> read) {
  auto it = fileReads_.find(read->key);
  if (it == fileReads_.end() || it->second != read->serial) return;  // no longer wanted
  fileReads_.erase(it);
  if (!read->found) {
    notOnDisk_.insert(read->key);
    pump();
    return;
  }
  touch(pathFor(read->key));
  Entry entry;
  entry.image = std::move(read->image);
  entry.expires = read->expires;
  entry.etag = std::move(read->etag);
  entry.lastModified = std::move(read->lastModified);
  remember(read->key, std::move(entry));
  notify(read->key);
  pump();
}

void MapTileCache::start(MapTileKey key) {
  HttpRequest request;
  request.url = urlFor(key);
  request.headers.push_back({"User-Agent", config_.userAgent});
  request.maxBodyBytes = config_.maxBytes;
  request.lowSpeedTime = config_.timeout;
  if (const Entry* entry = find(key)) {
    if (!entry->etag.empty()) request.headers.push_back({"If-None-Match", entry->etag});
    if (!entry->lastModified.empty()) request.headers.push_back({"If-Modified-Since", entry->lastModified});
  }
  auto transfer = std::make_unique<Transfer>();
  transfer->serial = nextSerial_++;
  Transfer* raw = transfer.get();
  WeakPtr<MapTileCache> self = weakFactory_.weakPtr();
  HttpClient::Handlers handlers;
  handlers.onFinish = [self, key](HttpResponse response) {
    if (MapTileCache* cache = self.get()) cache->didFinish(key, std::move(response));
  };
  // Safe: the timer belongs to the transfer record, which this cache owns.
  handlers.onProgress = [this, raw, key] {
    raw->timeout.start(config_.timeout, [this, key] { didFail(key, kHttpTimedOutError); });
  };
  raw->timeout.start(config_.timeout, [this, key] { didFail(key, kHttpTimedOutError); });
  // Safe: as above. Never restarted by progress.
  raw->deadline.start(config_.deadline, [this, key] { didFail(key, "no whole tile in time"); });
  raw->transfer = http_.start(std::move(request), std::move(handlers));
  transfers_[key] = std::move(transfer);
}

void MapTileCache::didFinish(MapTileKey key, HttpResponse response) {
  auto current = transfers_.find(key);
  if (current == transfers_.end() || !current->second->transfer) return;  // dropped meanwhile
  if (!response.succeeded) {
    didFail(key, response.error);
    return;
  }
  const MapTileFreshness freshness =
      MapTileFreshness::fromHeaders(response, Time::now(), config_.defaultFreshness);
  Entry* known = find(key);
  if (response.status == 304 && known) {
    known->expires = freshness.expires;
    known->checkedAt = TimeTicks::now();
    if (const std::string etag = response.header("ETag"); !etag.empty()) known->etag = etag;
    transfers_.erase(key);
    if (freshness.store) {
      // The file keeps its picture; only its freshness changes.
      const std::optional<std::string> file = readFile(pathFor(key));
      const size_t newline = file ? file->find('\n') : std::string::npos;
      if (newline != std::string::npos) store(key, *known, file->substr(newline + 1));
    }
    failing_ = false;
    pump();
    return;
  }
  if (response.status != 200) {
    didFail(key, "HTTP " + std::to_string(response.status));
    return;
  }
  // The picture is decoded on the worker queue; the transfer's record stays
  // until then, so that the tile is not asked for twice and a tile no longer
  // wanted drops its picture.
  Transfer& transfer = *current->second;
  transfer.timeout.stop();
  transfer.transfer.reset();
  auto tile = std::make_shared<Decoded>();
  tile->key = key;
  tile->serial = transfer.serial;
  tile->freshness = freshness;
  tile->etag = response.header("ETag");
  tile->lastModified = response.header("Last-Modified");
  tile->body = std::move(response.body);
  WorkerQueue::post([tile, done = bindToMainQueue(weakFactory_.weakPtr(), &MapTileCache::didDecode)] {
    tile->image = decodeTile(bytesOf(tile->body), tile->why);
    done(tile);
  });
}

void MapTileCache::didDecode(std::shared_ptr<Decoded> tile) {
  const MapTileKey key = tile->key;
  auto it = transfers_.find(key);
  if (it == transfers_.end() || it->second->serial != tile->serial) return;  // no longer wanted
  if (tile->image.isNull()) {
    didFail(key, tile->why);
    return;
  }
  transfers_.erase(it);
  failing_ = false;
  Entry entry;
  entry.image = std::move(tile->image);
  entry.expires = tile->freshness.expires;
  entry.etag = std::move(tile->etag);
  entry.lastModified = std::move(tile->lastModified);
  entry.checkedAt = TimeTicks::now();
  const Entry& stored = remember(key, std::move(entry));
  if (tile->freshness.store) {
    store(key, stored, tile->body);
  } else if (!config_.folder.empty()) {
    removeFile(pathFor(key));
    notOnDisk_.insert(key);
  }
  notify(key);
  pump();
}

void MapTileCache::didFail(MapTileKey key, const std::string& why) {
  transfers_.erase(key);
  failedAt_[key] = TimeTicks::now();
  if (!failing_) {
    failing_ = true;
    KIT_LOG(kWarning) << "map tiles: " << urlFor(key) << " failed (" << why
                      << "); the map draws what it has and asks again later";
  }
  pump();
}

void MapTileCache::store(MapTileKey key, const Entry& entry, const std::string& bytes) {
  if (config_.folder.empty()) return;
  if (!isDirectory(config_.folder) && !makeDirectories(config_.folder)) return;
  Dictionary meta;
  meta.set("expires", Value(entry.expires.microsecondsSince1970()));
  if (!entry.etag.empty()) meta.set("etag", entry.etag);
  if (!entry.lastModified.empty()) meta.set("last_modified", entry.lastModified);
  const std::string contents = Json::write(Value(std::move(meta))) + "\n" + bytes;
  const std::string path = pathFor(key);
  std::error_code error;
  const uint64_t before = std::filesystem::is_regular_file(path, error) ? std::filesystem::file_size(path, error) : 0;
  if (!writeFileAtomically(path, contents, 0600)) return;
  touch(path);
  notOnDisk_.erase(key);
  if (diskBytes_) *diskBytes_ = *diskBytes_ - std::min(*diskBytes_, before) + contents.size();
  trimDisk();
}

size_t MapTileCache::decodingForTesting() const {
  return static_cast<size_t>(
      std::count_if(transfers_.begin(), transfers_.end(), [](const auto& t) { return !t.second->transfer; }));
}

uint64_t MapTileCache::diskBytesForTesting() {
  trimDisk();
  return diskBytes_.value_or(0);
}

void MapTileCache::trimDisk() {
  if (config_.folder.empty()) return;
  struct File {
    std::filesystem::path path;
    std::filesystem::file_time_type used;
    uint64_t size;
  };
  std::vector<File> files;
  const bool counted = diskBytes_.has_value();
  if (counted && *diskBytes_ <= config_.diskLimitBytes) return;
  std::error_code error;
  uint64_t total = 0;
  for (const auto& item : std::filesystem::directory_iterator(config_.folder, error)) {
    if (item.path().extension() != kTileExtension || !item.is_regular_file(error)) continue;
    const uint64_t size = item.file_size(error);
    files.push_back({item.path(), item.last_write_time(error), size});
    total += size;
  }
  diskBytes_ = total;
  if (total <= config_.diskLimitBytes) return;
  // Down to nine tenths of the limit, so that the next tiles do not trim again at once.
  const uint64_t goal = config_.diskLimitBytes / 10 * 9;
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.used < b.used; });
  for (const File& file : files) {
    if (*diskBytes_ <= goal) break;
    if (!std::filesystem::remove(file.path, error)) continue;
    *diskBytes_ -= file.size;
    // The memory keeps its copy; the file is simply not there any more.
    int z = 0, x = 0, y = 0;
    if (std::sscanf(file.path.filename().c_str(), "%d-%d-%d", &z, &x, &y) == 3) notOnDisk_.insert({z, x, y});
  }
}

void MapTileCache::notify(MapTileKey key) {
  std::vector<std::function<void()>> listeners;
  for (const auto& [id, tiles] : wanted_) {
    if (std::find(tiles.begin(), tiles.end(), key) != tiles.end()) listeners.push_back(clients_[id]);
  }
  for (const auto& listener : listeners) {
    if (listener) listener();
  }
}

}  // namespace kit
