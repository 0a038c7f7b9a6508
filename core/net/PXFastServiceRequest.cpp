#include "core/net/PXFastServiceRequest.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <vector>

#include "core/net/PXGenericRequest.h"
#include "core/system/PXFastServiceNetWorkState.h"
#include "kit/base/AppContext.h"
#include "kit/base/Clock.h"
#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/base/RunLoop.h"
#include "kit/base/Value.h"
#include "kit/base/WorkerQueue.h"
#include "kit/net/Reachability.h"

namespace {

// How long a pass waits (real time) for the main loop to deliver a replay's
// outcome before it gives up; the main loop normally takes no time at all.
constexpr auto kOutcomeWait = std::chrono::seconds(10);

std::string fileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A replay's outcome, filled on whichever thread the request reports on.
struct Outcome {
  std::mutex mutex;
  std::condition_variable arrived;
  bool done = false;
  bool failed = false;
  bool open = false;  // the failure left delivery open
};

}  // namespace

PXFastServiceRequest& PXFastServiceRequest::sharedInstance() {
  return kit::AppContext::current().singleton<PXFastServiceRequest>();
}

PXFastServiceRequest::PXFastServiceRequest() {
  kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
  // Safe: the tokens are members; destroying the queue ends the observations.
  reachabilityObservation_ = center.addObserver(kit::Reachability::kChangedNotification,
                                                [this](const kit::Notification& n) { networkChanged(n); });
  activationObservation_ = center.addObserver(kit::ApplicationNotification::kDidBecomeActive,
                                              [this](const kit::Notification& n) { networkChanged(n); });
  terminationObservation_ = center.addObserver(kit::ApplicationNotification::kWillTerminate,
                                               [this](const kit::Notification&) { ending_ = true; });
}

PXFastServiceRequest::~PXFastServiceRequest() = default;

void PXFastServiceRequest::setupRequest() {
  adjustNetworkMaxBandWidth();
  // Start-up makes the queue after the first activation was announced, so
  // that activation never reached it: archives of an earlier run would wait
  // for a change of network, which a steady network never brings.
  startPassIfOnline(PXFastServiceNetWorkState::getNetWorkState());
}

void PXFastServiceRequest::startPassIfOnline(int64_t status) {
  if (status == 0) return;
  // Safe: the worker queue finishes before the context destroys this queue.
  kit::WorkerQueue::post([this] { checkAndRestoreFailedRequest(); });
}

std::string PXFastServiceRequest::cacheDirectoryName() {
  std::call_once(folderOnce_, [this] {
    folder_ = kit::joinPath(kit::AppContext::current().sandbox().cachesPath(), "network");
  });
  if (!kit::isDirectory(folder_)) kit::makeDirectories(folder_);
  return folder_;
}

std::optional<std::string> PXFastServiceRequest::readArchive(const std::string& path) {
  return kit::readOutsideFile(path, kit::OutsideFileCap{"retry archive", kLargestArchive});
}

int PXFastServiceRequest::levelOfFile(const std::string& path) {
  const std::string name = fileNameOf(path);
  const int64_t level = kit::integerValueOfText(name.substr(0, name.find('_')));
  return static_cast<int>(std::clamp<int64_t>(level, INT32_MIN, INT32_MAX));
}

bool PXFastServiceRequest::cacheFailedRequest(const PXGenericRequest& request, int level) {
  return !writeArchive(request, level).empty();
}

bool PXFastServiceRequest::claim(const std::string& path) {
  std::lock_guard lock(claimMutex_);
  return claimed_.insert(fileNameOf(path)).second;
}

void PXFastServiceRequest::release(const std::string& path) {
  std::lock_guard lock(claimMutex_);
  claimed_.erase(fileNameOf(path));
}

std::string PXFastServiceRequest::writeArchive(const PXGenericRequest& request, int level) {
  if (level > kHighestLevel) {
    KIT_LOG(kWarning) << "retry queue: not archiving " << request.url() << " above level " << kHighestLevel;
    return {};
  }
  const std::string folder = cacheDirectoryName();
  const std::string stem = kit::joinPath(folder, std::to_string(level) + "_" + request.uniqueIdentifier() + "_");
  // The whole archive is written under a temporary name first (in a folder
  // the passes never read), then linked to its name: link() fails on a name
  // that is taken, so two requests of the same second and path never replace
  // each other, and a pass never sees half a file.
  const std::string partial = kit::joinPath(folder, ".partial");
  kit::makeDirectories(partial);
  static std::atomic<uint64_t> sequence{0};
  const std::string temporary =
      kit::joinPath(partial, std::to_string(getpid()) + "-" + std::to_string(sequence++));
  // An archive may carry the sign-in token of the person who made the request.
  if (!kit::writeFileAtomically(temporary, request.archive(), 0600)) {
    KIT_LOG(kWarning) << "retry queue: cannot write an archive for " << request.url();
    return {};
  }
  std::string written;
  for (int n = 1; n < 100000; ++n) {
    const std::string path = stem + std::to_string(n) + ".110";
    if (link(temporary.c_str(), path.c_str()) == 0) {
      written = path;
      break;
    }
    if (errno != EEXIST) break;
  }
  kit::removeFile(temporary);
  if (!written.empty()) kit::syncFolder(folder);
  if (written.empty()) KIT_LOG(kWarning) << "retry queue: cannot name an archive for " << request.url();
  return written;
}

void PXFastServiceRequest::networkChanged(const kit::Notification& notification) {
  int64_t status = PXFastServiceNetWorkState::getNetWorkState();
  if (std::optional<kit::NetworkStatus> monitor = kit::Reachability::statusFromNotification(notification)) {
    status = static_cast<int64_t>(*monitor);
  }
  startPassIfOnline(status);
}

void PXFastServiceRequest::setPassObserverForTesting(std::function<void(const std::string&)> observer) {
  std::lock_guard lock(observerMutex_);
  passObserver_ = std::move(observer);
}

void PXFastServiceRequest::report(const std::string& event) {
  std::lock_guard lock(observerMutex_);
  if (passObserver_) passObserver_(event);
}

void PXFastServiceRequest::checkAndRestoreFailedRequest() {
  // Two triggers may arrive together (a reachability change and an activation).
  if (checking_.exchange(true)) return;
  const std::string folder = cacheDirectoryName();
  std::vector<std::pair<int, std::string>> files;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.find("110") == std::string::npos) continue;
      if (kit::isDirectory(kit::joinPath(folder, name))) continue;
      files.emplace_back(levelOfFile(name), name);
    }
    closedir(dir);
  } else {
    checking_ = false;
    return;
  }
  std::sort(files.begin(), files.end());

  int previous = 0;
  for (const auto& [level, name] : files) {
    // Each level is also the wait, in seconds from the start of the pass.
    if (level > previous) {
      kit::Clock& clock = kit::Clock::current();
      const kit::TimeTicks deadline = clock.nowTicks() + kit::seconds(level - previous);
      // Reported once the deadline is fixed: whoever hears of the wait may move the clock at once.
      report("wait " + std::to_string(level - previous));
      if (!clock.waitUntil(deadline)) break;  // shutting down
    }
    if (ending_) break;
    if (PXFastServiceNetWorkState::getNetWorkState() == 0) break;  // the rest stay for a later pass
    previous = std::max(previous, level);
    const std::string path = kit::joinPath(folder, name);
    // Its owner sends it in this run.
    if (!claim(path)) continue;
    // Its owner has ended it since the folder was listed.
    if (!kit::fileExists(path)) {
      release(path);
      continue;
    }
    const std::optional<std::string> text = readArchive(path);
    if (!text) {
      // Too large or unreadable: left where it is, for nobody to send.
      release(path);
      continue;
    }
    std::unique_ptr<PXGenericRequest> request = PXGenericRequest::unarchive(*text);
    if (!request) {
      KIT_LOG(kWarning) << "retry queue: removed " << name << ", which is not a request's archive";
      kit::removeFile(path);
      release(path);
      continue;
    }
    report("send " + name);
    const Replayed replayed = replay(std::move(request), level, path);
    release(path);
    // A refusal concerns that archive alone; an open delivery, the server.
    if (replayed != Replayed::kAnswered) break;
  }
  checking_ = false;
  report("end");
}

PXFastServiceRequest::Replayed PXFastServiceRequest::replay(std::unique_ptr<PXGenericRequest> request, int level,
                                                        const std::string& path) {
  auto outcome = std::make_shared<Outcome>();
  PXGenericRequest* replayed = request.get();
  // Safe: the request lives until its outcome has been delivered (its
  // destruction is queued on the main loop behind the delivery), and onError
  // runs before onComplete.
  request->onError = [this, replayed, level, outcome](int code, const std::string&) {
    // A reset or a time-out may have lost the request on the way, like an
    // unreadable reply: only a server's own answer ends an archived request.
    const bool open = PXGenericRequest::isDeliveryOpen(code, replayed->httpStatus());
    if (open && level + kLevelStep <= kHighestLevel) cacheFailedRequest(*replayed, level + kLevelStep);
    std::lock_guard lock(outcome->mutex);
    outcome->failed = true;
    outcome->open = open;
  };
  request->onComplete = [outcome](const PXResult&, int, const std::string&) {
    {
      std::lock_guard lock(outcome->mutex);
      outcome->done = true;
    }
    outcome->arrived.notify_all();
  };
  // An upload names its file by path (or carries the bytes themselves).
  const kit::Value& object = request->uploadObject();
  const std::string file = object.isString() ? object.asString() : std::string();
  // An archive carries who made it. One that names nobody (an earlier
  // version kept no maker) goes as nobody, never as whoever is signed in
  // when the pass runs: that may be another person.
  if (!request->identity()) request->setIdentity({});
  request->setSync(true);
  request->setSyncCancelFlag(&ending_);
  request->sendRequest();
  const auto release = [&request] {
    // Destroyed on the main loop, after the delivery posted before it.
    kit::RunLoop::postToMainFromAnyThread([held = std::shared_ptr<PXGenericRequest>(std::move(request))] {});
  };
  // The worker queue's end cancels the send as the app's end does.
  if (ending_ || kit::WorkerQueue::isCancelled()) {
    // The main loop may never deliver the outcome: the archive stays, and a
    // later run sends it again.
    KIT_LOG(kInfo) << "retry queue: the application ends; " << fileNameOf(path) << " stays for a later run";
    release();
    return Replayed::kStop;
  }
  kit::removeFile(path);  // whatever the outcome: a failure was archived anew

  bool done = false;
  bool failed = false;
  bool open = false;
  {
    std::unique_lock lock(outcome->mutex);
    const auto until = std::chrono::steady_clock::now() + kOutcomeWait;
    // In slices: the application may end meanwhile, and its loop with it.
    while (!outcome->done && !ending_ && std::chrono::steady_clock::now() < until) {
      outcome->arrived.wait_for(lock, std::chrono::milliseconds(100), [&] { return outcome->done; });
    }
    done = outcome->done;
    failed = outcome->failed;
    open = outcome->open;
  }
  release();
  if (!done) KIT_LOG(kWarning) << "retry queue: no outcome for " << fileNameOf(path) << "; the pass ends";
  const bool delivered = done && !failed;
  if (delivered && !file.empty()) {
    kit::NotificationCenter::defaultCenter().postOnMainThread(kDidDeliverFileNotification, kit::Value{{"file", file}});
  }
  if (!done) return Replayed::kStop;
  return failed && open ? Replayed::kOpen : Replayed::kAnswered;
}
