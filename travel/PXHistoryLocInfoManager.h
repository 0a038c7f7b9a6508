#pragma once

#include <vector>

#include "core/location/PXUserBaiduLocInfo.h"
#include "kit/base/NotificationCenter.h"

class PXDBManager;

// The destinations the user chose for trips, newest first and each place once,
// kept in tollan.db's app_history_locs so the destination search can offer them again.
// Each place is kept with the person who chose it (their user id) and is read,
// replaced and cleared only while that person is signed in; with nobody signed
// in nothing is kept and nothing is read. Places that name nobody, kept by a
// version that did not record the person, are dropped at the next sign-in.
// Main thread. Failures are quiet: a failed read answers no rows, a failed
// delete leaves the older copy in the list.
class PXHistoryLocInfoManager {
 public:
  PXHistoryLocInfoManager();
  static PXHistoryLocInfoManager& sharedInstance();

  // At most `n` of the signed-in person's places, newest first.
  std::vector<PXUserBaiduLocInfo> getHistoryLocInfos(int n);
  // Replaces the signed-in person's row of the same place (same name, within
  // 0.0001 degree in both axes) and puts the place on top.
  void saveHistoryLocInfo(const PXUserBaiduLocInfo& info);
  // The signed-in person's places; nobody else's.
  void clearAllHistoryLocInfos();

 private:
  void dropUnownedHistoryLocInfos();

  PXDBManager& db_manager;
  kit::ObserverToken signInObservation_;
};
