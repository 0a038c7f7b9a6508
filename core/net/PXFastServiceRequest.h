#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "kit/base/NotificationCenter.h"

class PXGenericRequest;

// The retry queue of requests archived after a failure. Work someone is owed
// is not here: it lives in the outbox (PXOwedRequests), a folder the passes
// never read. The queue replays its archives when the network comes back and
// at every activation, lowest level first, waiting `level` seconds from the
// start of the pass, and re-archives a replay that fails the same way, or in
// transport (a reset, a time-out), at level + 5, up to 120; a server's answer
// drops it. A pass goes on past an archive the server refused and stops at
// one whose delivery stayed open (the server is likely down). It removes a
// file that is no request's archive and leaves one it cannot read, or larger
// than kLargestArchive, where it is.
//
// Archives are files "<level>_<seconds>_<hash>_<n>.110" in Caches/network, so
// they survive restarts. Passes run on the worker queue, one at a time; the
// waits go through the installed clock. cacheFailedRequest() is thread-safe.
// When the application is about to terminate, a replay in progress is
// cancelled and its archive stays for a later run, so the end never waits
// for a slow server.
class PXFastServiceRequest {
 public:
  // Posted on the main loop when the server has answered the upload of a
  // file named by its path that an earlier run left: a replay delivered it,
  // or its owed request (PXUploadManager::adoptSavedUploads) ended. userInfo
  // "file" is that path; the file's owner may now remove it.
  static constexpr char kDidDeliverFileNotification[] = "PXFastServiceRequestDidDeliverFile";
  static constexpr int kLevelStep = 5;
  static constexpr int kHighestLevel = 120;
  // Archives above this size are not read: the app's own are a few kilobytes.
  static constexpr size_t kLargestArchive = 256 * 1024;

  static PXFastServiceRequest& sharedInstance();

  // Observes reachability changes and activations.
  PXFastServiceRequest();
  ~PXFastServiceRequest();
  PXFastServiceRequest(const PXFastServiceRequest&) = delete;
  PXFastServiceRequest& operator=(const PXFastServiceRequest&) = delete;

  // Start-up calls it once so that the queue exists; with some network it
  // also hands a pass to the worker queue.
  void setupRequest();
  // Archives `request` at `level`; false when it could not be written (or the
  // level is above the highest).
  bool cacheFailedRequest(const PXGenericRequest& request, int level);
  // Claims an archive (a pass may hold it right now: false then); releases a
  // claim. Passes leave a claimed archive alone.
  bool claim(const std::string& path);
  void release(const std::string& path);
  // With some network, hands a pass to the worker queue.
  void networkChanged(const kit::Notification& notification);
  // One replay pass on the calling (worker) thread; returns at once while
  // another pass runs.
  void checkAndRestoreFailedRequest();
  bool isChecking() const { return checking_; }

  // The integer before the first "_" of the file name (0 when it is none).
  static int levelOfFile(const std::string& path);
  // The text of the archive at `path` when it is a regular file of at most
  // kLargestArchive bytes; nullopt, with a log line, for one that is larger
  // or cannot be read (a pipe is never waited on). The caller leaves such an
  // archive where it is. Any thread; the worker queue's, as it may be slow.
  static std::optional<std::string> readArchive(const std::string& path);
  // The archive folder (created when missing).
  std::string cacheDirectoryName();

  // What a pass does, for tests that move the virtual clock in step with it:
  // "wait <seconds>", "send <file name>", "end". Called on the pass's thread.
  void setPassObserverForTesting(std::function<void(const std::string& event)> observer);

 private:
  void adjustNetworkMaxBandWidth() {}
  void startPassIfOnline(int64_t networkStatus);
  void report(const std::string& event);
  enum class Replayed { kAnswered, kOpen, kStop };
  // Sends one decoded request and waits for its outcome: answered (delivered
  // or refused), delivery open, or no outcome (shutdown).
  Replayed replay(std::unique_ptr<PXGenericRequest> request, int level, const std::string& path);

  std::atomic<bool> checking_{false};
  std::atomic<bool> ending_{false};  // the application is terminating
  std::once_flag folderOnce_;
  std::string folder_;
  std::string writeArchive(const PXGenericRequest& request, int level);

  std::mutex writeMutex_;
  std::mutex claimMutex_;
  std::set<std::string> claimed_;  // file names owned by a sender or a pass right now
  std::mutex observerMutex_;
  std::function<void(const std::string&)> passObserver_;
  kit::ObserverToken reachabilityObservation_;
  kit::ObserverToken activationObservation_;
  kit::ObserverToken terminationObservation_;
};
