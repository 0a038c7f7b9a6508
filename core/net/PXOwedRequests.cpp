#include "core/net/PXOwedRequests.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <vector>

#include "core/net/PXFastServiceRequest.h"
#include "core/system/PXFastServiceNetWorkState.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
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

}  // namespace

PXOwedRequests& PXOwedRequests::sharedInstance() { return kit::AppContext::current().singleton<PXOwedRequests>(); }

PXOwedRequests::PXOwedRequests() {
  // Safe: the token is a member; destroying this owner ends the observation.
  reachabilityObservation_ = kit::NotificationCenter::defaultCenter().addObserver(
      kit::Reachability::kChangedNotification, [this](const kit::Notification&) {
        // After the network state has taken the change (another observer of it).
        kit::MainQueue::post(weakFactory_.bind(&PXOwedRequests::sendWaitingNow));
      });
}

// What is in flight is cancelled with the context (the process ends); the
// archives stay for the next run.
PXOwedRequests::~PXOwedRequests() = default;

uint64_t PXOwedRequests::send(std::unique_ptr<PXGenericRequest> request, int level, Handlers handlers) {
  if (!request) return 0;
  // It goes as the person who made it, in every attempt and after a restart.
  request->captureIdentity();
  request->setFreshConnection(true);
  std::string path = PXFastServiceRequest::sharedInstance().cacheClaimedRequest(*request, level);
  if (path.empty()) KIT_LOG(kWarning) << "owed request " << request->url() << " is not stored; sent all the same";
  return start(std::move(request), std::move(path), std::move(handlers));
}

uint64_t PXOwedRequests::sendAgainLater(std::unique_ptr<PXGenericRequest> request, std::string archivePath,
                                        Handlers handlers) {
  if (!request) return 0;
  request->setFreshConnection(true);
  return start(std::move(request), std::move(archivePath), std::move(handlers), /*sentOnce=*/true);
}

void PXOwedRequests::adopt(int level, Match matches, HandlersFor handlersFor, std::function<void(size_t)> done) {
  const std::string folder = PXFastServiceRequest::sharedInstance().cacheDirectoryName();
  // Safe: the worker queue finishes before the context destroys this owner,
  // and the result reaches it only while it lives.
  auto takeUp = kit::bindToMainQueue(
      weakFactory_.weakPtr(),
      [this, matches = std::move(matches), handlersFor = std::move(handlersFor), done = std::move(done)](
          std::vector<Found> found) { this->takeUp(std::move(found), matches, handlersFor, done); });
  kit::WorkerQueue::post([folder, level, takeUp = std::move(takeUp)] {
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_regular_file(error) || !name.ends_with(".110")) continue;
      if (PXFastServiceRequest::levelOfFile(name) == level) paths.push_back(entry.path().string());
    }
    // Oldest first: the names carry the second they were made.
    std::sort(paths.begin(), paths.end());
    std::vector<Found> found;
    for (const std::string& path : paths) {
      if (kit::WorkerQueue::isCancelled()) return;
      // One too large or unreadable is left where it is (the read says why).
      const std::optional<std::string> text = PXFastServiceRequest::readArchive(path);
      if (!text) continue;
      std::unique_ptr<PXGenericRequest> request = PXGenericRequest::unarchive(*text);
      if (!request) {
        KIT_LOG(kWarning) << "owed requests: " << path << " left aside (not a request's archive)";
        continue;
      }
      found.push_back({path, std::shared_ptr<PXGenericRequest>(std::move(request))});
    }
    takeUp(std::move(found));
  });
}

void PXOwedRequests::takeUp(std::vector<Found> found, const Match& matches, const HandlersFor& handlersFor,
                            const std::function<void(size_t)>& done) {
  PXFastServiceRequest& store = PXFastServiceRequest::sharedInstance();
  size_t adopted = 0;
  for (Found& item : found) {
    if (!matches(*item.request)) continue;
    if (!store.claim(item.path)) continue;  // a replay pass sends it now
    // A pass may have sent it, and let it go, while it was read.
    if (!kit::fileExists(item.path)) {
      store.release(item.path);
      continue;
    }
    std::unique_ptr<PXGenericRequest> request = item.request->copyForResend();
    if (!request) {
      store.release(item.path);
      continue;
    }
    request->setFreshConnection(true);
    start(std::move(request), item.path, handlersFor ? handlersFor(*item.request) : Handlers{});
    ++adopted;
  }
  if (adopted > 0) KIT_LOG(kInfo) << "owed requests: " << adopted << " left by an earlier run sent again";
  if (done) done(adopted);
}

uint64_t PXOwedRequests::start(std::unique_ptr<PXGenericRequest> prototype, std::string archivePath,
                               Handlers handlers, bool sentOnce) {
  Entry& entry = entries_.emplace_back();
  entry.key = ++lastKey_;
  entry.prototype = std::move(prototype);
  entry.archivePath = std::move(archivePath);
  entry.handlers = std::move(handlers);
  if (entry.handlers.amend) entry.handlers.amend(*entry.prototype);
  const uint64_t key = entry.key;
  if (sentOnce) {
    entry.attempts = 1;
    scheduleRetry(entry);
  } else {
    sendAttempt(entry);
  }
  return key;
}

void PXOwedRequests::sendAttempt(Entry& entry) {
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
  ++entry.attempts;
  // A request object is sent once: each attempt is a copy.
  entry.attempt = entry.prototype->copyForResend();
  PXGenericRequest& attempt = *entry.attempt;
  // Safe: the attempt belongs to this owner, and a destroyed request never calls back.
  attempt.onComplete = [this, key = entry.key](const PXResult& result, int errNo, const std::string& msg) {
    attemptFinished(key, result, errNo, msg);
  };
  attempt.sendRequest();
}

std::list<PXOwedRequests::Entry>::iterator PXOwedRequests::find(uint64_t key) {
  return std::find_if(entries_.begin(), entries_.end(), [key](const Entry& e) { return e.key == key; });
}

void PXOwedRequests::attemptFinished(uint64_t key, const PXResult& result, int errNo, const std::string& msg) {
  auto it = find(key);
  if (it == entries_.end()) return;
  Entry& entry = *it;
  const int status = entry.attempt ? entry.attempt->httpStatus() : 0;
  // It is inside its own callback: destroyed once that has returned.
  PXGenericRequest::discard(std::move(entry.attempt));
  if (entry.dropped) {
    end(it);
    return;
  }
  if (!PXGenericRequest::isDeliveryOpen(errNo, status)) {
    const Handlers handlers = entry.handlers;
    end(it);
    if (handlers.onEnded) handlers.onEnded(result, errNo, msg);
    return;
  }
  KIT_LOG(kInfo) << "owed request " << entry.prototype->url() << " not delivered (" << errNo << " " << msg << ")";
  scheduleRetry(entry);
  if (entry.attempts == 1 && entry.handlers.onRetrying) {
    const auto retrying = entry.handlers.onRetrying;
    retrying(errNo, msg);
  }
}

void PXOwedRequests::scheduleRetry(Entry& entry) {
  const double delay = entry.retryDelay;
  entry.retryDelay = std::min(entry.retryDelay * 2, kLongestRetryDelay);
  // Safe: the timer belongs to the entry, which this owner holds.
  entry.retryTimer.start(kit::seconds(delay), [this, key = entry.key] {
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
  if (!it->archivePath.empty()) {
    kit::removeFile(it->archivePath);
    PXFastServiceRequest::sharedInstance().release(it->archivePath);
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

bool PXOwedRequests::isPending(uint64_t key) const {
  return std::any_of(entries_.begin(), entries_.end(), [key](const Entry& e) { return e.key == key; });
}

void PXOwedRequests::sendWaitingNow() {
  if (PXFastServiceNetWorkState::getNetWorkState() == 0) return;
  std::vector<uint64_t> waiting;
  for (Entry& entry : entries_) {
    if (entry.retryTimer.isRunning() && !entry.attempt) waiting.push_back(entry.key);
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
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& other) {
    return other.key != entry.key && entry.handlers.follows(*other.prototype);
  });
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
  end(it);
  if (handlers.onEnded) handlers.onEnded(PXResult{}, kUploadFileGone, kUploadFileGoneMessage);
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
