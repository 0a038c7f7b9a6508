#pragma once

#include <cstdint>
#include <string>

class PXDBManager;

// When the user last looked at each watched trip's track (tollan.db's
// app_track_access_time), so the track screen can mark the points added since.
// Trip ids are whole numbers; any other text reads 0 and stores nothing.
class PXTrackManager {
 public:
  PXTrackManager();
  static PXTrackManager& sharedInstance();

  // Seconds since 1970; 0 for a trip never looked at or an id that is not a number.
  int64_t getTrackLastAccessTime(const std::string& moveId);
  void saveTrackLastAccessTime(const std::string& moveId, int64_t time);

 private:
  PXDBManager& db_manager;
};
