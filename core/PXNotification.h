#pragma once

// Names of the application's own notifications, posted through
// kit::NotificationCenter::defaultCenter().
namespace PXNotification {

inline constexpr char kMoveIdChange[] = "MOVE_ID_CHANGE";
inline constexpr char kLocationUpdate[] = "LOCATION_UPDATE";
inline constexpr char kGetLatestMoveId[] = "GET_LATEST_MOVE_ID";
inline constexpr char kMoveReschedule[] = "MOVE_RESCHEDULE";
inline constexpr char kForceMoveDone[] = "FORCE_MOVE_DONE";
inline constexpr char kUserMustLogin[] = "USER_MUST_LOGIN";
// The signed-in user's phone number was changed; userInfo {"phone_number": new number}.
inline constexpr char kChangePhoneNumberSuccess[] = "CHANGE_PHONENUMBER_SUCCESS";
inline constexpr char kUserInvalid[] = "USER_INVALID";
inline constexpr char kUserIdChange[] = "USER_ID_CHANGE";
// The stored user id changed: a sign-in of another person, a sign-out or a
// lost sign-in. Posted by the settings store, before the new person's details
// are stored; whatever was kept for the person before is dropped on it.
inline constexpr char kSignedInPersonChange[] = "SIGNED_IN_PERSON_CHANGE";
// The sign-in is about to be lost (signed in elsewhere, refused): posted by
// the settings store while the person's id and token are still stored.
inline constexpr char kSignInWillEnd[] = "SIGN_IN_WILL_END";
inline constexpr char kHomeNewsLoad[] = "HOME_NEWS_LOAD";
inline constexpr char kUpgradeNotification[] = "UPGRADE_NOTIFICATION";
inline constexpr char kNewMessage[] = "NEW_MESSAGE";
// The alarm screen (with its message sheet) came on top, or has left the top;
// userInfo {"open": bool}. Posted by PXAlarmGate.
inline constexpr char kAlarmGateChange[] = "ALARM_GATE_CHANGE";
inline constexpr char kNewTrack[] = "NEW_TRACK";
inline constexpr char kTrackOver[] = "TRACK_OVER";
inline constexpr char kTrackChange[] = "TRACK_CHANGE";
inline constexpr char kIdAuthSuccess[] = "ID_AUTH_SUCCESS";
inline constexpr char kMoveCarStatusRefresh[] = "MOVE_CAR_STATUS_REFRESH";
inline constexpr char kCarVerifyResult[] = "CAR_VERIFY_RESULT";
inline constexpr char kMoveCarComment[] = "MOVE_CAR_COMMENT";
// A violation binding or result changed the queried cars; the list reloads.
inline constexpr char kVehicleListRefresh[] = "VEHICLE_LIST_REFRESH";
// The object is the number of the user's cars after the addition.
inline constexpr char kAddCarSuccess[] = "ADD_CAR_SUCCESS";
// The object is the number of the user's cars left after the removal.
inline constexpr char kRemoveCarSuccess[] = "REMOVE_CAR_SUCCESS";
// {"item_id"}: the server accepted a clue on that wanted person.
inline constexpr char kSubmitCluesSuccess[] = "SUBMIT_CLUES_SUCCESS";

}  // namespace PXNotification
