#include "travel/PXHistoryLocInfoManager.h"

#include "core/PXNotification.h"
#include "core/db/PXDBManager.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"

namespace {

// The signed-in person, when one is.
std::optional<std::string> signedInPerson() {
  std::optional<std::string> user = PXLiteStorage::sharedInstance().user_id();
  if (PXLiteStorage::isEmptyText(user)) return std::nullopt;
  return user;
}

}  // namespace

PXHistoryLocInfoManager::PXHistoryLocInfoManager() : db_manager(PXDBManager::sharedInstance()) {
  // Safe: the token is a member; the observation ends with this manager.
  signInObservation_ = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kSignedInPersonChange, [this](const kit::Notification&) {
        if (signedInPerson()) dropUnownedHistoryLocInfos();
      });
}

PXHistoryLocInfoManager& PXHistoryLocInfoManager::sharedInstance() {
  return kit::AppContext::current().singleton<PXHistoryLocInfoManager>();
}

std::vector<PXUserBaiduLocInfo> PXHistoryLocInfoManager::getHistoryLocInfos(int n) {
  std::vector<PXUserBaiduLocInfo> infos;
  const std::optional<std::string> person = signedInPerson();
  if (n <= 0 || !person) return infos;
  std::optional<std::vector<kit::Dictionary>> rows = db_manager.queryDictObjects(
      "select * from app_history_locs where user_id = ? order by time desc limit ?", {*person, n});
  if (!rows) return infos;
  for (kit::Dictionary& row : *rows) infos.push_back(PXUserBaiduLocInfo::infoWithDictionary(kit::Value(std::move(row))));
  return infos;
}

void PXHistoryLocInfoManager::saveHistoryLocInfo(const PXUserBaiduLocInfo& info) {
  // A place that names nobody could never be offered again.
  const std::optional<std::string> person = signedInPerson();
  if (!person) return;
  // Values are bound, never pasted: a name such as "O'Brien's" stays one value.
  db_manager.executeUpdate(
      "delete from app_history_locs where user_id = ? and abs(lat-?)<0.0001 and abs(lng-?)<0.0001 and loc_name=?",
      {*person, info.lat, info.lng, info.loc_name});
  kit::Value row = info.toHistoryLocInfoDictionary();
  row.set("user_id", kit::Value(*person));
  db_manager.executeInsert(row.asDictionary(), "app_history_locs");
}

void PXHistoryLocInfoManager::clearAllHistoryLocInfos() {
  const std::optional<std::string> person = signedInPerson();
  if (!person) return;
  db_manager.executeUpdate("delete from app_history_locs where user_id = ?", {*person});
}

void PXHistoryLocInfoManager::dropUnownedHistoryLocInfos() {
  db_manager.executeUpdate("delete from app_history_locs where user_id is null or user_id = ''");
}
