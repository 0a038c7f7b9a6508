#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/location/PXUserLocInfo.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Time.h"
#include "kit/base/Value.h"
#include "kit/base/WeakPtr.h"
#include "kit/services/Location.h"

// The one record, per process, of the protected trip running on this phone
// and of the phone's latest position. It survives restarts through the user
// default "PX_MOVE_CONTEXT", written when a trip has started, at every reset
// and when the application terminates. The position is kept for the person
// signed in: a change of person (a sign-in of another, a sign-out, a lost
// sign-in) forgets it with its place names (a recent fix of this run stays:
// it is where the phone is), and a saved one comes back only for the person
// it was saved for. Main thread only.
class PXMoveContext {
 public:
  static constexpr char kDefaultsKey[] = "PX_MOVE_CONTEXT";

  static PXMoveContext& sharedInstance();

  // Restores the saved trip and starts observing termination, sign-in loss
  // (a running trip ends as at a sign-out, before the sign-in goes), a
  // change of user and the server's latest trip id.
  PXMoveContext();
  ~PXMoveContext();
  PXMoveContext(const PXMoveContext&) = delete;
  PXMoveContext& operator=(const PXMoveContext&) = delete;

  // Start-up calls it so that the context exists from launch on; restoring
  // already happened on creation.
  void restoreContext() {}

  // The trip a request about one is for: <id> of `url` "move/<id>/<what>"
  // when its <what> is `what` (0 for the notes made without a trip);
  // nullopt for any other address.
  static std::optional<int32_t> tripOfRequest(std::string_view url, std::string_view what);

  // This run has delivered the end of trip `moveId`: nothing more is sent
  // about it (a delay or an estimate still owed lands after its end).
  void noteEndDelivered(int32_t moveId) { endsDelivered_.insert(moveId); }
  bool isEndDelivered(int32_t moveId) const { return endsDelivered_.contains(moveId); }

  // Above 0 while a trip runs.
  int32_t move_id() const { return move_id_; }
  void setMove_id(int32_t moveId) { move_id_ = moveId; }
  bool isMoving() const { return move_id_ > 0; }
  // 1 walk at night, 2 car ride at night; -1 after a reset, 0 before any.
  int32_t type() const { return type_; }
  void setType(int32_t type) { type_ = type; }
  int32_t delay_times() const { return delay_times_; }
  void setDelay_times(int32_t n) { delay_times_ = n; }
  int32_t expect() const { return expect_; }
  void setExpect(int32_t seconds) { expect_ = seconds; }
  int32_t latest_expect() const { return latest_expect_; }
  void setLatest_expect(int32_t seconds) { latest_expect_ = seconds; }
  int32_t start_time() const { return start_time_; }
  void setStart_time(int32_t secondsSince1970) { start_time_ = secondsSince1970; }
  // Now minus start_time, in whole seconds; 0 for a trip without a start
  // time (one adopted from the server), which has used no time known here.
  int32_t time_used() const;
  int32_t drawed_locs_count() const { return drawed_locs_count_; }
  void setDrawed_locs_count(int32_t n) { drawed_locs_count_ = n; }
  bool on_car_reminded() const { return on_car_reminded_; }
  void setOn_car_reminded(bool reminded) { on_car_reminded_ = reminded; }
  bool will_arrive_reminded() const { return will_arrive_reminded_; }
  void setWill_arrive_reminded(bool reminded) { will_arrive_reminded_ = reminded; }
  bool is_arrived() const { return is_arrived_; }
  void setIs_arrived(bool arrived) { is_arrived_ = arrived; }
  // The person raised the alarm (发送) during the running trip: the
  // near-destination countdown never ends it as arrived. Saved on the next
  // turn of the main loop, after the alarm's first attempt has left.
  void noteAlarmRaised();
  bool alarm_raised() const { return move_id_ > 0 && alarmMoveId_ == move_id_; }
  // The trip the last lost sign-in (replaced elsewhere, refused) ended here,
  // 0 when none ran; forgotten when someone signs in, never saved. What its
  // person presses in that second (the alarm) still belongs to that trip.
  int32_t tripOfLostSignIn() const { return tripOfLostSignIn_; }

  const std::optional<PXUserLocInfo>& to_pos() const { return to_pos_; }
  void setTo_pos(std::optional<PXUserLocInfo> position) { to_pos_ = std::move(position); }

  // How old a fix of this run may be and still tell someone else (the
  // police, a guardian) where the phone is now.
  static constexpr kit::TimeDelta kRecentFixAge = kit::seconds(180);
  // How far (map units) from a fix the place names of a position still name
  // the fix's place.
  static constexpr double kPlaceNameReach = 200;

  // The newest accepted raw device fix (WGS-84); none before the first, also
  // after a restart when none had been saved for the person signed in, and
  // after a change of person unless it was recent. One an earlier run saved
  // may centre a map; it never says where the phone is now (recentFix()).
  const std::optional<kit::Location>& location() const { return location_; }
  // A fix of this run. One without a time of its own, or with one later
  // than now, is taken as of now.
  void setLocation(std::optional<kit::Location> location);
  // The newest fix of this run when it is at most kRecentFixAge old, with
  // the time it was taken; never one an earlier run saved.
  std::optional<kit::Location> recentFix() const;
  // Where the phone is now, for whoever is told: recentFix() as the server
  // sees positions, stamped with the fix's own time, with the place names of
  // the current position when this run set it within kRecentFixAge and
  // kPlaceNameReach of the fix; nullopt without a recent fix.
  std::optional<PXUserLocInfo> recentPosition() const;
  // recentPosition()'s dictionary, or an empty one (no position) without it.
  kit::Value recentPositionParameter() const;
  // A fix as the server sees positions: GCJ-02, altitude and accuracy;
  // stamped now, names empty.
  static PXUserLocInfo positionOfFix(const kit::Location& fix);

  // The person's latest position with its names, as of its own time; a
  // position holding only the current time when none is known. Never
  // nothing. It may be one an earlier run saved: it may centre a map or name
  // a city to start from, and what tells someone where the phone is now
  // takes recentPosition().
  PXUserLocInfo curr_pos() const;
  bool hasCurrPos() const { return curr_pos_.has_value(); }
  // During a trip the position is first offered to the track.
  void setCurr_pos(PXUserLocInfo position);

  // The trip's track: position dictionaries, oldest first.
  const kit::Value::Array& move_locs() const { return move_locs_; }
  // Appends the position unless it lies within 20 map units of the last one appended.
  void addMoveLoc(const PXUserLocInfo& position);

  // The server form: "move_id", "to_pos", "delay_times", "expect",
  // "latest_expect", "time_used", "start_time", "type".
  kit::Value toDictionary() const;
  // The server form's values under `keys`, in their order; an unknown key and
  // a number whose integer value is 0 are left out. Requests send it as their
  // "context".
  kit::Value toDictionaryWithKeys(const std::vector<std::string>& keys) const;
  // The saved form: the server form and the position, track and flags, with
  // whom the position was kept for (kPositionOwnerKey: their user id, "" for
  // nobody signed in).
  kit::Value toDefaultsDictionary() const;
  static constexpr char kPositionOwnerKey[] = "position_owner";

  // Ends the trip locally; the position survives. Then saves.
  void resetContext();
  // Forgets the position, its place names and any fix but a recent one of
  // this run, then saves: they were kept for the person who is no longer
  // signed in.
  void forgetPosition();
  // Writes the saved form to the user defaults and flushes them.
  void synchronize();
  // "MOVE_ID_CHANGE" with {"move_id": move_id}.
  void postMoveIdChangeNotification();

  // The activation answer's "GET_LATEST_MOVE_ID" carries, under this key, the
  // trip this phone ran when its request left (absent: none). Its "no trip"
  // speaks only of that trip: a trip started since, or whose start was on
  // its way then, may have started at the server after it answered.
  static constexpr char kAskedDuringMoveIdKey[] = "move_id_when_asked";
  // The server's word ended trip `moveId` of `type` here (it runs none): the
  // trip-end service fills it in to tell the person. Without it nobody is told.
  std::function<void(int32_t moveId, int32_t type)> onEndedByServer;

  // The server runs trip `moveId` while this phone runs none: the trip-end
  // service fills it in to end it there, unless its end is owed already (the
  // trip ended here, its end not yet delivered). Nothing runs here for it.
  std::function<void(int32_t moveId)> onQuitUnknownTrip;
  // The person signs out, or their sign-in is lost or moved to another
  // account (called while the sign-in is still stored): the trip-end
  // service fills it in to end a running trip for that person.
  // Without it the trip is only forgotten here.
  std::function<void()> onSignOut;
  void willSignOut() {
    if (onSignOut) {
      onSignOut();
    } else {
      resetContext();
    }
  }

 private:
  void restore();
  void didGetLatestMoveId(const kit::Notification& notification);

  int32_t delay_times_ = 0;
  int32_t expect_ = 0;
  int32_t latest_expect_ = 0;
  int32_t start_time_ = 0;
  int32_t type_ = 0;
  int32_t move_id_ = 0;
  int32_t drawed_locs_count_ = 0;
  std::optional<PXUserLocInfo> curr_pos_;
  std::optional<PXUserLocInfo> to_pos_;
  std::optional<kit::Location> location_;
  bool locationOfThisRun_ = false;
  // When this run set curr_pos_; none for one an earlier run saved.
  std::optional<kit::Time> currPosSetAt_;
  kit::Value::Array move_locs_;
  bool on_car_reminded_ = false;
  bool will_arrive_reminded_ = false;
  bool is_arrived_ = false;
  int32_t alarmMoveId_ = 0;  // the trip the alarm was raised in (0: none)
  int32_t tripOfLostSignIn_ = 0;
  std::set<int32_t> endsDelivered_;
  std::optional<PXUserLocInfo> lastCurrPos_;
  std::vector<kit::ObserverToken> observers_;
  kit::WeakPtrFactory<PXMoveContext> weakFactory_{this};  // Last member.
};
