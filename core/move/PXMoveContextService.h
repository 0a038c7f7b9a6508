#pragma once

#include <functional>

#include "core/location/PXUserLocInfo.h"
#include "kit/services/Location.h"

// What happens each time the phone has a new accepted position fix: the
// trip's per-fix step while a trip runs, then "LOCATION_UPDATE" for the
// screens, and the fix becomes the trip context's current position and goes
// to the upload. The trip features fill in the trip step and the upload.
// Main thread only.
class PXMoveContextService {
 public:
  static PXMoveContextService& sharedInstance();

  // Called right after the trip context's `location` was set.
  void moveContextUpdate(bool isBackground);
  bool isBackground() const { return isBackground_; }

  // The server form of a raw fix: GCJ-02, stamped now with the battery
  // level, `alt` the altitude and `degree` the larger accuracy, both cut to
  // whole numbers.
  static PXUserLocInfo getUserLocInfo(const kit::Location& fix);

  // The trip's per-fix step (reminders), while a trip runs.
  std::function<void(bool isBackground)> onTripFix;
  // Sends the new current position to the application server.
  std::function<void(const PXUserLocInfo& position, bool isBackground)> onUploadLocation;

 private:
  void uploadLocation2Server();

  bool isBackground_ = false;
};
