#pragma once

#include <vector>

#include "core/location/PXUserBaiduLocInfo.h"

class PXDBManager;

// The destinations the user chose for trips, newest first and each place once,
// kept in tollan.db's app_history_locs so the destination search can offer them again.
// Main thread. Failures are quiet: a failed read answers no rows, a failed
// delete leaves the older copy in the list.
class PXHistoryLocInfoManager {
 public:
  PXHistoryLocInfoManager();
  static PXHistoryLocInfoManager& sharedInstance();

  // At most `n` places, newest first.
  std::vector<PXUserBaiduLocInfo> getHistoryLocInfos(int n);
  // Replaces a row of the same place (same name, within 0.0001 degree in both
  // axes) and puts the place on top.
  void saveHistoryLocInfo(const PXUserBaiduLocInfo& info);
  void clearAllHistoryLocInfos();

 private:
  PXDBManager& db_manager;
};
