#include "core/move/PXMoveContext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/PXNotification.h"
#include "core/location/PXCoorUtil.h"
#include "core/location/PXRecordFields.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/base/UserDefaults.h"

namespace {

constexpr double kTrackSpacing = 20;  // map units

// Whom a position kept now is kept for: the person signed in, "" for nobody.
std::string signedInPerson() { return PXLiteStorage::sharedInstance().user_id().value_or(""); }

int32_t wholeNumber(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace

PXMoveContext& PXMoveContext::sharedInstance() { return kit::AppContext::current().singleton<PXMoveContext>(); }

PXMoveContext::PXMoveContext() {
  // Made first, so that it outlives this context, which asks it who is signed in.
  PXLiteStorage::sharedInstance();
  restore();
  kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
  // Safe: the tokens are members; they remove the observations with this object.
  for (const char* end : {kit::ApplicationNotification::kShouldSaveBeforeTerminate,
                          kit::ApplicationNotification::kWillTerminate}) {
    observers_.push_back(center.addObserver(end, [this](const kit::Notification&) { synchronize(); }));
  }
  observers_.push_back(center.addObserver(PXNotification::kGetLatestMoveId, [this](const kit::Notification& n) {
    didGetLatestMoveId(n);
  }));
  // Every road that ends a sign-in ends a running trip as a sign-out does,
  // as the trip's person, while their sign-in is still stored.
  observers_.push_back(
      center.addObserver(PXNotification::kSignInWillEnd, [this](const kit::Notification&) {
        tripOfLostSignIn_ = isMoving() ? move_id_ : 0;
        if (isMoving()) willSignOut();
      }));
  // Where the phone was is the last person's: the next one never sends it.
  observers_.push_back(
      center.addObserver(PXNotification::kSignedInPersonChange, [this](const kit::Notification&) {
        if (!signedInPerson().empty()) tripOfLostSignIn_ = 0;
        forgetPosition();
      }));
  observers_.push_back(
      center.addObserver(PXNotification::kUserMustLogin, [this](const kit::Notification&) { resetContext(); }));
  observers_.push_back(
      center.addObserver(PXNotification::kUserIdChange, [this](const kit::Notification&) { resetContext(); }));
}

PXMoveContext::~PXMoveContext() = default;

std::optional<int32_t> PXMoveContext::tripOfRequest(std::string_view url, std::string_view what) {
  constexpr std::string_view kMove = "move/";
  if (!url.starts_with(kMove)) return std::nullopt;
  url.remove_prefix(kMove.size());
  const size_t slash = url.find('/');
  if (slash == 0 || slash == std::string_view::npos || url.substr(slash + 1) != what) return std::nullopt;
  const std::string_view digits = url.substr(0, slash);
  if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  int32_t moveId = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), moveId);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return moveId;
}

void PXMoveContext::restore() {
  move_locs_.clear();
  const kit::Value saved = kit::UserDefaults::standard().objectForKey(kDefaultsKey);
  if (!saved.isDictionary()) return;
  using PXRecordFields::read;
  read(saved, "move_id", move_id_);
  read(saved, "delay_times", delay_times_);
  read(saved, "expect", expect_);
  read(saved, "latest_expect", latest_expect_);
  read(saved, "start_time", start_time_);
  read(saved, "type", type_);
  read(saved, "drawed_locs_count", drawed_locs_count_);
  // A saved empty "to_pos" comes back as a position without coordinates.
  if (const kit::Value* toPos = saved.find("to_pos"); toPos && toPos->isDictionary()) {
    to_pos_ = PXUserLocInfo::infoWithDictionary(*toPos);
  }
  for (const kit::Value& position : saved["move_locs"].asArray()) move_locs_.push_back(position);
  on_car_reminded_ = saved["on_car_reminded"].boolValue();
  will_arrive_reminded_ = saved["will_arrive_reminded"].boolValue();
  is_arrived_ = saved["is_arrived"].boolValue();
  read(saved, "alarm_move_id", alarmMoveId_);
  // The position comes back only for the person it was kept for; one saved
  // without its owner (an older version) is nobody's to use.
  const kit::Value* owner = saved.find(kPositionOwnerKey);
  if (!owner || !owner->isString() || owner->asString() != signedInPerson()) return;
  if (const kit::Value* currPos = saved.find("curr_pos"); currPos && currPos->isDictionary()) {
    curr_pos_ = PXUserLocInfo::infoWithDictionary(*currPos);
  }
  // A state saved before the first fix holds (0, 0): that is no position, and
  // taking it for one would put the phone in the ocean off Africa.
  kit::Location location;
  read(saved, "lat", location.coordinate.latitude);
  read(saved, "lng", location.coordinate.longitude);
  if (location.coordinate.latitude != 0 || location.coordinate.longitude != 0) location_ = location;
  on_car_reminded_ = saved["on_car_reminded"].boolValue();
  will_arrive_reminded_ = saved["will_arrive_reminded"].boolValue();
  is_arrived_ = saved["is_arrived"].boolValue();
}

int32_t PXMoveContext::time_used() const {
  return start_time_ == 0 ? 0 : PXRecordFields::nowInWholeSeconds() - start_time_;
}

PXUserLocInfo PXMoveContext::curr_pos() const {
  if (!curr_pos_) return PXUserLocInfo::infoWithDictionary(kit::Value{{"time", PXRecordFields::nowInWholeSeconds()}});
  return *curr_pos_;
}

void PXMoveContext::setCurr_pos(PXUserLocInfo position) {
  if (isMoving()) addMoveLoc(position);
  curr_pos_ = std::move(position);
  currPosSetAt_ = kit::Time::now();
}

void PXMoveContext::setLocation(std::optional<kit::Location> location) {
  // A receiver's clock may be unset or ahead of ours; the fix is then as old
  // as its arrival.
  const kit::Time now = kit::Time::now();
  if (location && (location->timestamp <= kit::Time() || location->timestamp > now)) location->timestamp = now;
  location_ = std::move(location);
  locationOfThisRun_ = location_.has_value();
}

std::optional<kit::Location> PXMoveContext::recentFix() const {
  if (!location_ || !locationOfThisRun_ || kit::Time::now() - location_->timestamp > kRecentFixAge) {
    return std::nullopt;
  }
  return location_;
}

PXUserLocInfo PXMoveContext::positionOfFix(const kit::Location& fix) {
  PXUserLocInfo position = PXUserLocInfo::create(PXCoorUtil::wgs2gcj(fix.coordinate));
  position.alt = wholeNumber(fix.altitude);
  position.degree = wholeNumber(std::max(fix.horizontalAccuracy, fix.verticalAccuracy));
  return position;
}

std::optional<PXUserLocInfo> PXMoveContext::recentPosition() const {
  const std::optional<kit::Location> fix = recentFix();
  if (!fix) return std::nullopt;
  PXUserLocInfo position = positionOfFix(*fix);
  position.time = static_cast<int32_t>(
      std::clamp<int64_t>(fix->timestamp.wholeSecondsSince1970(), 0, std::numeric_limits<int32_t>::max()));
  // The names were looked up for a position of this run near the fix; a
  // place an earlier run saved, or one far off (a trip's chosen start), is
  // not where the phone is.
  if (curr_pos_ && currPosSetAt_ && kit::Time::now() - *currPosSetAt_ <= kRecentFixAge &&
      PXCoorUtil::distanceFromCoordinate(curr_pos_->coordinate(), position.coordinate()) <= kPlaceNameReach) {
    position.loc_name = curr_pos_->loc_name;
    position.city_name = curr_pos_->city_name;
  }
  return position;
}

kit::Value PXMoveContext::recentPositionParameter() const {
  const std::optional<PXUserLocInfo> position = recentPosition();
  return position ? position->toDictionary() : kit::Value::dictionary();
}

void PXMoveContext::addMoveLoc(const PXUserLocInfo& position) {
  const kit::LocationCoordinate2D last = lastCurrPos_ ? lastCurrPos_->coordinate() : kit::LocationCoordinate2D{};
  if (PXCoorUtil::distanceFromCoordinate(last, position.coordinate()) < kTrackSpacing) return;
  move_locs_.push_back(position.toDictionary());
  lastCurrPos_ = position;
}

kit::Value PXMoveContext::toDictionary() const {
  return {
      {"move_id", move_id_},
      {"to_pos", to_pos_ ? to_pos_->toDictionary() : kit::Value::dictionary()},
      {"delay_times", delay_times_},
      {"expect", expect_},
      {"latest_expect", latest_expect_},
      {"time_used", time_used()},
      {"start_time", start_time_},
      {"type", type_},
  };
}

kit::Value PXMoveContext::toDictionaryWithKeys(const std::vector<std::string>& keys) const {
  const kit::Value form = toDictionary();
  kit::Value chosen = kit::Value::dictionary();
  for (const std::string& key : keys) {
    const kit::Value* value = form.find(key);
    if (!value || (value->isNumber() && value->intValue() == 0)) continue;
    chosen.set(key, *value);
  }
  return chosen;
}

kit::Value PXMoveContext::toDefaultsDictionary() const {
  kit::Value saved = toDictionary();
  saved.set(kPositionOwnerKey, signedInPerson());
  if (curr_pos_) saved.set("curr_pos", curr_pos_->toDictionary());
  saved.set("move_locs", move_locs_);
  saved.set("drawed_locs_count", drawed_locs_count_);
  saved.set("lat", location_ ? location_->coordinate.latitude : 0.0);
  saved.set("lng", location_ ? location_->coordinate.longitude : 0.0);
  saved.set("on_car_reminded", on_car_reminded_);
  saved.set("will_arrive_reminded", will_arrive_reminded_);
  saved.set("is_arrived", is_arrived_);
  saved.set("alarm_move_id", alarmMoveId_);
  return saved;
}

void PXMoveContext::noteAlarmRaised() {
  if (!isMoving()) return;
  alarmMoveId_ = move_id_;
  // A restart during the trip still knows of the alarm. Written on a later
  // turn: the alarm's first attempt, which leaves in this one, waits for no
  // write of the trip's.
  kit::MainQueue::post([weak = weakFactory_.weakPtr()] {
    if (weak) weak->synchronize();
  });
}

void PXMoveContext::resetContext() {
  move_id_ = 0;
  to_pos_.reset();
  delay_times_ = 0;
  expect_ = 0;
  latest_expect_ = 0;
  start_time_ = 0;
  type_ = -1;
  on_car_reminded_ = false;
  will_arrive_reminded_ = false;
  drawed_locs_count_ = 0;
  lastCurrPos_.reset();
  is_arrived_ = false;
  alarmMoveId_ = 0;
  move_locs_.clear();
  synchronize();
}

void PXMoveContext::forgetPosition() {
  curr_pos_.reset();
  currPosSetAt_.reset();
  // A fix recent enough to say where the phone is now is the phone's reading,
  // not the last person's keeping; any other goes.
  if (!recentFix()) {
    location_.reset();
    locationOfThisRun_ = false;
  }
  synchronize();
}

void PXMoveContext::synchronize() {
  kit::UserDefaults& defaults = kit::UserDefaults::standard();
  defaults.setObject(kDefaultsKey, toDefaultsDictionary());
  defaults.synchronize();  // the outcome is not ours to act on
}

void PXMoveContext::postMoveIdChangeNotification() {
  kit::NotificationCenter::defaultCenter().post(PXNotification::kMoveIdChange, kit::Value{{"move_id", move_id_}});
}

void PXMoveContext::didGetLatestMoveId(const kit::Notification& notification) {
  const kit::Value* latest = notification.userInfo.find("latest_move_id");
  if (!latest || latest->isNull()) return;
  int32_t latestMoveId = 0;
  PXRecordFields::read(notification.userInfo, "latest_move_id", latestMoveId);
  if (latestMoveId >= 1 && move_id_ == 0) {
    // The server runs a trip this phone does not run: it is never resumed
    // here, nor shown running while its end goes.
    if (onQuitUnknownTrip) {
      onQuitUnknownTrip(latestMoveId);
    } else {
      KIT_LOG(kWarning) << "trip " << latestMoveId << " is running on the server and no one can end it";
    }
  } else if (latestMoveId == 0 && move_id_ != 0) {
    int32_t askedDuring = 0;
    PXRecordFields::read(notification.userInfo, kAskedDuringMoveIdKey, askedDuring);
    if (askedDuring != move_id_) {
      KIT_LOG(kInfo) << "an activation asked before trip " << move_id_
                     << " started says the server runs no trip: it says nothing of this one";
      return;
    }
    const int32_t moveId = move_id_;
    const int32_t type = type_;
    resetContext();
    postMoveIdChangeNotification();
    // Announced as any end, so that the trip's screen closes.
    kit::NotificationCenter::defaultCenter().post(PXNotification::kForceMoveDone,
                                                  kit::Value{{"move_id", moveId}, {"move_type", type}});
    if (onEndedByServer) onEndedByServer(moveId, type);
  }
}
