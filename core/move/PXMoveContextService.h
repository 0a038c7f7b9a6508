#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/location/PXUserLocInfo.h"
#include "core/net/PXGenericRequest.h"
#include "kit/base/WeakPtr.h"
#include "kit/services/Location.h"
#include "kit/services/MapGeoCodeSearch.h"

// What happens each time the phone has a new accepted position fix: the
// trip's per-fix step while a trip runs, then "LOCATION_UPDATE" for the
// screens, then the throttled upload of the position ("loc"), named with the
// street and city the map component's reverse geocoding gives. A throttled
// fix changes nothing; an upload only advances the throttle when it
// succeeds. One per AppContext; main thread only.
class PXMoveContextService final : public kit::MapGeoCodeSearchDelegate {
 public:
  // Within this many seconds of the last successful upload, a fix in the
  // same box of kUploadBox map units is not uploaded.
  static constexpr double kUploadInterval = 60;
  static constexpr double kUploadBox = 10;

  static PXMoveContextService& sharedInstance();

  // Takes the map component's geocoder; install the component first.
  PXMoveContextService();
  ~PXMoveContextService();
  PXMoveContextService(const PXMoveContextService&) = delete;
  PXMoveContextService& operator=(const PXMoveContextService&) = delete;

  // Called right after the trip context's `location` was set.
  void moveContextUpdate(bool isBackground);
  bool isBackground() const { return isBackground_; }

  // The server form of a raw fix: GCJ-02, stamped now with the battery
  // level, `alt` the altitude and `degree` the larger accuracy, both cut to
  // whole numbers.
  static PXUserLocInfo getUserLocInfo(const kit::Location& fix);

  // The throttled upload of the context's current fix.
  void uploadLocation2Server();
  // Builds the position from the fix and, when there is one, the geocoder's
  // answer; makes it the context's current position and uploads it.
  void prepareUploadLocation(const std::optional<kit::Location>& fix,
                             const kit::MapReverseGeoCodeResult* result);

  const std::optional<kit::Location>& lastUploadedLocation() const { return lastUploadedLocation_; }
  // A "loc" request is in flight.
  bool isUploading() const { return uploading_; }
  bool holdsBackgroundTask() const { return bgTask_ != 0; }
  double lastUploadedTime() const { return lastUploadedTime_; }

  // Presents a trip reminder as a local notification built like a push
  // payload of `msgType`; the action is "确定" when none is given.
  void pushLocalNotification(const std::string& text, int msgType, const std::string& action = "");

  // The near-destination countdown, told to end the trip by itself after
  // `seconds` while the application is in the background (the travel
  // feature fills it in).
  std::function<void(double seconds)> autoQuitInBackground;

  // kit::MapGeoCodeSearchDelegate:
  void onGetReverseGeoCodeResult(kit::MapGeoCodeSearch& searcher, const kit::MapReverseGeoCodeResult& result,
                                 int errorCode) override;

 private:
  void uploadLocation(const PXUserLocInfo& position);
  void endBackgroundTask();
  void remindDuringTrip(const kit::Location& fix, bool isBackground);

  bool isBackground_ = false;
  std::unique_ptr<kit::MapGeoCodeSearch> geoCodeSearch_;
  std::unique_ptr<PXGenericRequest> request_;
  std::optional<kit::Location> lastUploadedLocation_;
  bool uploading_ = false;
  uint64_t bgTask_ = 0;  // the background task around a background upload; 0 when none
  double lastUploadedTime_ = 0;  // seconds since 1970; 0 before the first
  kit::WeakPtrFactory<PXMoveContextService> weakFactory_{this};  // Last member.
};
