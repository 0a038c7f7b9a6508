#include "core/net/PXOwedRequests.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string_view>
#include <vector>

#include "core/PXNotification.h"
#include "core/net/PXFastServiceRequest.h"
#include "core/storage/PXLiteStorage.h"
#include "core/system/PXFastServiceNetWorkState.h"
#include "kit/base/AppContext.h"
#include "kit/base/Clock.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/base/Value.h"
#include "kit/base/WorkerQueue.h"
#include "kit/net/Reachability.h"

namespace {

// False only for an upload naming a file that is no longer a regular file.
bool uploadFileExists(const PXGenericRequest& request) {
  const auto exists = [](const kit::Value& object) {
    if (!object.isString()) return true;
    std::error_code error;
    return std::filesystem::is_regular_file(object.asString(), error);
  };
  const kit::Value& object = request.uploadObject();
  if (!object.isArray()) return exists(object);
  const kit::Value::Array& objects = object.asArray();
  return std::all_of(objects.begin(), objects.end(), exists);
}

constexpr char kFolderName[] = "Outbox";
// Beside the outbox: records the outbox could not hold.
constexpr char kSpareFolderName[] = "SpareOutbox";
constexpr char kAsideFolder[] = "aside";
constexpr char kPartialFolder[] = ".partial";
// Notes of archives moved from the retry queue's folder that could not be removed there.
constexpr char kMovedFolder[] = "moved";
constexpr char kRecordSuffix[] = ".110";
// The record's own fields beside the request's.
constexpr char kRecordKey[] = "outbox";
// Of those, the once-more state: when what the request supersedes can no
// longer land (seconds since 1970), and that it was accepted and owes only
// its once-more attempt. Records written before them have neither.
constexpr char kOnceMoreAfterField[] = "once_more_after";
constexpr char kAcceptedField[] = "accepted";

// The wall time of `ticks`: what outlives a restart, whose clock of ticks
// starts again.
double wallSecondsAt(kit::TimeTicks ticks) {
  kit::Clock& clock = kit::Clock::current();
  return (clock.now() + (ticks - clock.nowTicks())).secondsSince1970();
}

// The ticks of `seconds` since 1970, a time an earlier run wrote. No later
// than an attempt starting now could land, whatever the wall clock did
// meanwhile: a record never holds its request back for longer.
kit::TimeTicks ticksAtWall(double seconds) {
  kit::Clock& clock = kit::Clock::current();
  const double fromNow = std::clamp(seconds - clock.now().secondsSince1970(), -PXOwedRequests::kLateLanding,
                                    PXOwedRequests::kLateLanding);
  return clock.nowTicks() + kit::seconds(fromNow);
}

// A sign-in refusal: the token the request went with is no longer valid.
bool isSignInRefusal(int errNo) { return errNo == 6002 || errNo == 6015; }

// An outcome that says nothing of whether the server is still at work on the
// request: no answer at all (a time-out, a reset), or a gateway that stopped
// waiting for the server (502, 504). Any other page is the end of the
// server's work on it, whatever became of it.
bool mayStillBeActedOn(int errNo, int httpStatus) {
  return errNo == PXGenericRequest::kTransportFailure ||
         (errNo == PXGenericRequest::kUnreadableReply && (httpStatus == 502 || httpStatus == 504));
}

std::string newRecordId() {
  // Unique across runs and phones without asking anyone: 128 random bits.
  std::random_device random;
  const uint64_t high = (static_cast<uint64_t>(random()) << 32) | random();
  const uint64_t low = (static_cast<uint64_t>(random()) << 32) | random();
  char text[40];
  std::snprintf(text, sizeof(text), "%016" PRIx64 "%016" PRIx64, high, low);
  return text;
}

// The trip a request belongs to: "move/<id>/..." or its "move_id"; 0 for none.
int64_t tripOf(const PXGenericRequest& request) {
  constexpr std::string_view kMove = "move/";
  const std::string& url = request.url();
  if (url.starts_with(kMove)) {
    const int64_t id = kit::integerValueOfText(url.substr(kMove.size(), url.find('/', kMove.size()) - kMove.size()));
    if (id > 0) return id;
  }
  if (request.params()) {
    if (const kit::Value* id = request.params()->find("move_id"); id && id->isNumber()) return id->intValue();
  }
  return 0;
}

// The second a record's name carries ("<level>_<seconds>_<hash>_<n>.110"), for
// an archive an earlier version wrote without the record's fields.
double secondsInName(const std::string& name) {
  const size_t first = name.find('_');
  if (first == std::string::npos) return 0;
  const size_t second = name.find('_', first + 1);
  return static_cast<double>(kit::integerValueOfText(name.substr(first + 1, second - first - 1)));
}

std::string recordFileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A folder of the outbox's own at `path`: whatever else stands there (a
// file, a link that could lead elsewhere) is junk, replaced by a folder.
bool ensureOwnFolder(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_type type = std::filesystem::symlink_status(path, error).type();
  if (type == std::filesystem::file_type::directory) return true;
  if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none) {
    KIT_LOG(kWarning) << "outbox: " << recordFileName(path) << " was no folder; replaced";
    std::filesystem::remove(path, error);
  }
  return kit::makeDirectories(path, 0700);
}

// Moves a record no request can be made of out of the way, once: later
// launches neither read nor log it again.
void setAside(const std::string& folder, const std::string& path, const char* why) {
  const std::string aside = kit::joinPath(folder, kAsideFolder);
  ensureOwnFolder(aside);
  if (std::rename(path.c_str(), kit::joinPath(aside, recordFileName(path)).c_str()) == 0) {
    KIT_LOG(kWarning) << "outbox: " << recordFileName(path) << " set aside (" << why << ")";
  }
}

}  // namespace

PXOwedRequests& PXOwedRequests::sharedInstance() { return kit::AppContext::current().singleton<PXOwedRequests>(); }

PXOwedRequests::PXOwedRequests() {
  folder_ = folderBesideCaches(kit::AppContext::current().sandbox().cachesPath());
  spareFolder_ = spareFolderBesideCaches(kit::AppContext::current().sandbox().cachesPath());
  kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
  // Safe: the tokens are members; destroying this owner ends the observations.
  reachabilityObservation_ = center.addObserver(kit::Reachability::kChangedNotification, [this](const kit::Notification&) {
    // After the network state has taken the change (another observer of it).
    kit::MainQueue::post(weakFactory_.bind(&PXOwedRequests::sendWaitingNow));
  });
  terminationObservation_ = center.addObserver(kit::ApplicationNotification::kWillTerminate,
                                               [this](const kit::Notification&) { storeWhatIsNotStored(); });
  // Posted once the new person's id is stored (the token before it).
  signInObservation_ = center.addObserver(PXNotification::kSignedInPersonChange,
                                          [this](const kit::Notification&) { sendKeptForPresentSignIn(); });
  removeLeftTemporaries();
}

void PXOwedRequests::removeLeftTemporaries() {
  // One app per home: nobody else writes there now. A few files at most.
  size_t removed = 0;
  for (const std::string& folder : {folder_, spareFolder_}) {
    const std::string partial = kit::joinPath(folder, kPartialFolder);
    std::error_code error;
    if (std::filesystem::symlink_status(partial, error).type() != std::filesystem::file_type::directory) continue;
    for (auto it = std::filesystem::directory_iterator(partial, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
      if (kit::removeFile(it->path().string())) ++removed;
    }
  }
  if (removed > 0) KIT_LOG(kInfo) << "outbox: " << removed << " temporary records of an earlier run removed";
}

// What is in flight is cancelled with the context (the process ends); the
// records stay for the next run, and one that could not be written is tried
// once more.
PXOwedRequests::~PXOwedRequests() { storeWhatIsNotStored(); }

std::string PXOwedRequests::folderBesideCaches(const std::string& cachesPath) {
  return kit::joinPath(std::filesystem::path(cachesPath).parent_path().string(), kFolderName);
}

std::string PXOwedRequests::spareFolderBesideCaches(const std::string& cachesPath) {
  return kit::joinPath(std::filesystem::path(cachesPath).parent_path().string(), kSpareFolderName);
}

std::string PXOwedRequests::folder() const {
  if (!kit::isDirectory(folder_)) kit::makeDirectories(folder_, 0700);
  return folder_;
}

std::string PXOwedRequests::writeRecord(const Entry& entry) {
  const PXGenericRequest& request = *entry.prototype;
  const int level = entry.level;
  const std::string& path = entry.recordPath;
  const bool spare = entry.place == Place::kOutboxOrSpare;
  kit::Value record = request.encode();
  kit::Value fields = kit::Value::dictionary();
  fields.set("level", level);
  fields.set("made", entry.madeAt);
  fields.set("trip", tripOf(request));
  if (entry.outlast) fields.set(kOnceMoreAfterField, wallSecondsAt(*entry.outlast));
  if (entry.toldEnded) fields.set(kAcceptedField, true);
  record.set(kRecordKey, fields);
  const std::string text = kit::Archive::encode(record);
  if (!path.empty()) {
    // A record rewritten (a new token, its once-more state): replaced whole
    // or not at all, where it is.
    if (!kit::writeFileAtomically(path, text, 0600)) return {};
    kit::syncFolder(std::filesystem::path(path).parent_path().string());
    return path;
  }
  std::string written = writeNewRecord(folder(), text, level, request);
  if (written.empty() && spare) {
    // Made only when needed, as the outbox is.
    if (kit::isDirectory(spareFolder_) || kit::makeDirectories(spareFolder_, 0700)) {
      written = writeNewRecord(spareFolder_, text, level, request);
    }
    if (!written.empty()) KIT_LOG(kWarning) << "outbox: " << request.url() << " kept in the spare outbox";
  }
  return written;
}

std::string PXOwedRequests::writeNewRecord(const std::string& outbox, const std::string& text, int level,
                                           const PXGenericRequest& request) {
  const std::string partial = kit::joinPath(outbox, kPartialFolder);
  ensureOwnFolder(partial);
  static std::atomic<uint64_t> sequence{0};
  const std::string temporary = kit::joinPath(partial, std::to_string(getpid()) + "-" + std::to_string(sequence++));
  // A record carries the sign-in token of the person who made the request.
  if (!kit::writeFileAtomically(temporary, text, 0600)) return {};
  const std::string stem =
      kit::joinPath(outbox, std::to_string(level) + "_" + request.uniqueIdentifier() + "_");
  std::string written;
  for (int n = 1; n < 100000; ++n) {
    const std::string name = stem + std::to_string(n) + kRecordSuffix;
    // link() fails on a name that is taken: two records never replace each other.
    if (link(temporary.c_str(), name.c_str()) == 0) {
      written = name;
      break;
    }
    if (errno != EEXIST) break;
  }
  kit::removeFile(temporary);
  // The new name survives a power cut only once the folder is on disk.
  if (!written.empty() && !kit::syncFolder(outbox)) KIT_LOG(kWarning) << "outbox: cannot flush the folder";
  return written;
}

PXOwedRequests::Entry& PXOwedRequests::add(std::unique_ptr<PXGenericRequest> prototype, int level,
                                           std::string recordPath, double madeAt, Handlers handlers) {
  Entry& entry = entries_.emplace_back();
  entry.key = ++lastKey_;
  entry.level = level;
  entry.prototype = std::move(prototype);
  // It goes as the person who made it, in every attempt and after a restart,
  // never repeated by the transport, and always with the same id.
  entry.prototype->captureIdentity();
  entry.prototype->setFreshConnection(true);
  // Never sent synchronously: no attempt may hold the main loop.
  entry.prototype->setSync(false);
  if (entry.prototype->idempotencyKey().empty()) entry.prototype->setIdempotencyKey(newRecordId());
  entry.recordPath = std::move(recordPath);
  entry.stored = !entry.recordPath.empty();
  entry.madeAt = madeAt;
  entry.handlers = std::move(handlers);
  return entry;
}

void PXOwedRequests::store(Entry& entry) {
  const bool was = entry.stored;
  const std::string path = writeRecord(entry);
  if (path.empty()) {
    // A rewrite that failed leaves the record as it was: still on disk.
    if (entry.recordPath.empty()) {
      KIT_LOG(kWarning) << "outbox: cannot store " << entry.prototype->url() << "; kept in memory, tried again";
    }
    return;
  }
  entry.recordPath = path;
  entry.stored = true;
  if (!was && entry.handlers.onStoredChanged) {
    const auto told = entry.handlers.onStoredChanged;
    told(true);
  }
}

uint64_t PXOwedRequests::keep(std::unique_ptr<PXGenericRequest> request, int level, Handlers handlers, Place place) {
  if (!request) return 0;
  Entry& entry =
      add(std::move(request), level, {}, kit::Time::now().secondsSince1970(), std::move(handlers));
  entry.place = place;
  // An attempt of an older request it supersedes (ended already) may still
  // land: its record says so from the start.
  entry.outlast = latestLandingItFollows(entry);
  store(entry);
  return entry.key;
}

void PXOwedRequests::sendKept(uint64_t key) { start(key, /*first=*/true); }

void PXOwedRequests::start(uint64_t key, bool first) {
  auto it = find(key);
  if (it == entries_.end() || it->started) return;
  it->started = true;
  it->first = first;
  sendAttempt(*it);
}

uint64_t PXOwedRequests::send(std::unique_ptr<PXGenericRequest> request, int level, Handlers handlers,
                              Place place) {
  const uint64_t key = keep(std::move(request), level, std::move(handlers), place);
  start(key, /*first=*/false);
  return key;
}

uint64_t PXOwedRequests::sendNow(std::unique_ptr<PXGenericRequest> request, int level, Handlers handlers) {
  const uint64_t key = keep(std::move(request), level, std::move(handlers));
  start(key, /*first=*/true);
  return key;
}

bool PXOwedRequests::isStored(uint64_t key) const {
  auto it = find(key);
  return it != entries_.end() && it->stored;
}

bool PXOwedRequests::isOnItsWay(uint64_t key) const {
  auto it = find(key);
  return it != entries_.end() && it->attempt != nullptr;
}

std::string PXOwedRequests::idempotencyKeyOf(uint64_t key) const {
  auto it = find(key);
  return it == entries_.end() ? std::string() : it->prototype->idempotencyKey();
}

void PXOwedRequests::adopt(int level, Match matches, HandlersFor handlersFor, std::function<void(size_t)> done) {
  adopt(std::vector<int>{level}, std::move(matches), std::move(handlersFor), std::move(done));
}

void PXOwedRequests::adopt(std::vector<int> levels, Match matches, HandlersFor handlersFor,
                           std::function<void(size_t)> done) {
  const std::string outbox = folder();
  const std::string spare = spareFolder_;
  // Safe: the worker queue finishes before the context destroys this owner,
  // and the result reaches it only while it lives.
  auto takeUp = kit::bindToMainQueue(
      weakFactory_.weakPtr(),
      [this, matches = std::move(matches), handlersFor = std::move(handlersFor), done = std::move(done)](
          std::vector<Found> found) { this->takeUp(std::move(found), matches, handlersFor, done); });
  kit::WorkerQueue::post([outbox, spare, levels = std::move(levels), takeUp = std::move(takeUp)] {
    std::vector<std::pair<std::string, std::string>> paths;  // the record, its folder
    // The records the outbox could not hold are in the spare outbox.
    for (const std::string& folder : {outbox, spare}) {
      std::error_code error;
      // A read error ends the listing; what was listed is still taken up.
      for (auto it = std::filesystem::directory_iterator(folder, error);
           !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (!name.ends_with(kRecordSuffix) || !it->is_regular_file(typeError)) continue;
        if (std::find(levels.begin(), levels.end(), PXFastServiceRequest::levelOfFile(name)) != levels.end()) {
          paths.emplace_back(it->path().string(), folder);
        }
      }
      if (error && error != std::errc::no_such_file_or_directory) {
        KIT_LOG(kWarning) << "outbox: listing stopped: " << error.message();
      }
    }
    std::vector<Found> found;
    for (const auto& [path, recordFolder] : paths) {
      if (kit::WorkerQueue::isCancelled()) return;
      std::optional<std::string> text = PXFastServiceRequest::readArchive(path);
      if (!text) {
        // Too large: never sent, never read again. Any other failure (no
        // descriptor left, an I/O error) may pass: the record stays for the
        // next take-up.
        std::error_code sizeError;
        const uintmax_t size = std::filesystem::file_size(path, sizeError);
        if (!sizeError && size > PXFastServiceRequest::kLargestArchive) setAside(recordFolder, path, "too large");
        continue;
      }
      std::optional<kit::Value> record = kit::Archive::decode(*text);
      std::unique_ptr<PXGenericRequest> request = record ? PXGenericRequest::decode(*record) : nullptr;
      if (!request) {
        setAside(recordFolder, path, "not a request's record");
        continue;
      }
      const kit::Value& fields = (*record)[kRecordKey];
      const kit::Value& made = fields["made"];
      const double madeAt = made.isNumber() ? made.doubleValue() : secondsInName(recordFileName(path));
      Found& item = found.emplace_back();
      item.path = path;
      item.request = std::shared_ptr<PXGenericRequest>(std::move(request));
      item.madeAt = madeAt;
      const kit::Value& after = fields[kOnceMoreAfterField];
      if ((after.isInt() || after.isDouble()) && std::isfinite(after.doubleValue())) {
        item.onceMoreAfter = after.doubleValue();
      }
      item.accepted = item.onceMoreAfter && fields[kAcceptedField].isBool() && fields[kAcceptedField].boolValue();
    }
    // Lower levels first (a trip's changes before its end), then the newest:
    // with many waiting, the latest alarm goes before old ones.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
      const int levelA = PXFastServiceRequest::levelOfFile(a.path);
      const int levelB = PXFastServiceRequest::levelOfFile(b.path);
      return levelA != levelB ? levelA < levelB : a.madeAt > b.madeAt;
    });
    takeUp(std::move(found));
  });
}

void PXOwedRequests::takeUp(std::vector<Found> found, const Match& matches, const HandlersFor& handlersFor,
                            const std::function<void(size_t)>& done) {
  std::set<std::string> held;
  for (const Entry& entry : entries_) held.insert(entry.recordPath);
  struct Taken {
    uint64_t key;
    bool hadId;
    bool accepted;
  };
  std::vector<Taken> taken;
  for (Found& item : found) {
    if (held.count(item.path) || !matches(*item.request)) continue;
    // Ended by this run since it was read (another owner took it up and it was answered).
    if (!kit::fileExists(item.path)) continue;
    std::unique_ptr<PXGenericRequest> request = item.request->copyForResend();
    if (!request) continue;
    const bool hadId = !request->idempotencyKey().empty();
    const int level = PXFastServiceRequest::levelOfFile(item.path);
    Entry& entry = add(std::move(request), level, item.path, item.madeAt,
                       handlersFor ? handlersFor(*item.request) : Handlers{});
    const kit::TimeTicks now = kit::Clock::current().nowTicks();
    if (item.onceMoreAfter) entry.outlast = ticksAtWall(*item.onceMoreAfter);
    // The run that left it may have had an attempt of it on its way: not one
    // the server accepted, unless its once-more attempt was due.
    if (!item.accepted || *entry.outlast <= now) noteMayLand(entry, now);
    // And such an attempt may have been acted on before what it supersedes landed.
    entry.sentByEarlierRun = true;
    held.insert(item.path);
    taken.push_back({entry.key, hadId, item.accepted});
  }
  // A record that a request made later supersedes (a newer answer to the
  // same invitation) is removed, never sent: within a level the newest goes
  // first, so it would land after the newer one. The newer one is this run's
  // or taken up now at the same level; lower levels go first, so a trip's
  // changes still go before its end, which waits for them.
  std::set<uint64_t> takenNow;
  for (const Taken& item : taken) takenNow.insert(item.key);
  std::set<uint64_t> superseded;
  for (const Entry& entry : entries_) {
    if (!takenNow.count(entry.key)) continue;
    const bool newerOne = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& other) {
      return other.key != entry.key && other.handlers.follows && other.madeAt > entry.madeAt &&
             (!takenNow.count(other.key) || other.level == entry.level) && other.handlers.follows(*entry.prototype);
    });
    if (newerOne) superseded.insert(entry.key);
  }
  size_t adopted = 0;
  for (const Taken& item : taken) {
    auto it = find(item.key);
    if (it == entries_.end()) continue;
    if (superseded.count(item.key)) {
      KIT_LOG(kInfo) << "outbox: " << recordFileName(it->recordPath) << " removed: a newer request supersedes it";
      end(it);
      continue;
    }
    // An archive an earlier version left has no id yet: the one given now is
    // kept for every later attempt, in this run and the next.
    if (!item.hadId) store(*it);
    ++adopted;
    if (item.accepted) {
      // The server has it: never again under its key, only once more.
      KIT_LOG(kInfo) << "outbox: " << recordFileName(it->recordPath)
                     << " accepted by an earlier run; goes once more after what it supersedes can no longer land";
      it->started = true;
      it->toldEnded = true;
      it->toldFirstOutcome = true;
      scheduleOnceMore(*it);
      if (it->handlers.onEnded) {
        const auto ended = it->handlers.onEnded;
        ended(PXResult{}, 0, "");
      }
      continue;
    }
    start(item.key, /*first=*/false);
  }
  if (adopted > 0) KIT_LOG(kInfo) << "outbox: " << adopted << " left by an earlier run sent again";
  if (done) done(adopted);
}

bool PXOwedRequests::removeFromRetryFolder(const std::string& path) const {
  if (retryFolderUnwritable_) {
    errno = EACCES;
    return false;
  }
  return kit::removeFile(path);
}

void PXOwedRequests::moveArchivesLeftInRetryQueue(const Match& isOwed) {
  PXFastServiceRequest& queue = PXFastServiceRequest::sharedInstance();
  const std::string network = queue.cacheDirectoryName();
  const std::string outbox = folder();
  const std::string movedNotes = kit::joinPath(outbox, kMovedFolder);
  size_t moved = 0;
  std::set<std::string> stillThere;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(network, error); !error && it != std::filesystem::directory_iterator();
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    if (!name.ends_with(kRecordSuffix) || !it->is_regular_file(typeError)) continue;
    const int level = PXFastServiceRequest::levelOfFile(name);
    if (std::find(std::begin(kLevelsLeftInRetryQueue), std::end(kLevelsLeftInRetryQueue), level) ==
        std::end(kLevelsLeftInRetryQueue)) {
      continue;
    }
    const std::string from = it->path().string();
    const std::string note = kit::joinPath(movedNotes, name);
    if (kit::fileExists(note)) {
      // Moved by an earlier launch: the outbox has it, or has delivered it.
      // Removed now if it can be; else no pass of this run may send it.
      if (removeFromRetryFolder(from)) {
        kit::removeFile(note);
      } else {
        stillThere.insert(name);
        queue.claim(from);
      }
      continue;
    }
    const std::optional<std::string> text = PXFastServiceRequest::readArchive(from);
    const std::unique_ptr<PXGenericRequest> request = text ? PXGenericRequest::unarchive(*text) : nullptr;
    if (!request || !isOwed(*request)) continue;
    // Linked under a name not taken, then unlinked: never over another record.
    const std::string stem = name.substr(0, name.size() - std::string_view(kRecordSuffix).size());
    for (int n = 0; n < 1000; ++n) {
      const std::string to =
          kit::joinPath(outbox, (n == 0 ? stem : stem + "-" + std::to_string(n)) + kRecordSuffix);
      bool linked = link(from.c_str(), to.c_str()) == 0;
      const int linkError = errno;
      if (!linked && linkError == EEXIST) {
        // Linked by a launch killed before it could unlink it here: the
        // outbox has it already, under this name, and must not have it twice.
        std::error_code sameError;
        linked = std::filesystem::equivalent(from, to, sameError);
      }
      if (linked) {
        if (removeFromRetryFolder(from)) {
          ++moved;
        } else if (ensureOwnFolder(movedNotes) && kit::writeFileAtomically(note, "", 0600)) {
          // The original stays where the app cannot remove it: the outbox
          // sends the moved one, once, and the queue's passes never send it.
          KIT_LOG(kWarning) << "outbox: " << name << " moved, but cannot be removed from the retry queue";
          stillThere.insert(name);
          queue.claim(from);
          ++moved;
        } else {
          // Not moved after all: the queue sends it, as before.
          kit::removeFile(to);
        }
        break;
      }
      if (linkError != EEXIST) {
        KIT_LOG(kWarning) << "outbox: cannot move " << name << " from the retry queue: " << std::strerror(linkError);
        break;
      }
    }
  }
  if (error) {
    KIT_LOG(kWarning) << "outbox: listing the retry queue stopped: " << error.message();
  } else {
    // A note whose archive has gone from the retry queue's folder is no longer needed.
    std::error_code notesError;
    for (auto it = std::filesystem::directory_iterator(movedNotes, notesError);
         !notesError && it != std::filesystem::directory_iterator(); it.increment(notesError)) {
      if (!stillThere.count(it->path().filename().string())) kit::removeFile(it->path().string());
    }
  }
  if (moved == 0) return;
  kit::syncFolder(outbox);
  kit::syncFolder(network);
  KIT_LOG(kInfo) << "outbox: " << moved << " owed requests moved from the retry queue";
}

void PXOwedRequests::sendAttempt(Entry& entry) {
  // Out of the turn queue whatever comes next: it goes, is held, ends, or
  // queues again below. Its turn is never taken again while it cannot go.
  entry.waitingForTurn = false;
  if (mustWait(entry)) {
    entry.held = true;
    return;
  }
  entry.held = false;
  const bool wanted = !entry.handlers.wanted || entry.handlers.wanted(*entry.prototype);
  if (!wanted || !uploadFileExists(*entry.prototype)) {
    // Ended on the next turn: this may run inside the entry's own timer.
    kit::MainQueue::post([weak = weakFactory_.weakPtr(), key = entry.key, fileGone = wanted] {
      if (weak) weak->endBeforeAttempt(key, fileGone);
    });
    return;
  }
  // A record that could not be written is tried again at every attempt.
  if (!entry.stored) store(entry);
  if (!entry.first && inFlight_ >= kMostInFlight) {
    entry.waitingForTurn = true;
    return;
  }
  dropSuperseded(entry);
  ++entry.attempts;
  ++inFlight_;
  entry.attemptStarted = kit::Clock::current().nowTicks();
  if (!entry.toldEnded && !entry.firstSent) entry.firstSent = entry.attemptStarted;
  if (entry.handlers.amend) {
    const auto amend = entry.handlers.amend;
    amend(*entry.prototype);
  }
  // A request object is sent once: each attempt is a copy.
  entry.attempt = entry.prototype->copyForResend();
  PXGenericRequest& attempt = *entry.attempt;
  // Once more after its acceptance, it asks the server to act again: under
  // its own key, which a server that keeps one request per key would
  // otherwise answer from memory without acting.
  if (entry.toldEnded && !entry.handlers.onceMoreUnderItsKey && !attempt.idempotencyKey().empty()) {
    attempt.setIdempotencyKey(attempt.idempotencyKey() + kOnceMoreKeySuffix);
  }
  attempt.setSync(false);
  // Safe: the attempt belongs to this owner, and a destroyed request never calls back.
  attempt.onComplete = [this, key = entry.key](const PXResult& result, int errNo, const std::string& msg) {
    attemptFinished(key, result, errNo, msg);
  };
  attempt.sendRequest();
}

void PXOwedRequests::dropSuperseded(const Entry& entry) {
  if (!entry.handlers.follows) return;
  std::vector<uint64_t> superseded;
  for (const Entry& other : entries_) {
    if (other.key != entry.key && !other.attempt && entry.handlers.follows(*other.prototype)) {
      superseded.push_back(other.key);
    }
  }
  for (uint64_t key : superseded) {
    auto it = find(key);
    if (it == entries_.end()) continue;
    KIT_LOG(kInfo) << "owed request " << it->prototype->url() << " dropped: " << entry.prototype->url()
                   << " supersedes it";
    end(it);
  }
}

void PXOwedRequests::tellFirstOutcome(Entry& entry, const PXResult& result, int errNo, const std::string& msg) {
  if (entry.toldFirstOutcome) return;
  entry.toldFirstOutcome = true;
  if (!entry.handlers.onFirstOutcome) return;
  // It may end or replace this very request: called from a copy, last.
  const auto told = entry.handlers.onFirstOutcome;
  told(result, errNo, msg);
}

void PXOwedRequests::startNextWaiting() {
  while (inFlight_ < kMostInFlight) {
    // Lower levels first (alarms, a trip's changes before its end), then the newest.
    auto next = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (!it->waitingForTurn) continue;
      if (next == entries_.end() || it->level < next->level ||
          (it->level == next->level && it->madeAt > next->madeAt)) {
        next = it;
      }
    }
    if (next == entries_.end()) return;
    // It leaves the queue: it goes, or is held or ended.
    sendAttempt(*next);
  }
}

std::list<PXOwedRequests::Entry>::iterator PXOwedRequests::find(uint64_t key) {
  return std::find_if(entries_.begin(), entries_.end(), [key](const Entry& e) { return e.key == key; });
}

std::list<PXOwedRequests::Entry>::const_iterator PXOwedRequests::find(uint64_t key) const {
  return std::find_if(entries_.begin(), entries_.end(), [key](const Entry& e) { return e.key == key; });
}

void PXOwedRequests::attemptFinished(uint64_t key, const PXResult& result, int errNo, const std::string& msg) {
  auto it = find(key);
  if (it == entries_.end() || !it->attempt) return;
  Entry& entry = *it;
  const int status = entry.attempt->httpStatus();
  // It is inside its own callback: destroyed once that has returned.
  PXGenericRequest::discard(std::move(entry.attempt));
  --inFlight_;
  const bool wentOut = errNo != PXGenericRequest::kNoNetwork;
  if (wentOut) entry.lastAttempt = entry.attemptStarted;
  if (mayStillBeActedOn(errNo, status)) noteMayLand(entry, entry.attemptStarted);
  // A turn freed: the next waiting request goes, after this outcome is handled;
  // so do those that waited for this attempt.
  kit::MainQueue::post(weakFactory_.bind(&PXOwedRequests::startNextWaiting));
  if (std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.held; })) {
    kit::MainQueue::post(weakFactory_.bind(&PXOwedRequests::releaseHeld));
  }
  if (entry.dropped) {
    end(it);
    return;
  }
  if (resendWithPresentToken(entry, errNo, result, msg)) return;
  if (!PXGenericRequest::isDeliveryOpen(errNo, status)) {
    Handlers handlers = entry.handlers;
    const bool tellFirst = !entry.toldFirstOutcome;
    const bool tellEnded = !entry.toldEnded;
    // Accepted, but a request it supersedes may have been acted on after it:
    // it goes once more when that can no longer happen, so that the server
    // acts on it last. Its maker hears of it now; its record keeps it owed.
    if (errNo == 0 && owesOnceMore(entry)) {
      KIT_LOG(kInfo) << "owed request " << entry.prototype->url()
                     << " accepted; goes once more after what it supersedes can no longer land";
      entry.toldEnded = true;
      entry.toldFirstOutcome = true;
      if (!entry.recordPath.empty()) store(entry);
      scheduleOnceMore(entry);
    } else {
      end(it);
    }
    if (tellEnded && handlers.onEnded) handlers.onEnded(result, errNo, msg);
    if (tellFirst && handlers.onFirstOutcome) handlers.onFirstOutcome(result, errNo, msg);
    return;
  }
  KIT_LOG(kInfo) << "owed request " << entry.prototype->url() << " not delivered (" << errNo << " " << msg << ")";
  scheduleRetry(entry, wentOut);
  if (entry.toldFirstOutcome) return;
  if (entry.handlers.onRetrying) {
    const auto retrying = entry.handlers.onRetrying;
    retrying(errNo, msg);
  }
  // onRetrying may have dropped it.
  if (auto again = find(key); again != entries_.end()) tellFirstOutcome(*again, result, errNo, msg);
}

bool PXOwedRequests::resendWithPresentToken(Entry& entry, int errNo, const PXResult& result, const std::string& msg) {
  if (!isSignInRefusal(errNo)) return false;
  const std::optional<PXGenericRequest::Identity>& made = entry.prototype->identity();
  // Made by nobody: nobody could ever send it.
  if (!made || !made->uid || made->uid->empty()) return false;
  PXLiteStorage& settings = PXLiteStorage::sharedInstance();
  const std::optional<std::string> uid = settings.user_id();
  const std::optional<std::string> token = settings.token();
  // Only the same person, signed in again since: anyone else's token would
  // make it theirs.
  if (made->uid == uid && token && !token->empty() && made->token != token) {
    KIT_LOG(kInfo) << "owed request " << entry.prototype->url() << " refused for an old token; sent with the present one";
    entry.prototype->setIdentity({uid, token});
    if (entry.stored) store(entry);
    sendAttempt(entry);
    return true;
  }
  // Its maker's sign-in was replaced and they have not signed in again: the
  // record stays for their next sign-in on this phone (or a later run's).
  KIT_LOG(kInfo) << "owed request " << entry.prototype->url() << " refused for a replaced sign-in (" << errNo
                 << "); kept for its maker's next sign-in";
  entry.keptForSignIn = true;
  const uint64_t key = entry.key;
  if (entry.handlers.onKeptForSignIn) {
    const auto kept = entry.handlers.onKeptForSignIn;
    kept(errNo, msg);
  }
  // The handler may have dropped it.
  if (auto again = find(key); again != entries_.end()) tellFirstOutcome(*again, result, errNo, msg);
  return true;
}

void PXOwedRequests::sendKeptForPresentSignIn() {
  PXLiteStorage& settings = PXLiteStorage::sharedInstance();
  const std::optional<std::string> uid = settings.user_id();
  const std::optional<std::string> token = settings.token();
  if (!uid || uid->empty() || !token || token->empty()) return;
  std::vector<uint64_t> waiting;
  for (const Entry& entry : entries_) {
    const std::optional<PXGenericRequest::Identity>& made = entry.prototype->identity();
    if (entry.keptForSignIn && !entry.attempt && made && made->uid == uid) waiting.push_back(entry.key);
  }
  // An attempt may end at once (and end its entry): each is looked up again.
  for (uint64_t key : waiting) {
    auto it = find(key);
    if (it == entries_.end() || !it->keptForSignIn) continue;
    KIT_LOG(kInfo) << "owed request " << it->prototype->url() << " sent for its maker, signed in again";
    it->keptForSignIn = false;
    it->prototype->setIdentity({uid, token});
    if (it->stored) store(*it);
    sendAttempt(*it);
  }
}

size_t PXOwedRequests::keptForSignInCountForTesting() const {
  return static_cast<size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.keptForSignIn; }));
}

void PXOwedRequests::scheduleRetry(Entry& entry, bool wentOut) {
  const double backOff = entry.retryDelay;
  entry.retryDelay = std::min(entry.retryDelay * 2, kLongestRetryDelay);
  // Hurried (the app is ending), it goes again after a short pause instead.
  const kit::TimeDelta delay = entry.hurriedPause.value_or(kit::seconds(backOff));
  if (wentOut) entry.notBefore = kit::Clock::current().nowTicks() + delay;
  // Safe: the timer belongs to the entry, which this owner holds.
  entry.retryTimer.start(delay, [this, key = entry.key] {
    auto again = find(key);
    if (again != entries_.end()) sendAttempt(*again);
  });
}

void PXOwedRequests::drop(uint64_t key) {
  auto it = find(key);
  if (it != entries_.end()) end(it);
}

void PXOwedRequests::dropAllTo(const std::string& url) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    auto next = std::next(it);
    if (it->prototype->url() == url) end(it);
    it = next;
  }
}

void PXOwedRequests::end(std::list<Entry>::iterator it) {
  // An attempt given up on its way may still be acted on, as may one that
  // ended without an outcome: a newer request it supersedes outlasts them.
  if (it->attempt) noteMayLand(*it, it->attemptStarted);
  const kit::TimeTicks now = kit::Clock::current().nowTicks();
  std::erase_if(unanswered_, [now](const Unanswered& u) { return u.mayLandUntil <= now; });
  // What it outlasted still may land after a newer request that supersedes
  // it (a word given again after a restart, whose run knows no older attempt).
  std::optional<kit::TimeTicks> landing = it->mayLandUntil;
  if (it->outlast && (!landing || *landing < *it->outlast)) landing = it->outlast;
  if (landing && *landing > now) {
    unanswered_.push_back({it->prototype->copyForResend(), *landing});
    // Written into their records before this one goes: a kill in between
    // never loses it.
    noteOutlastedBy(*it, *landing);
  }
  if (!it->recordPath.empty()) {
    kit::removeFile(it->recordPath);
    kit::syncFolder(std::filesystem::path(it->recordPath).parent_path().string());
  }
  if (it->attempt) {
    --inFlight_;
    kit::MainQueue::post(weakFactory_.bind(&PXOwedRequests::startNextWaiting));
  }
  PXGenericRequest::discard(std::move(it->attempt));
  entries_.erase(it);
  // On the next turn: end() may be called while the entries are walked.
  if (std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.held; })) {
    kit::MainQueue::post(weakFactory_.bind(&PXOwedRequests::releaseHeld));
  }
}

size_t PXOwedRequests::pendingCount(const std::string& url) const {
  return static_cast<size_t>(
      std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.prototype->url() == url; }));
}

bool PXOwedRequests::isPending(uint64_t key) const { return find(key) != entries_.end(); }

void PXOwedRequests::sendWaitingNow() {
  if (PXFastServiceNetWorkState::getNetWorkState() == 0) return;
  const kit::TimeTicks now = kit::Clock::current().nowTicks();
  std::vector<uint64_t> waiting;
  for (Entry& entry : entries_) {
    // Only the waits that attempts refused for want of a network added are
    // cut short: a network that comes and goes would otherwise send at every return.
    const bool owesWait = entry.notBefore && now < *entry.notBefore;
    if (entry.retryTimer.isRunning() && !entry.attempt && !owesWait) waiting.push_back(entry.key);
  }
  // An attempt may end at once (and end its entry): each is looked up again.
  for (uint64_t key : waiting) {
    auto it = find(key);
    if (it == entries_.end() || !it->retryTimer.isRunning()) continue;
    it->retryTimer.stop();
    sendAttempt(*it);
  }
}

bool PXOwedRequests::mustWait(const Entry& entry) const {
  if (!entry.handlers.follows) return false;
  // Only an attempt on its way could land after this one.
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& other) {
    return other.key != entry.key && other.attempt && entry.handlers.follows(*other.prototype);
  });
}

void PXOwedRequests::noteMayLand(Entry& entry, kit::TimeTicks started) {
  const kit::TimeTicks until = started + kit::seconds(kLateLanding);
  if (!entry.mayLandUntil || *entry.mayLandUntil < until) entry.mayLandUntil = until;
}

std::optional<kit::TimeTicks> PXOwedRequests::latestLandingItFollows(const Entry& entry) {
  if (!entry.handlers.follows) return std::nullopt;
  const kit::TimeTicks now = kit::Clock::current().nowTicks();
  std::erase_if(unanswered_, [now](const Unanswered& u) { return u.mayLandUntil <= now; });
  std::optional<kit::TimeTicks> latest;
  for (const Unanswered& older : unanswered_) {
    if (!older.request || !entry.handlers.follows(*older.request)) continue;
    if (!latest || *latest < older.mayLandUntil) latest = older.mayLandUntil;
  }
  return latest;
}

bool PXOwedRequests::owesOnceMore(const Entry& entry) {
  if (!entry.outlast) return false;
  // The once-more attempt itself, and an attempt under its key, are acted on
  // when they first reach the server: no earlier than they started.
  if (entry.toldEnded) return entry.attemptStarted < *entry.outlast;
  return entry.sentByEarlierRun || (entry.firstSent && *entry.firstSent < *entry.outlast);
}

void PXOwedRequests::scheduleOnceMore(Entry& entry) {
  const kit::TimeTicks now = kit::Clock::current().nowTicks();
  const kit::TimeTicks at = entry.outlast ? std::max(*entry.outlast, now) : now;
  // No return of the network sends it earlier.
  entry.notBefore = at;
  // Safe: the timer belongs to the entry, which this owner holds.
  entry.retryTimer.start(at - now, [this, key = entry.key] {
    if (auto again = find(key); again != entries_.end()) sendAttempt(*again);
  });
}

void PXOwedRequests::noteOutlastedBy(const Entry& ended, kit::TimeTicks until) {
  for (Entry& other : entries_) {
    if (other.key == ended.key || !other.handlers.follows || !other.handlers.follows(*ended.prototype)) continue;
    if (other.outlast && *other.outlast >= until) continue;
    other.outlast = until;
    if (!other.recordPath.empty()) store(other);
    // Accepted and waiting: it goes once more no earlier than that.
    if (other.toldEnded && !other.attempt) scheduleOnceMore(other);
  }
}

void PXOwedRequests::releaseHeld() {
  std::vector<uint64_t> held;
  for (const Entry& entry : entries_) {
    if (entry.held && !mustWait(entry)) held.push_back(entry.key);
  }
  // An attempt may end at once (and end its entry): each is looked up again.
  for (uint64_t key : held) {
    auto it = find(key);
    if (it != entries_.end() && it->held) sendAttempt(*it);
  }
}

void PXOwedRequests::endBeforeAttempt(uint64_t key, bool fileGone) {
  auto it = find(key);
  if (it == entries_.end() || it->attempt) return;
  if (!fileGone) {
    KIT_LOG(kInfo) << "owed request " << it->prototype->url() << " dropped: no longer wanted";
    end(it);
    return;
  }
  KIT_LOG(kWarning) << "owed request " << it->prototype->url() << " ended: its file has gone";
  const Handlers handlers = it->handlers;
  const bool tellFirst = !it->toldFirstOutcome;
  end(it);
  if (handlers.onEnded) handlers.onEnded(PXResult{}, kUploadFileGone, kUploadFileGoneMessage);
  if (tellFirst && handlers.onFirstOutcome) handlers.onFirstOutcome(PXResult{}, kUploadFileGone, kUploadFileGoneMessage);
}

void PXOwedRequests::dropIf(const std::function<bool(const PXGenericRequest&)>& which) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    auto next = std::next(it);
    if (!it->dropped && which(*it->prototype)) {
      if (it->attempt && it->attempt->isInFlight()) {
        it->dropped = true;
        it->retryTimer.stop();
      } else {
        end(it);
      }
    }
    it = next;
  }
}

bool PXOwedRequests::anyPending(const std::function<bool(const PXGenericRequest&)>& which) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return which(*e.prototype); });
}

bool PXOwedRequests::isKeptForSignIn(uint64_t key) const {
  auto it = find(key);
  return it != entries_.end() && it->keptForSignIn;
}

void PXOwedRequests::hurry(uint64_t key, kit::TimeDelta pause) {
  auto it = find(key);
  // Accepted and waiting to go once more after what it supersedes: its time is kept.
  if (it == entries_.end() || it->keptForSignIn || it->dropped || it->toldEnded) return;
  it->hurriedPause = pause;
  // On its way, held for another, or not started by its owner: it goes at its time.
  if (it->attempt || it->held || !it->started) return;
  it->retryTimer.stop();
  it->first = true;
  sendAttempt(*it);
}

void PXOwedRequests::storeWhatIsNotStored() {
  for (Entry& entry : entries_) {
    if (!entry.stored) store(entry);
  }
}

std::vector<std::string> PXOwedRequests::filesOwed() const {
  std::vector<std::string> files;
  const auto add = [&files](const PXGenericRequest& request) {
    if (!request.filePath().empty()) files.push_back(request.filePath());
    const kit::Value& object = request.uploadObject();
    const auto addText = [&files](const kit::Value& item) {
      if (item.isString() && !item.asString().empty()) files.push_back(item.asString());
    };
    if (object.isArray()) {
      for (const kit::Value& item : object.asArray()) addText(item);
    } else {
      addText(object);
    }
  };
  // What this run holds is known without reading its record; the others
  // (an earlier run's, not taken up yet) are read. Temporaries are this
  // run's own: those a kill left were removed at the start.
  std::set<std::string> held;
  for (const Entry& entry : entries_) {
    add(*entry.prototype);
    held.insert(entry.recordPath);
  }
  for (const std::string& folder : {folder_, spareFolder_}) {
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(folder, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
      std::error_code typeError;
      if (!it->is_regular_file(typeError) || held.contains(it->path().string())) continue;
      const std::optional<std::string> text = PXFastServiceRequest::readArchive(it->path().string());
      const std::optional<kit::Value> record = text ? kit::Archive::decode(*text) : std::nullopt;
      if (const std::unique_ptr<PXGenericRequest> request = record ? PXGenericRequest::decode(*record) : nullptr) {
        add(*request);
      }
    }
  }
  return files;
}
