#pragma once

#include <atomic>
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "kit/base/NotificationCenter.h"
#include "kit/base/Value.h"

namespace kit {
class UserDefaults;
}

// The process-wide store of the application's settings and sign-in state. Each
// value lives in memory and under its own key of the user defaults: creation
// loads them all, getters answer memory, setters write memory and the defaults
// at once; the defaults reach the disk on synchronize() (after a sign-in, at
// termination, ...) and, for whatever a setter changed, on the main loop's next
// turn, so that a crash loses no value set before it. A stored value of the
// wrong kind reads as the default.
//
// Getters and setters may be called from any thread (the lazy start-up and the
// retry queue read and write from the worker queue).
//
//   PXLiteStorage& store = PXLiteStorage::sharedInstance();
//   store.setUser_id("L1001");
//   store.synchronize();
class PXLiteStorage {
 public:
  using Text = std::optional<std::string>;

  static PXLiteStorage& sharedInstance();

  PXLiteStorage();
  ~PXLiteStorage();
  PXLiteStorage(const PXLiteStorage&) = delete;
  PXLiteStorage& operator=(const PXLiteStorage&) = delete;

  // Texts; nullopt when absent. Setting nullopt removes the key.
  Text user_id() const { return text(kUserId); }
  // A change of user id posts kSignedInPersonChange on the main thread, so
  // that everything kept for a person can drop it. The person's details (name,
  // phone, gender, avatar, secret code, real name, the licence last typed)
  // stay over a sign-out, and are dropped before another person's id is
  // stored: they belong to the person they were stored for. Details without
  // a known owner are dropped at the next sign-in. The last walk's start
  // (city_name, lat, lng) goes at every change, a sign-out included.
  void setUser_id(const Text& value);
  Text token() const { return text(kToken); }
  void setToken(const Text& value) { setText(kToken, value); }
  Text udid() const { return text(kUdid); }
  void setUdid(const Text& value) { setText(kUdid, value); }
  Text user_name() const { return text(kUserName); }
  void setUser_name(const Text& value) { setText(kUserName, value); }
  Text user_avatar() const { return text(kUserAvatar); }
  void setUser_avatar(const Text& value) { setText(kUserAvatar, value); }
  Text ignore_upgrade_version() const { return text(kIgnoreUpgradeVersion); }
  void setIgnore_upgrade_version(const Text& value) { setText(kIgnoreUpgradeVersion, value); }
  Text city_name() const { return text(kCityName); }
  void setCity_name(const Text& value) { setText(kCityName, value); }
  Text phone() const { return text(kPhone); }
  void setPhone(const Text& value) { setText(kPhone, value); }
  Text signal() const { return text(kSignal); }
  void setSignal(const Text& value) { setText(kSignal, value); }
  Text alarm_sms_number() const { return text(kAlarmSmsNumber); }
  void setAlarm_sms_number(const Text& value) { setText(kAlarmSmsNumber, value); }
  Text alarm_sms_text() const { return text(kAlarmSmsText); }
  void setAlarm_sms_text(const Text& value) { setText(kAlarmSmsText, value); }
  Text alarm_sms_text2() const { return text(kAlarmSmsText2); }
  void setAlarm_sms_text2(const Text& value) { setText(kAlarmSmsText2, value); }
  // Setting nullopt clears the value in memory but keeps the stored text.
  Text user_real_name() const { return text(kUserRealName); }
  void setUser_real_name(const Text& value);

  // The base URL of the application server (ending in "/"): the stored
  // "domain", else the production server. The default is not stored.
  std::string domain_server() const;
  void setDomain_server(const Text& value) { setText(kDomain, value); }

  // Numbers and flags, stored as their decimal texts ("30.25", "1", "0");
  // stored numbers read the same.
  double lat() const { return number(kLat).doubleValue(); }
  void setLat(double value) { setNumber(kLat, value); }
  double lng() const { return number(kLng).doubleValue(); }
  void setLng(double value) { setNumber(kLng, value); }
  int64_t gender() const { return number(kGender).intValue(); }  // 1: male
  void setGender(int64_t value) { setNumber(kGender, value); }
  int64_t min_finish_move_id() const { return number(kMinFinishMoveId).intValue(); }
  void setMin_finish_move_id(int64_t value) { setNumber(kMinFinishMoveId, value); }
  bool map_tip_longpress() const { return number(kMapTipLongpress).boolValue(); }
  void setMap_tip_longpress(bool value) { setNumber(kMapTipLongpress, value); }
  bool location_permission_requested() const { return number(kLocationPermissionRequested).boolValue(); }
  void setLocation_permission_requested(bool value) { setNumber(kLocationPermissionRequested, value); }
  bool is_user_kicked() const { return number(kUserKicked).boolValue(); }
  void setIs_user_kicked(bool value) { setNumber(kUserKicked, value); }
  // The sign-in is lost: the user counts as kicked, and the user id and token go.
  // First, while they are still stored, kSignInWillEnd is posted (on the main
  // thread, when someone is signed in): what is kept for the person (a
  // running trip) ends as them. The token goes first: observers of the change
  // of person find nobody signed in.
  void endSignIn();

  // Whether start-up has set up the configuration database for this short
  // version (stored per version). Setting stores "1" whatever the value.
  bool is_version_inited() const;
  void setIs_version_inited(bool value);

  // A dictionary for any module's use; the defaults see it on synchronize().
  kit::Dictionary globalLiteStorage() const;
  void setGlobalLiteStorage(kit::Dictionary value);

  // Synchronises when the application is about to terminate, and when its
  // end begins, before anything holds the end up.
  void setupLiteStorage();
  void onAppTerminal();
  // Writes globalLiteStorage under "global_storage" and flushes the defaults to disk.
  void synchronize();

  // Unsent move-car comments, a keyed archive of the records' values under
  // their request's id (sid). Each writer's are kept for one request at a
  // time: storing a writer's comments for a request drops those the same
  // writer kept for another, never another writer's (the records name their
  // writer under "writer"). Without a writer given, the signed-in person is it.
  Text getMoveCarLastSid() const;
  void setMoveCarLastSid(const Text& sid);
  std::optional<kit::Value> getMoveCarCommentFailedData(const Text& sid) const;
  void removeMoveCarCommentFailedData(const Text& sid);
  void setMoveCarCommentFailedData(const std::optional<kit::Value::Array>& comments, const Text& sid);
  void setMoveCarCommentFailedData(const std::optional<kit::Value::Array>& comments, const Text& sid,
                                   const Text& writer);
  // Stores the comments of a request as they are (none: removes them), with
  // no effect on any other request's.
  void replaceMoveCarCommentFailedData(const kit::Value::Array& comments, const Text& sid);

  // The cached result of a vehicle's violation query, one entry per plate
  // number (`key`), kept apart from every other key: any plate text is safe.
  std::optional<kit::Dictionary> getViolatonResultData(const Text& key) const;
  void setViolationResultData(const Text& key, std::optional<kit::Dictionary> result);
  // The user-default key of a plate's cached result.
  static std::string violationResultKey(const std::string& plate);

  // The driving licence last queried and the user's own bound licence.
  void setLicenseNumber(const Text& number);
  Text getLicenseNumber() const;
  void setlicenseArchiveNumber(const Text& number);
  Text getLicenseArchiveNumber() const;
  // The own licence is kept with the id of the user signed in when it was
  // stored; it reads as absent for anyone else.
  void setMyDriveLicenseInfo(const std::optional<kit::Dictionary>& info);
  std::optional<kit::Dictionary> getMyDriveLicenseInfo() const;
  void clearMyDriveLicenseInfo();

  // The user-default key of is_version_inited for the running short version.
  static std::string versionInitedKey();
  // Empty: nullopt, or a text that is blank after trimming white space and line ends.
  static bool isEmptyText(const Text& text);

 private:
  enum TextField {
    kUserId, kToken, kUdid, kUserName, kUserAvatar, kDomain, kIgnoreUpgradeVersion, kCityName, kPhone,
    kSignal, kUserRealName, kAlarmSmsNumber, kAlarmSmsText, kAlarmSmsText2, kDetailsOwner, kTextFieldCount
  };
  enum NumberField {
    kLat, kLng, kGender, kMapTipLongpress, kLocationPermissionRequested, kUserKicked, kMinFinishMoveId,
    kNumberFieldCount
  };

  Text text(TextField field) const;
  void setText(TextField field, const Text& value);
  kit::Value number(NumberField field) const;
  // Keeps the number and stores its description.
  void setNumber(NumberField field, kit::Value value);
  // A caller-given key that would overwrite one of the store's own settings.
  static bool isReservedKey(const std::string& key);
  // Drops from the comments kept for `sid` those of `writer` and those naming no writer.
  void dropMoveCarCommentsOf(const std::string& sid, const Text& writer);
  // Drops the person's details, kept and stored.
  void forgetPersonDetails();
  // Asks the main loop for one synchronize() soon; changes meanwhile share it.
  void scheduleFlush();

  kit::UserDefaults& defaults_;
  mutable std::mutex mutex_;  // Guards the values below.
  std::array<Text, kTextFieldCount> texts_;
  std::array<kit::Value, kNumberFieldCount> numbers_;  // each a double, an integer or a bool
  bool versionInited_ = false;
  kit::Dictionary globalLiteStorage_;
  std::mutex synchronizeMutex_;
  std::atomic<bool> flushScheduled_{false};
  kit::ObserverToken terminateObservation_;
  kit::ObserverToken saveObservation_;
};
