#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/net/PXGenericRequest.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"

// Sends work another person is owed (the alarm, a confirmed delay, a new
// estimate of a trip's end) until the server has it, whatever becomes of the
// screen that started it. One per AppContext, main thread only.
// - Before its first attempt the request is in the retry store (an archive
//   claimed by this owner), so a kill or a crash does not lose it; it is
//   removed once an answer ends it.
// - It carries the identity of whoever was signed in when it was handed over,
//   in every attempt and in its archive.
// - It is sent again, 5 s after a failure and then at doubling waits up to a
//   minute, only while delivery is open (PXGenericRequest::isDeliveryOpen);
//   any envelope or a refusal page ends it. Each attempt goes on a connection
//   of its own, so the transport never repeats it by itself.
// - Archives an earlier run left can be taken up (adopt()) and are then sent
//   like new ones. They are listed and read on the worker queue, each up to
//   PXFastServiceRequest::kLargestArchive bytes; one that is larger or
//   unreadable is left aside.
// - When the network comes back, the requests waiting for their next attempt
//   are sent at once.
//
//   PXOwedRequests::Handlers handlers;
//   handlers.onEnded = [weak](const PXResult&, int errNo, const std::string& msg) { ... };
//   PXOwedRequests::sharedInstance().send(std::move(request), /*level=*/1, std::move(handlers));
class PXOwedRequests {
 public:
  static constexpr double kFirstRetryDelay = 5;
  static constexpr double kLongestRetryDelay = 60;
  // The level of a trip's delays and new estimates: replayed before its end (2).
  static constexpr int kTripChangeLevel = 1;

  struct Handlers {
    // The first attempt of this request ended with delivery open (its code
    // and message); it is being sent again.
    std::function<void(int errNo, const std::string& msg)> onRetrying;
    // An answer proved the server had it: code 0 when accepted, else the
    // refusal's code (89998 for a page without an envelope) and its words.
    std::function<void(const PXResult& result, int errNo, const std::string& msg)> onEnded;
    // It waits (no attempt) while another request not yet ended is one it
    // must follow: a trip's end after that trip's changes, a newer answer
    // after an older one whose attempt is still on its way.
    std::function<bool(const PXGenericRequest& other)> follows;
    // Changes the request once, before its first attempt here (a request
    // taken up late is marked so).
    std::function<void(PXGenericRequest& request)> amend;
    // Asked before each attempt: false drops the request instead (nobody is
    // told), as for a trip's change once the trip's end has been delivered.
    std::function<bool(const PXGenericRequest& request)> wanted;
  };

  static PXOwedRequests& sharedInstance();

  PXOwedRequests();
  ~PXOwedRequests();
  PXOwedRequests(const PXOwedRequests&) = delete;
  PXOwedRequests& operator=(const PXOwedRequests&) = delete;

  // Stores `request` (its method as set: setMethod(kPost) for a POST) at
  // `level` of the retry store, then sends it. Returns a key for drop(); the
  // request is sent even when its archive cannot be written.
  uint64_t send(std::unique_ptr<PXGenericRequest> request, int level, Handlers handlers = {});
  // Takes over a request its maker stored (cacheClaimedRequest, identity
  // captured) and sent once itself, that attempt having left delivery open:
  // sent again after the first wait, then like one given to send(). The
  // archive at `archivePath` is now this owner's.
  uint64_t sendAgainLater(std::unique_ptr<PXGenericRequest> request, std::string archivePath,
                          Handlers handlers = {});
  // Stops sending `key` and removes its archive: a newer request replaces it.
  void drop(uint64_t key);
  // The same for every request to `url` not yet ended.
  void dropAllTo(const std::string& url);
  // Takes up the archives at `level` whose request `matches` (left by an
  // earlier run, not held by a replay pass now) and sends them as new ones,
  // each with the handlers `handlersFor` makes for it (none without it). The
  // folder is read on the worker queue: they are taken up on the main loop
  // later, and `done` hears how many (tests).
  using Match = std::function<bool(const PXGenericRequest&)>;
  using HandlersFor = std::function<Handlers(const PXGenericRequest&)>;
  void adopt(int level, Match matches, HandlersFor handlersFor = {}, std::function<void(size_t)> done = {});

  // Requests not yet ended, all or those to `url`.
  size_t pendingCount() const { return entries_.size(); }
  size_t pendingCount(const std::string& url) const;
  bool isPending(uint64_t key) const;

  // An upload whose file has gone can never be delivered: it ends with this
  // code rather than being sent again for ever.
  static constexpr int kUploadFileGone = 89996;
  static constexpr char kUploadFileGoneMessage[] = "文件不存在";
  // Stops sending every request not yet ended that `which` picks, as drop()
  // does; one whose attempt is on its way ends when that attempt does (a
  // request that follows it waits until then). Nobody is told.
  void dropIf(const std::function<bool(const PXGenericRequest&)>& which);
  // Whether a request not yet ended is one `which` picks.
  bool anyPending(const std::function<bool(const PXGenericRequest&)>& which) const;

 private:
  struct Entry {
    uint64_t key = 0;
    std::unique_ptr<PXGenericRequest> prototype;
    std::string archivePath;
    Handlers handlers;
    double retryDelay = kFirstRetryDelay;
    int attempts = 0;
    std::unique_ptr<PXGenericRequest> attempt;
    kit::OneShotTimer retryTimer;
    bool held = false;     // waits for a request it follows
    bool dropped = false;  // ends when its attempt on its way does
  };

  // `sentOnce`: its first attempt was its maker's; the next waits for the first delay.
  uint64_t start(std::unique_ptr<PXGenericRequest> prototype, std::string archivePath, Handlers handlers,
                 bool sentOnce = false);
  void sendAttempt(Entry& entry);
  void scheduleRetry(Entry& entry);
  void attemptFinished(uint64_t key, const PXResult& result, int errNo, const std::string& msg);
  std::list<Entry>::iterator find(uint64_t key);
  void end(std::list<Entry>::iterator it);
  struct Found {
    std::string path;
    std::shared_ptr<PXGenericRequest> request;
  };
  // On the main loop: what the worker read for adopt().
  void takeUp(std::vector<Found> found, const Match& matches, const HandlersFor& handlersFor,
              const std::function<void(size_t)>& done);
  // The network is back: every request waiting for its timer goes now.
  void sendWaitingNow();
  // Whether `entry` must wait for another request not yet ended.
  bool mustWait(const Entry& entry) const;
  // A request ended: the ones that waited for it may go.
  void releaseHeld();
  // Ends `key` before an attempt: the file it uploads has gone (told), or it
  // is no longer wanted (`fileGone` false: not told).
  void endBeforeAttempt(uint64_t key, bool fileGone);

  std::list<Entry> entries_;
  uint64_t lastKey_ = 0;
  kit::ObserverToken reachabilityObservation_;
  kit::WeakPtrFactory<PXOwedRequests> weakFactory_{this};  // Last member.
};
