#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/net/PXGenericRequest.h"
#include "core/net/PXOwedRequests.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"

// Ends the running protected trip: tells the server the trip is over (an end
// is owed work of PXOwedRequests: in its store before its first attempt, which
// goes at once whatever else is owed, and sent again while delivery is open),
// then, once its first attempt has an outcome (or its time-out has passed
// without one), ends it on the phone whatever the answer, and announces the
// end with "MOVE_ID_CHANGE" {0} and "FORCE_MOVE_DONE" {move_id, move_type}. An
// end that could not be stored keeps the trip shown running until it is
// stored or delivered, and the person is told not to close the app. While the
// person waits, a progress overlay covers the key window, never longer than
// the request's time-out. One per AppContext; main thread only.
class PXMoveEndService {
 public:
  // Trip ends replay before anything else in the retry queue.
  static constexpr int kRetryLevel = 2;

  // The sign-in a request about a trip goes with: the one the trip was
  // started with, which may be gone from the phone by the time it is sent.
  struct SignIn {
    std::optional<std::string> uid;
    std::optional<std::string> token;
    // The sign-in stored now.
    static SignIn current();
    bool operator==(const SignIn&) const = default;
  };

  using Completion =
      std::function<void(const PXResult& result, int err_no, const std::string& msg)>;

  static PXMoveEndService& sharedInstance();

  PXMoveEndService();
  ~PXMoveEndService();
  PXMoveEndService(const PXMoveEndService&) = delete;
  PXMoveEndService& operator=(const PXMoveEndService&) = delete;

  // Ends the running trip; nothing at all, `complete` included, without one.
  // `inBackground`: nobody waits on the window for it (the automatic end
  // near the destination, behind or in front, over whatever screen), so no
  // overlay is shown; the main loop runs on, and the first attempt goes at
  // once as for an end the person gave. An end whose first attempt is in flight is cancelled: only
  // the last call completes.
  // `complete` runs first when the trip ends here, before it is announced.
  void sendQuitRequestInBackground(bool inBackground, Completion complete);
  // Ends the trip on the phone and announces it.
  void realQuitMove();
  // The person went on from the trip screen to the alarm while waiting for
  // the end: the overlay goes, so that nothing stands between them and the
  // alarm screen. The end goes on, and the trip ends here as it would have.
  void stopCoveringForAlarm();
  // Ends on the server, as `signIn`, a trip it runs that the phone does not
  // (its start was answered after another trip had been prepared here, or
  // after a sign-out; the server names it at an activation). The phone's own
  // trip is never ended this way (a server naming it twice), nor touched,
  // and nothing is announced or shown; the request is kept until answered.
  // A trip whose end is owed already (given here, in this run or an earlier
  // one, and not yet delivered) or delivered in this run is left to that
  // end: the server is never asked twice under two keys. While a start is
  // in flight, or the launch is taking up what an earlier run owed, the end
  // waits until every start has been answered (a later start may be
  // answered with the same trip, which the phone then runs) and the owed
  // ends are known.
  void endStartedTrip(int32_t moveId, const SignIn& signIn);
  // A trip start is sent: it counts as in flight until the returned mark is
  // destroyed (with the request's callbacks, answered or dropped).
  std::shared_ptr<void> startInFlight();
  // The person signs out: a running trip ends now, on the phone and (as not
  // arrived, with the person's sign-in) on the server, so guardians never
  // follow a trip nobody can end; a start still in flight finds the trip
  // context changed and ends its trip when answered.
  void endForSignOut();

  // Takes up what an earlier run (killed, or ended before an answer) owed
  // guardians and had not delivered: a trip's delays and new estimates, its
  // end, an answer to a guardian. Each is sent again in this run while
  // delivery is open, like a new one. Once at launch.
  static void adoptSavedRequests();
  // Whether `url` is one of those.
  static bool isOwedToGuardians(std::string_view url);

  // The overlay text for a trip of `type` (1 walk, 2 car ride, else neither named).
  static std::string quitText(int type);
  // The server's word ended a trip of `type` on the phone: the person is
  // told that nobody follows it any more (endedByServerText(type)).
  static void tellEndedByServer(int type);
  static std::string endedByServerText(int type);
  // Told, again in turn for as long as it is so, when an end cannot be
  // written to the phone: the trip stays shown running until it is stored or
  // delivered.
  static constexpr char kEndNotStoredText[] = "退出保护模式的请求未能存入手机，送达前请勿关闭应用";

 private:
  // Sends an end that nobody waits for, kept until answered; under
  // `idempotencyKey` when it replaces an end of the same trip.
  static void sendKeptEnd(int32_t moveId, PXParams params, const SignIn& signIn,
                          std::string idempotencyKey = {});
  // Whether `request` is a delay or an estimate of trip `moveId`.
  static bool isChangeOf(const PXGenericRequest& request, int32_t moveId);
  // How an end of trip `moveId` is sent: never before an attempt of the
  // trip's changes on its way, superseding the others, and nothing more about
  // the trip once it is delivered.
  static PXOwedRequests::Handlers endHandlers(int32_t moveId);
  // The handlers of a request an earlier run left, taken up at launch.
  static PXOwedRequests::Handlers savedRequestHandlers(const PXGenericRequest& request);

  // The end the person waits for (quitKey_): the trip ends here once its
  // first outcome has come and it is stored or delivered.
  struct Quit {
    Completion complete;
    PXResult result;
    int errNo = 0;
    std::string message;
    bool outcome = false;
    bool delivered = false;
    bool toldNotStored = false;
    bool sending = false;  // inside sendNow()
    kit::OneShotTimer bound;
  };
  void finishQuit();
  // The end the person waits for lives only in memory: not stored, not delivered.
  bool endOnlyInMemory() const;

  void startAnswered();
  // The launch's take-up of what an earlier run owed has ended.
  void takeUpDone();
  // No start is in flight and no take-up runs: whether a trip's end is owed
  // is known.
  bool mayEndStartedTrips() const { return startsInFlight_ == 0 && takeUpsInFlight_ == 0; }
  // Ends the orphaned starts' trips once no start is in flight.
  void endOrphanedTrips();

  uint64_t quitKey_ = 0;  // the end (PXOwedRequests) until the trip ends here
  std::unique_ptr<Quit> quit_;
  int startsInFlight_ = 0;
  int takeUpsInFlight_ = 0;
  std::vector<std::pair<int32_t, SignIn>> orphanedTrips_;
  kit::WeakPtrFactory<PXMoveEndService> weakFactory_{this};  // Last member.
};
