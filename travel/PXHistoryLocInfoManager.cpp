#include "travel/PXHistoryLocInfoManager.h"

#include "core/db/PXDBManager.h"
#include "kit/base/AppContext.h"

PXHistoryLocInfoManager::PXHistoryLocInfoManager() : db_manager(PXDBManager::sharedInstance()) {}

PXHistoryLocInfoManager& PXHistoryLocInfoManager::sharedInstance() {
  return kit::AppContext::current().singleton<PXHistoryLocInfoManager>();
}

std::vector<PXUserBaiduLocInfo> PXHistoryLocInfoManager::getHistoryLocInfos(int n) {
  std::vector<PXUserBaiduLocInfo> infos;
  if (n <= 0) return infos;
  std::optional<std::vector<kit::Dictionary>> rows =
      db_manager.queryDictObjects("select * from app_history_locs order by time desc limit ?", {n});
  if (!rows) return infos;
  for (kit::Dictionary& row : *rows) infos.push_back(PXUserBaiduLocInfo::infoWithDictionary(kit::Value(std::move(row))));
  return infos;
}

void PXHistoryLocInfoManager::saveHistoryLocInfo(const PXUserBaiduLocInfo& info) {
  // Values are bound, never pasted: a name such as "O'Brien's" stays one value.
  db_manager.executeUpdate("delete from app_history_locs where abs(lat-?)<0.0001 and abs(lng-?)<0.0001 and loc_name=?",
                           {info.lat, info.lng, info.loc_name});
  db_manager.executeInsert(info.toHistoryLocInfoDictionary().asDictionary(), "app_history_locs");
}

void PXHistoryLocInfoManager::clearAllHistoryLocInfos() { db_manager.executeUpdate("delete from app_history_locs"); }
