#include "core/storage/PXLiteStorage.h"

#include <string_view>

#include "core/PXBuildConstants.h"
#include "core/PXNotification.h"
#include "core/kit/QKUTF8.h"
#include "kit/base/AppContext.h"
#include "kit/base/Json.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/base/UserDefaults.h"

namespace {

// User-default keys, in the order of the fields.
constexpr const char* kTextKeys[] = {
    "current_user_id", "current_user_token", "current_udid", "current_user_name", "current_user_avatar",
    "domain", "ignore_upgrade_version", "last_city", "phone", "signal", "user_real_name",
    "alarm_sms_number", "alarm_sms_text", "alarm_sms_text2", "details_user_id",
};
enum class NumberKind { kDouble, kInteger, kBool };
struct NumberKey {
  const char* key;
  NumberKind kind;
};
constexpr NumberKey kNumberKeys[] = {
    {"last_lat", NumberKind::kDouble},
    {"last_lng", NumberKind::kDouble},
    {"gender", NumberKind::kInteger},
    {"map_tip_longpress", NumberKind::kBool},
    {"location_permission_requested", NumberKind::kBool},
    {"user_kicked", NumberKind::kBool},
    {"min_finish_move_id", NumberKind::kInteger},
};

constexpr char kGlobalStorageKey[] = "global_storage";
constexpr char kMoveCarLastSidKey[] = "move_car_last_sid";
// Each writer's request whose unsent move-car comments are kept: writer -> sid.
constexpr char kMoveCarLastSidsKey[] = "move_car_last_sids";
// The key under which a comment record names its writer.
constexpr char kCommentWriterKey[] = "writer";
constexpr char kLicenseNumberKey[] = "drive_license_number";
constexpr char kArchiveNumberKey[] = "drive_archive_number";
constexpr char kMyLicenseInfoKey[] = "drive_my_license_info";
// Whose licence the cached one is: the phone may change hands between sign-ins.
constexpr char kMyLicenseOwnerKey[] = "drive_my_license_user_id";
constexpr char kVersionInitedPrefix[] = "version_inited_";
// Cached violation results live under this prefix, one key per plate, apart
// from every other setting and from what other features store.
constexpr char kViolationResultPrefix[] = "violation_result/";

kit::Value numberOf(const kit::Value& stored, NumberKind kind) {
  switch (kind) {
    case NumberKind::kDouble: return kit::Value(stored.doubleValue());
    case NumberKind::kInteger: return kit::Value(stored.intValue());
    case NumberKind::kBool: return kit::Value(stored.boolValue());
  }
  return kit::Value();
}

}  // namespace

PXLiteStorage& PXLiteStorage::sharedInstance() { return kit::AppContext::current().singleton<PXLiteStorage>(); }

PXLiteStorage::PXLiteStorage() : defaults_(kit::UserDefaults::standard()) {
  for (int field = 0; field < kTextFieldCount; ++field) {
    const kit::Value stored = defaults_.objectForKey(kTextKeys[field]);
    if (stored.isString()) {
      texts_[field] = stored.asString();
    } else if (!stored.isNull()) {
      KIT_LOG(kWarning) << "setting " << kTextKeys[field] << " is not a text; using its default";
    }
  }
  for (int field = 0; field < kNumberFieldCount; ++field) {
    numbers_[field] = numberOf(defaults_.objectForKey(kNumberKeys[field].key), kNumberKeys[field].kind);
  }
  // Details stored before their owner was kept are the signed-in person's.
  if (!texts_[kDetailsOwner] && texts_[kUserId]) {
    texts_[kDetailsOwner] = texts_[kUserId];
    defaults_.setObject(kTextKeys[kDetailsOwner], kit::Value(*texts_[kUserId]));
  }
  versionInited_ = defaults_.boolForKey(versionInitedKey());
  const kit::Value stored = defaults_.objectForKey(kGlobalStorageKey);
  for (const auto& [key, value] : stored.asDictionary()) globalLiteStorage_.set(key, value);
  defaults_.setObject(kGlobalStorageKey, kit::Value(globalLiteStorage_));
}

PXLiteStorage::~PXLiteStorage() = default;

PXLiteStorage::Text PXLiteStorage::text(TextField field) const {
  std::lock_guard lock(mutex_);
  return texts_[field];
}

void PXLiteStorage::setText(TextField field, const Text& value) {
  {
    // Memory and the defaults change under one lock: two threads setting the
    // same value at once must leave both with the same one.
    std::lock_guard lock(mutex_);
    texts_[field] = value;
    defaults_.setObject(kTextKeys[field], value ? kit::Value(*value) : kit::Value());
  }
  scheduleFlush();
}

void PXLiteStorage::endSignIn() {
  if (user_id() && kit::MainQueue::isMainThread()) {
    kit::NotificationCenter::defaultCenter().post(PXNotification::kSignInWillEnd);
  }
  setIs_user_kicked(true);
  setToken(std::nullopt);
  setUser_id(std::nullopt);
}

void PXLiteStorage::setUser_id(const Text& value) {
  if (text(kUserId) == value) return;
  if (value && text(kDetailsOwner) != value) {
    // Another person's details go, and so do details nobody is known to own:
    // a version that did not record the owner kept them while signed out, and
    // whoever signs in next need not be the person they came from.
    forgetPersonDetails();
    setText(kDetailsOwner, value);
  }
  // Where the last walk started (it centres track maps and names the city of
  // a place picked on the map) is where that person was: like the position
  // the trip context keeps, it goes at every change of person.
  setText(kCityName, std::nullopt);
  setNumber(kLat, kit::Value(0.0));
  setNumber(kLng, kit::Value(0.0));
  setText(kUserId, value);
  kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
  if (kit::MainQueue::isMainThread()) {
    center.post(PXNotification::kSignedInPersonChange);
  } else {
    center.postOnMainThread(PXNotification::kSignedInPersonChange);
  }
}

void PXLiteStorage::forgetPersonDetails() {
  for (TextField field : {kUserName, kUserAvatar, kPhone, kSignal, kUserRealName}) setText(field, std::nullopt);
  setNumber(kGender, kit::Value(int64_t{0}));
  defaults_.removeObject(kLicenseNumberKey);
  defaults_.removeObject(kArchiveNumberKey);
}

void PXLiteStorage::setUser_real_name(const Text& value) {
  if (value) {
    setText(kUserRealName, value);
    return;
  }
  std::lock_guard lock(mutex_);
  texts_[kUserRealName].reset();
}

kit::Value PXLiteStorage::number(NumberField field) const {
  std::lock_guard lock(mutex_);
  return numbers_[field];
}

void PXLiteStorage::setNumber(NumberField field, kit::Value value) {
  std::string stored = value.stringValue();
  {
    // As in setText().
    std::lock_guard lock(mutex_);
    numbers_[field] = std::move(value);
    defaults_.setObject(kNumberKeys[field].key, kit::Value(std::move(stored)));
  }
  scheduleFlush();
}

std::string PXLiteStorage::domain_server() const {
  Text domain = text(kDomain);
  // A blank "domain" would make every address relative; it counts as unset.
  if (isEmptyText(domain)) return kPXProductionBaseURL;
  return *domain;
}

std::string PXLiteStorage::versionInitedKey() { return std::string(kVersionInitedPrefix) + kPXShortVersion; }

bool PXLiteStorage::is_version_inited() const {
  std::lock_guard lock(mutex_);
  return versionInited_;
}

void PXLiteStorage::setIs_version_inited(bool value) {
  {
    std::lock_guard lock(mutex_);
    versionInited_ = value;
  }
  // Only ever set once the configuration database is in place; the mark is what counts.
  defaults_.setObject(versionInitedKey(), kit::Value("1"));
  scheduleFlush();
}

kit::Dictionary PXLiteStorage::globalLiteStorage() const {
  std::lock_guard lock(mutex_);
  return globalLiteStorage_;
}

void PXLiteStorage::setGlobalLiteStorage(kit::Dictionary value) {
  {
    std::lock_guard lock(mutex_);
    globalLiteStorage_ = std::move(value);
  }
  scheduleFlush();
}

void PXLiteStorage::scheduleFlush() {
  if (flushScheduled_.exchange(true)) return;
  // Setters run on any thread; the store may be gone with its context when
  // the task runs, so the task finds the store of the context it was made in.
  kit::MainQueue::postFromAnyThread([context = kit::AppContext::currentOrNull()] {
    if (!context || kit::AppContext::currentOrNull() != context) return;
    PXLiteStorage* store = context->existingSingleton<PXLiteStorage>();
    if (store && store->flushScheduled_.exchange(false)) store->synchronize();
  });
}

void PXLiteStorage::setupLiteStorage() {
  kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
  // Safe: the tokens are members; destroying the store ends the observations.
  terminateObservation_ = center.addObserver(kit::ApplicationNotification::kWillTerminate,
                                             [this](const kit::Notification&) { onAppTerminal(); });
  saveObservation_ = center.addObserver(kit::ApplicationNotification::kShouldSaveBeforeTerminate,
                                        [this](const kit::Notification&) { onAppTerminal(); });
}

void PXLiteStorage::onAppTerminal() { synchronize(); }

void PXLiteStorage::synchronize() {
  std::lock_guard lock(synchronizeMutex_);
  {
    std::lock_guard values(mutex_);
    defaults_.setObject(kGlobalStorageKey, kit::Value(globalLiteStorage_));
  }
  defaults_.synchronize();
}

bool PXLiteStorage::isEmptyText(const Text& text) {
  if (!text) return true;
  for (size_t i = 0; i < text->size();) {
    if (!QKIsWhitespaceOrNewline(QKNextCodePoint(*text, i))) return false;
  }
  return true;
}

bool PXLiteStorage::isReservedKey(const std::string& key) {
  for (const char* own : kTextKeys) {
    if (key == own) return true;
  }
  for (const NumberKey& own : kNumberKeys) {
    if (key == own.key) return true;
  }
  for (const char* own : {kGlobalStorageKey, kMoveCarLastSidKey, kMoveCarLastSidsKey, kLicenseNumberKey,
                          kArchiveNumberKey, kMyLicenseInfoKey}) {
    if (key == own) return true;
  }
  return key.starts_with(kVersionInitedPrefix);
}

std::string PXLiteStorage::violationResultKey(const std::string& plate) { return kViolationResultPrefix + plate; }

PXLiteStorage::Text PXLiteStorage::getMoveCarLastSid() const {
  return defaults_.stringForKey(kMoveCarLastSidKey);
}

void PXLiteStorage::setMoveCarLastSid(const Text& sid) {
  if (isEmptyText(sid)) return;
  defaults_.setString(kMoveCarLastSidKey, *sid);
  defaults_.synchronize();
}

std::optional<kit::Value> PXLiteStorage::getMoveCarCommentFailedData(const Text& sid) const {
  if (isEmptyText(sid) || isReservedKey(*sid)) return std::nullopt;
  const kit::Value stored = defaults_.objectForKey(*sid);
  if (!stored.isData()) return std::nullopt;
  const kit::Value::Data& bytes = stored.asData();
  return kit::Archive::decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void PXLiteStorage::removeMoveCarCommentFailedData(const Text& sid) {
  if (isEmptyText(sid) || isReservedKey(*sid)) return;
  defaults_.removeObject(*sid);
}

void PXLiteStorage::setMoveCarCommentFailedData(const std::optional<kit::Value::Array>& comments, const Text& sid) {
  setMoveCarCommentFailedData(comments, sid, user_id());
}

void PXLiteStorage::setMoveCarCommentFailedData(const std::optional<kit::Value::Array>& comments, const Text& sid,
                                                const Text& writer) {
  // A request id is a key of its own in the defaults; one that names a
  // setting would overwrite it, so such an id is refused.
  if (isEmptyText(sid) || isReservedKey(*sid)) return;
  if (!comments || comments->empty()) {
    removeMoveCarCommentFailedData(sid);
    return;
  }
  // A writer's comments are kept for one request at a time: those they kept
  // for their previous one go. Another writer's stay, whichever request
  // they are kept for, and so do theirs kept for this request.
  kit::Dictionary lastSids;
  if (const kit::Value stored = defaults_.objectForKey(kMoveCarLastSidsKey); stored.isDictionary()) {
    lastSids = stored.asDictionary();
  }
  Text previous = getMoveCarLastSid();  // what a version that kept no writers left
  if (!isEmptyText(writer)) {
    if (const kit::Value* theirs = lastSids.find(*writer); theirs && theirs->isString()) previous = theirs->asString();
    lastSids.set(*writer, kit::Value(*sid));
    defaults_.setObject(kMoveCarLastSidsKey, kit::Value(std::move(lastSids)));
  }
  if (!isEmptyText(previous) && *previous != *sid) dropMoveCarCommentsOf(*previous, writer);
  setMoveCarLastSid(sid);
  replaceMoveCarCommentFailedData(*comments, sid);
}

void PXLiteStorage::replaceMoveCarCommentFailedData(const kit::Value::Array& comments, const Text& sid) {
  if (isEmptyText(sid) || isReservedKey(*sid)) return;
  if (comments.empty()) {
    removeMoveCarCommentFailedData(sid);
    return;
  }
  const std::string archive = kit::Archive::encode(kit::Value(comments));
  defaults_.setObject(*sid, kit::Value(kit::Value::Data(archive.begin(), archive.end())));
  defaults_.synchronize();
}

void PXLiteStorage::dropMoveCarCommentsOf(const std::string& sid, const Text& writer) {
  const std::optional<kit::Value> stored = getMoveCarCommentFailedData(sid);
  if (!stored || !stored->isArray()) {
    removeMoveCarCommentFailedData(sid);
    return;
  }
  // Comments that name no writer were kept by an older version and are
  // shown to nobody: they go with any writer's.
  kit::Value::Array rest;
  for (const kit::Value& comment : stored->asArray()) {
    const kit::Value* by = comment.isDictionary() ? comment.find(kCommentWriterKey) : nullptr;
    if (by && by->isString() && !by->asString().empty() && (!writer || by->asString() != *writer)) {
      rest.push_back(comment);
    }
  }
  replaceMoveCarCommentFailedData(rest, sid);
}

std::optional<kit::Dictionary> PXLiteStorage::getViolatonResultData(const Text& key) const {
  if (isEmptyText(key)) return std::nullopt;
  const kit::Value stored = defaults_.objectForKey(violationResultKey(*key));
  if (!stored.isDictionary()) return std::nullopt;
  return stored.asDictionary();
}

void PXLiteStorage::setViolationResultData(const Text& key, std::optional<kit::Dictionary> result) {
  if (!result || isEmptyText(key)) return;
  // Moved, not copied: a long list's result is large.
  defaults_.setObject(violationResultKey(*key), kit::Value(std::move(*result)));
  defaults_.synchronize();
}

void PXLiteStorage::setLicenseNumber(const Text& number) {
  if (isEmptyText(number)) return;
  defaults_.setString(kLicenseNumberKey, *number);
  defaults_.synchronize();
}

PXLiteStorage::Text PXLiteStorage::getLicenseNumber() const { return defaults_.stringForKey(kLicenseNumberKey); }

void PXLiteStorage::setlicenseArchiveNumber(const Text& number) {
  if (isEmptyText(number)) return;
  defaults_.setString(kArchiveNumberKey, *number);
  defaults_.synchronize();
}

PXLiteStorage::Text PXLiteStorage::getLicenseArchiveNumber() const {
  return defaults_.stringForKey(kArchiveNumberKey);
}

void PXLiteStorage::setMyDriveLicenseInfo(const std::optional<kit::Dictionary>& info) {
  if (!info) return;
  defaults_.setObject(kMyLicenseInfoKey, kit::Value(*info));
  defaults_.setString(kMyLicenseOwnerKey, user_id().value_or(""));
  defaults_.synchronize();
}

std::optional<kit::Dictionary> PXLiteStorage::getMyDriveLicenseInfo() const {
  const kit::Value stored = defaults_.objectForKey(kMyLicenseInfoKey);
  if (!stored.isDictionary()) return std::nullopt;
  // Another user's licence (or one cached before owners were kept) is not this user's.
  const Text owner = defaults_.stringForKey(kMyLicenseOwnerKey);
  if (!owner || *owner != user_id().value_or("")) return std::nullopt;
  return stored.asDictionary();
}

void PXLiteStorage::clearMyDriveLicenseInfo() {
  defaults_.removeObject(kMyLicenseInfoKey);
  defaults_.removeObject(kMyLicenseOwnerKey);
  defaults_.synchronize();
}
