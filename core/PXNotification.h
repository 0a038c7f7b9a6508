#pragma once

// Names of the application's own notifications, posted through
// kit::NotificationCenter::defaultCenter().
namespace PXNotification {

inline constexpr char kMoveIdChange[] = "MOVE_ID_CHANGE";
inline constexpr char kLocationUpdate[] = "LOCATION_UPDATE";
inline constexpr char kGetLatestMoveId[] = "GET_LATEST_MOVE_ID";
inline constexpr char kUserMustLogin[] = "USER_MUST_LOGIN";
inline constexpr char kUserInvalid[] = "USER_INVALID";
inline constexpr char kUserIdChange[] = "USER_ID_CHANGE";
inline constexpr char kHomeNewsLoad[] = "HOME_NEWS_LOAD";

}  // namespace PXNotification
