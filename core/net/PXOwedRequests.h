#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/net/PXGenericRequest.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Time.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"

// Sends work another person is owed (the alarm, its evidence, a confirmed
// delay, a new estimate of a trip's end, the end, a guardian's answer, a trip
// note) until the server has it, whatever becomes of the screen that started
// it. One per AppContext, main thread only.
// - The outbox: a folder of its own (Library/Outbox, 0700) that the retry
//   queue's replay pass never reads. Each request is a record there (0600),
//   written under a temporary name (in ".partial", emptied at start: a kill
//   may leave one there, with a token in it), flushed, linked to its name and
//   the folder flushed, before its first attempt; keep() writes it when the
//   person commits, even before it may be sent. A record holds the request,
//   who made it (uid and token), the trip it belongs to, when it was made and
//   an id of its own that every attempt carries (the Idempotency-Key header).
//   It is removed once an answer ends it or its owner drops it.
// - A record that cannot be written (a full disk, a folder that cannot be
//   made) is written again at every attempt and at the app's orderly end;
//   isStored() and Handlers::onStoredChanged say whether it is on disk. The
//   alarm and its evidence (kept or sent with Place::kOutboxOrSpare) then go
//   into a second place, the spare outbox (Library/SpareOutbox), in the same
//   record format: a file in the way of the outbox or an outbox that cannot
//   be written loses nothing.
//   Take-ups read both folders; a record is read from where it was written,
//   so it is taken up once, with the one id it was made with.
// - It is sent again, 5 s after a failure and then at doubling waits up to a
//   minute, only while delivery is open (PXGenericRequest::isDeliveryOpen);
//   any envelope, whatever the HTTP status, or a refusal page ends it. Each
//   attempt goes on a connection of its own, so the transport never repeats
//   it by itself.
// - At most kMostInFlight attempts are on their way at once; the others wait
//   their turn, lower levels and newer records first. What the person has
//   just committed to and starts with sendKept() (the alarm), and what
//   someone waits on and starts with sendNow() (a trip's end, an answer to a
//   guardian), is never one of them: it goes at once, whatever else is on its
//   way. Nothing is ever sent synchronously: no attempt holds the main loop
//   (a request set synchronous is sent as any other). A request that cannot
//   go when its turn comes (it must wait for another, is no longer wanted, or
//   its file has gone) leaves the queue, held or ended, and the next goes.
// - A sign-in refusal (6002, 6015) is no answer: the request was made by a
//   person whose sign-in has since been replaced. It goes again at once with
//   the present token when that person has signed in again; otherwise it is
//   kept (record and all, no attempt) until they sign in again on this phone
//   (kSignedInPersonChange), then goes with their new token, never as
//   anybody else. Only a request made by nobody ends with the refusal.
// - Records an earlier run left are taken up (adopt()) and then sent like new
//   ones, lower levels first, so that a trip's changes go before its end.
//   They are listed and read on the worker queue, each up to
//   PXFastServiceRequest::kLargestArchive bytes; one that is larger or no
//   request's record is set aside once (the folder's "aside" subfolder), one
//   that cannot be read now (no descriptor left, an I/O error) stays for the
//   next take-up. A record a request made later supersedes (follows) is
//   removed instead: one answer per invitation, the newest, goes.
// - An attempt whose outcome never came (a time-out, a reset, a gateway's
//   page) may still be acted on by the server, up to kLateLanding after it
//   started: after a newer request that supersedes it (follows), which then
//   would not be the last word. So such a newer request, once the server has
//   accepted it, goes once more when the older attempt can no longer land,
//   under its key with kOnceMoreKeySuffix (the server is to act again; a
//   trip's end keeps its one key: Handlers::onceMoreUnderItsKey); it
//   stays pending, record and all, until then. A record an earlier run left
//   counts as having had such an attempt when taken up.
// - That state lives in the newer request's record, rewritten before the
//   older one's is removed: when what it supersedes can no longer land (wall
//   time) and, once accepted, that only the once-more attempt is owed. A
//   later run takes it up as such, the time no more than kLateLanding from
//   its start whatever the wall clock did: an accepted one goes only once
//   more, then or at once when that has passed (its handlers hear onEnded,
//   code 0, at the take-up); one not known to be accepted (a kill before its
//   answer was heard) goes under its key and then once more, since an
//   earlier run's attempt may have been acted on before what it supersedes
//   landed. Records without that state are read as before.
// - When the network comes back, a request waiting for its next attempt goes
//   at once if the wait owed since its last attempt that left the phone is
//   over: a network that comes and goes never shortens the back-off.
//
// - hurry() sends a request now, past its back-off, and then again after a
//   short pause at each failure: what an orderly end waits for (the alarm).
//
//   PXOwedRequests::Handlers handlers;
//   handlers.onEnded = [weak](const PXResult&, int errNo, const std::string& msg) { ... };
//   PXOwedRequests::sharedInstance().send(std::move(request), /*level=*/1, std::move(handlers));
class PXOwedRequests {
 public:
  static constexpr double kFirstRetryDelay = 5;
  static constexpr double kLongestRetryDelay = 60;
  // How long after it started an attempt whose outcome never came may still
  // be acted on by the server, seconds.
  static constexpr double kLateLanding = 120;
  // Ends the Idempotency-Key of that once-more attempt.
  static constexpr char kOnceMoreKeySuffix[] = "-again";
  // The level of a trip's delays and new estimates: taken up before its end (2).
  static constexpr int kTripChangeLevel = 1;
  // Attempts on their way at once; thousands taken up would hold as many
  // connections otherwise.
  static constexpr size_t kMostInFlight = 8;
  // The levels at which an earlier version of the app left owed work in the
  // retry queue's folder (alarms, trip changes; ends and guardians' answers;
  // uploads): moved into the outbox by moveArchivesLeftInRetryQueue().
  static constexpr int kLevelsLeftInRetryQueue[] = {1, 2, 10};

  struct Handlers {
    // The first attempt of this request ended with delivery open (its code
    // and message); it is being sent again.
    std::function<void(int errNo, const std::string& msg)> onRetrying;
    // An answer proved the server had it: code 0 when accepted, else the
    // refusal's code (89998 for a page without an envelope) and its words.
    std::function<void(const PXResult& result, int errNo, const std::string& msg)> onEnded;
    // It was refused because its maker's sign-in has been replaced (the
    // refusal's code and words): kept, it goes once they sign in again here.
    std::function<void(int errNo, const std::string& msg)> onKeptForSignIn;
    // The requests it supersedes: a trip's end those of the trip's changes
    // not yet delivered, a newer answer an older one. It waits (no attempt)
    // only while one of them has an attempt on its way, so that it never
    // lands before that; when it goes, the others are dropped (nobody is
    // told), never sent after it nor held in front of it. One whose attempt
    // may still land after it is accepted makes it go once more, later.
    std::function<bool(const PXGenericRequest& other)> follows;
    // That once-more attempt goes under the request's own key, not a key of
    // its own: for a request the server takes once however often it is asked
    // (a trip's end: one end per trip, which no later change of the trip
    // undoes), so that it is never given twice under two keys.
    bool onceMoreUnderItsKey = false;
    // Changes the request before each attempt (one that goes long after it
    // was made is marked so, whether a later run took it up or its maker
    // signed in again late).
    std::function<void(PXGenericRequest& request)> amend;
    // Asked before each attempt: false drops the request instead (nobody is
    // told), as for a trip's change once the trip's end has been delivered.
    std::function<bool(const PXGenericRequest& request)> wanted;
    // Its record, which could not be written when it was kept (isStored()
    // false then), is on disk now (true).
    std::function<void(bool stored)> onStoredChanged;
    // The outcome of its first attempt, whatever it is, after onEnded or
    // onRetrying for the same outcome: what the maker of the request waits
    // for before going on (it goes on being sent while delivery is open).
    std::function<void(const PXResult& result, int errNo, const std::string& msg)> onFirstOutcome;
  };

  // Where a record may be written: the alarm may go into the spare outbox
  // when the outbox cannot hold it.
  enum class Place { kOutbox, kOutboxOrSpare };

  static PXOwedRequests& sharedInstance();

  PXOwedRequests();
  ~PXOwedRequests();
  PXOwedRequests(const PXOwedRequests&) = delete;
  PXOwedRequests& operator=(const PXOwedRequests&) = delete;

  // Stores `request` (its method as set: setMethod(kPost) for a POST) at
  // `level` of the outbox, as whoever is signed in now unless it has an
  // identity, and does not send it: the person has committed to it, and a
  // later run takes it up like any other if this one ends first. Returns its key.
  uint64_t keep(std::unique_ptr<PXGenericRequest> request, int level, Handlers handlers,
                Place place = Place::kOutbox);
  uint64_t keep(std::unique_ptr<PXGenericRequest> request, int level) {
    return keep(std::move(request), level, Handlers());
  }
  // Starts sending a request keep() stored (nothing when it has ended or goes
  // already): what the person has just committed to (the alarm), it goes at
  // once and in every later attempt, past the limit of attempts on their way.
  void sendKept(uint64_t key);
  // Stores `request` as keep() does and sends it, taking its turn among the
  // others. The request is sent even when its record cannot be written.
  uint64_t send(std::unique_ptr<PXGenericRequest> request, int level, Handlers handlers,
                Place place = Place::kOutbox);
  uint64_t send(std::unique_ptr<PXGenericRequest> request, int level) {
    return send(std::move(request), level, Handlers());
  }
  // The same for what someone waits on (a trip's end, an answer to a
  // guardian): it goes at once, in every attempt of this run, past the limit
  // of attempts on their way, as sendKept() does.
  uint64_t sendNow(std::unique_ptr<PXGenericRequest> request, int level, Handlers handlers);
  uint64_t sendNow(std::unique_ptr<PXGenericRequest> request, int level) {
    return sendNow(std::move(request), level, Handlers());
  }
  // Requests kept for their maker's next sign-in (a sign-in refusal); for tests.
  size_t keptForSignInCountForTesting() const;
  // Whether the record of `key` is on disk (false also for a key not pending).
  bool isStored(uint64_t key) const;
  // Whether an attempt of `key` is on its way now.
  bool isOnItsWay(uint64_t key) const;
  // Writes the records not yet on disk (tried again at the app's orderly end).
  void storeWhatIsNotStored();
  // Whether `key` was refused for a replaced sign-in and waits for its
  // maker's next sign-in (no attempt goes until then).
  bool isKeptForSignIn(uint64_t key) const;
  // Sends `key` now when no attempt of it is on its way, whatever back-off
  // it owes, and from now on sends it again `pause` after every failure
  // (the app is ending: its last seconds are for this). Nothing for a key
  // kept for its maker's sign-in, held, accepted and waiting to go once
  // more, or not pending.
  void hurry(uint64_t key, kit::TimeDelta pause);
  // The id every attempt of `key` carries (empty for a key not pending).
  std::string idempotencyKeyOf(uint64_t key) const;

  // Stops sending `key` and removes its record: a newer request replaces it,
  // or the person took it back.
  void drop(uint64_t key);
  // The same for every request to `url` not yet ended.
  void dropAllTo(const std::string& url);
  // Takes up the records at `level` whose request `matches` (left by an
  // earlier run, not held by this one) and sends them as new ones, each with
  // the handlers `handlersFor` makes for it (none without it). The folder is
  // read on the worker queue: they are taken up on the main loop later, and
  // `done` hears how many (tests).
  using Match = std::function<bool(const PXGenericRequest&)>;
  using HandlersFor = std::function<Handlers(const PXGenericRequest&)>;
  void adopt(int level, Match matches, HandlersFor handlersFor = {}, std::function<void(size_t)> done = {});
  // The same for several levels read together: lower levels are taken up
  // first (a trip's changes before its end).
  void adopt(std::vector<int> levels, Match matches, HandlersFor handlersFor = {},
             std::function<void(size_t)> done = {});
  // Moves the archives an earlier version left as owed work in the retry
  // queue's folder (at kLevelsLeftInRetryQueue, whose request `isOwed`) into
  // the outbox, where the owners take them up; the others stay for the queue.
  // An archive that cannot be removed from the retry queue's folder (one the
  // app cannot write) is moved once, with one id for every later attempt:
  // the outbox notes it ("moved" subfolder) and claims it from the queue's
  // passes at every launch, until it has gone from there.
  // At launch, before the retry queue's first pass.
  void moveArchivesLeftInRetryQueue(const Match& isOwed);
  // Removing an archive from the retry queue's folder fails, as in a folder
  // the app cannot write (tests run as root).
  void setRetryFolderUnwritableForTesting(bool unwritable) { retryFolderUnwritable_ = unwritable; }

  // Requests not yet ended, all or those to `url`.
  size_t pendingCount() const { return entries_.size(); }
  size_t pendingCount(const std::string& url) const;
  bool isPending(uint64_t key) const;
  // Attempts on their way now.
  size_t attemptsInFlight() const { return inFlight_; }

  // The outbox folder (made when missing).
  std::string folder() const;
  // The outbox folder of the home whose caches are at `cachesPath`.
  static std::string folderBesideCaches(const std::string& cachesPath);
  // The spare outbox of that home (Place::kOutboxOrSpare).
  static std::string spareFolderBesideCaches(const std::string& cachesPath);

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
  // Every file an owed request names (what it uploads, where it downloads):
  // those of the requests not yet ended and those of every record on disk,
  // an earlier run's not yet taken up and one a kill left half-made
  // included. Whatever clears files must leave them. Reads the folder
  // (records up to PXFastServiceRequest::kLargestArchive bytes).
  std::vector<std::string> filesOwed() const;

 private:
  struct Entry {
    uint64_t key = 0;
    int level = 0;
    std::unique_ptr<PXGenericRequest> prototype;
    std::string recordPath;
    double madeAt = 0;  // seconds since 1970
    Handlers handlers;
    bool stored = false;
    Place place = Place::kOutbox;
    bool started = false;  // sendKept() or send(): its attempts may go
    bool first = false;    // sendKept(), sendNow(): never waits for a turn
    bool toldFirstOutcome = false;
    double retryDelay = kFirstRetryDelay;
    int attempts = 0;
    // When the last attempt that went out started (one refused for want of a
    // network never left the phone) and when the one on its way started.
    std::optional<kit::TimeTicks> lastAttempt;
    kit::TimeTicks attemptStarted;
    // The back-off owed since the last attempt that went out: no return of
    // the network sends it earlier.
    std::optional<kit::TimeTicks> notBefore;
    std::unique_ptr<PXGenericRequest> attempt;
    bool waitingForTurn = false;
    kit::OneShotTimer retryTimer;
    bool held = false;     // waits for a request it follows
    bool dropped = false;  // ends when its attempt on its way does
    bool keptForSignIn = false;  // refused for a replaced sign-in: waits for its maker's
    // The latest an attempt of its whose outcome never came may be acted on.
    std::optional<kit::TimeTicks> mayLandUntil;
    // The latest an attempt of a request it supersedes may be acted on
    // (kept in its record): its once-more attempt goes no earlier.
    std::optional<kit::TimeTicks> outlast;
    // When its first attempt under its own key started; a record taken up
    // may have had one in the run that left it (sentByEarlierRun).
    std::optional<kit::TimeTicks> firstSent;
    bool sentByEarlierRun = false;
    bool toldEnded = false;  // accepted, it waits to go once more
    std::optional<kit::TimeDelta> hurriedPause;  // hurry(): the pause after a failure
  };
  // A request ended (dropped, superseded, delivered) with an attempt that may
  // still be acted on: what a newer request it supersedes must outlast.
  struct Unanswered {
    std::unique_ptr<PXGenericRequest> request;
    kit::TimeTicks mayLandUntil;
  };

  Entry& add(std::unique_ptr<PXGenericRequest> prototype, int level, std::string recordPath, double madeAt,
             Handlers handlers);
  // Writes (or rewrites) the record of `entry`; tells of a change.
  void store(Entry& entry);
  // The record's path, empty when it could not be written: over its record
  // (a rewrite), else into the outbox, else, for Place::kOutboxOrSpare, into
  // the spare outbox.
  std::string writeRecord(const Entry& entry);
  // A new record in `folder`, empty when it could not be written.
  static std::string writeNewRecord(const std::string& folder, const std::string& text, int level,
                                    const PXGenericRequest& request);
  // Starts `key` (sendKept(), send()).
  void start(uint64_t key, bool first);
  void sendAttempt(Entry& entry);
  void startNextWaiting();
  // `wentOut`: the failed attempt left the phone (not refused for want of a network).
  void scheduleRetry(Entry& entry, bool wentOut);
  // Drops the requests `entry` supersedes (none has an attempt on its way).
  void dropSuperseded(const Entry& entry);
  static void tellFirstOutcome(Entry& entry, const PXResult& result, int errNo, const std::string& msg);
  void attemptFinished(uint64_t key, const PXResult& result, int errNo, const std::string& msg);
  // A sign-in refusal of a token since replaced: true when sent again with
  // the present one, or kept for its maker's next sign-in.
  bool resendWithPresentToken(Entry& entry, int errNo, const PXResult& result, const std::string& msg);
  // Someone signed in: what was kept for them goes with their token.
  void sendKeptForPresentSignIn();
  std::list<Entry>::iterator find(uint64_t key);
  std::list<Entry>::const_iterator find(uint64_t key) const;
  void end(std::list<Entry>::iterator it);
  struct Found {
    std::string path;
    std::shared_ptr<PXGenericRequest> request;
    double madeAt = 0;
    // Its once-more state: when what it supersedes can no longer land
    // (seconds since 1970), and whether only the once-more attempt is owed.
    std::optional<double> onceMoreAfter;
    bool accepted = false;
  };
  // On the main loop: what the worker read for adopt().
  void takeUp(std::vector<Found> found, const Match& matches, const HandlersFor& handlersFor,
              const std::function<void(size_t)>& done);
  // The network is back: requests waiting for their timer go now.
  void sendWaitingNow();
  // Whether `entry` must wait for an attempt on its way of a request it follows.
  bool mustWait(const Entry& entry) const;
  // An attempt ended: the requests that waited for it may go.
  void releaseHeld();
  // Notes that the attempt of `entry` that started at `started` may still be acted on.
  static void noteMayLand(Entry& entry, kit::TimeTicks started);
  // The latest an ended request `entry` supersedes may still be acted on,
  // when that is still to come.
  std::optional<kit::TimeTicks> latestLandingItFollows(const Entry& entry);
  // Whether `entry`, just accepted, must go once more: an attempt of what it
  // supersedes may have landed after its key was acted on.
  static bool owesOnceMore(const Entry& entry);
  // Sends the accepted `entry` once more when what it supersedes can no
  // longer land (at once when that has passed).
  void scheduleOnceMore(Entry& entry);
  // `ended`, whose attempts may be acted on until `until`, is going: the
  // requests that supersede it outlast that, in memory and in their records.
  void noteOutlastedBy(const Entry& ended, kit::TimeTicks until);
  // Ends `key` before an attempt: the file it uploads has gone (told), or it
  // is no longer wanted (`fileGone` false: not told).
  void endBeforeAttempt(uint64_t key, bool fileGone);
  // Temporary records a killed run left in ".partial".
  void removeLeftTemporaries();
  // Removes an archive from the retry queue's folder.
  bool removeFromRetryFolder(const std::string& path) const;

  std::string folder_;
  std::string spareFolder_;
  std::list<Entry> entries_;
  std::vector<Unanswered> unanswered_;
  uint64_t lastKey_ = 0;
  size_t inFlight_ = 0;
  bool retryFolderUnwritable_ = false;
  kit::ObserverToken reachabilityObservation_;
  kit::ObserverToken terminationObservation_;
  kit::ObserverToken signInObservation_;
  kit::WeakPtrFactory<PXOwedRequests> weakFactory_{this};  // Last member.
};
