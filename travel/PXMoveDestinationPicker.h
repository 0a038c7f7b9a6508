#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/location/PXUserBaiduLocInfo.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/GestureRecognizer.h"
#include "kit/gui/TextField.h"
#include "kit/services/LocationManager.h"
#include "kit/services/MapGeoCodeSearch.h"
#include "kit/services/MapRouteSearch.h"
#include "kit/services/MapView.h"
#include "travel/PXRouteAnnotation.h"
#include "ui/alerts/PXMaskAlertView.h"

class PXMoveBaseViewController;

// The choosing state of a trip screen: the screen's own position as the
// start, the destination from the map or from the destination search, the
// one-time hint on the long press, the start panel once both are known, and
// the hand-over to the route planning once the start was pressed. The screen
// owns it; the screen stays the delegate of the services made here and of
// its map, and passes their answers on. Main thread only.
class PXMoveDestinationPicker {
 public:
  // Fixes closer together than this are not taken.
  static constexpr double kFixInterval = 6;
  // A point of interest nearer than this names a geocoded position.
  static constexpr double kPoiDistance = 100;
  static constexpr double kPickDelay = 0.3;

  explicit PXMoveDestinationPicker(PXMoveBaseViewController& screen);
  ~PXMoveDestinationPicker();
  PXMoveDestinationPicker(const PXMoveDestinationPicker&) = delete;
  PXMoveDestinationPicker& operator=(const PXMoveDestinationPicker&) = delete;

  const std::optional<PXUserBaiduLocInfo>& choosedLocInfo() const { return choosedLocInfo_; }
  double lastUploadTime() const { return lastUploadTime_; }
  bool fireStarted() const { return fireStarted_; }
  kit::LocationManager* locationManager() const { return locationManager_.get(); }
  kit::MapGeoCodeSearch* geocodeStartSearch() const { return geocodeStartSearch_.get(); }
  kit::MapGeoCodeSearch* geocodeEndSearch() const { return geocodeEndSearch_.get(); }
  kit::MapRouteSearch* routeSearch() const { return routeSearch_.get(); }
  const std::shared_ptr<PXRouteAnnotation>& locationAnnotation() const { return locationAnnotation_; }
  kit::WeakPtr<PXMaskAlertView> locationPermissionAlertView() const { return locationPermissionAlertView_; }

  // The services of the choosing state, with the screen as their delegate.
  void initServices();
  void startLocationManager();
  // The services' delegate is the screen while it is shown, none otherwise.
  void setServicesDelegate(bool attached);
  void didBecomeActive();

  // The long-press hint.
  void showTip();
  void onTapViewWhenTipShow();
  void hideTipOnceChosen();

  // Own position.
  void didUpdateLocations(kit::LocationManager& manager, const std::vector<kit::Location>& locations);
  void didFailWithError();

  // Reverse geocoding.
  void onGetReverseGeoCodeResult(kit::MapGeoCodeSearch& searcher, const kit::MapReverseGeoCodeResult& result,
                                 int errorCode);
  // Names `info` after the nearest point of interest under 100 m, else after its address.
  static void fillLocInfo(PXUserBaiduLocInfo& info, const kit::MapReverseGeoCodeResult& result);

  // Destination.
  bool textFieldShouldBeginEditing(kit::TextField& field);
  bool textFieldShouldClear(kit::TextField& field);
  void pickLocation(const PXUserBaiduLocInfo& place);
  void realPickLocation();
  void displayEndLocInMap(const PXUserBaiduLocInfo& place);
  void displayEndChooseLocInMap(const PXUserBaiduLocInfo& place);
  void onLongClick(kit::LocationCoordinate2D coordinate);
  void onClickedMapPoi(const std::string& name, kit::LocationCoordinate2D coordinate);
  void didSelectAnnotationView(kit::AnnotationView* view);
  void setEndLoc(const std::shared_ptr<PXRouteAnnotation>& annotation);

  // Chooser panel.
  void chooseWillComplete(const std::optional<PXUserBaiduLocInfo>& destination,
                          const std::optional<PXUserBaiduLocInfo>& startPosition);
  void showChooserFooterView();
  void hideChooserFooterView();

  // Hand-over to the route planning.
  bool completeChoose();
  void _chooseDidComplete();

  // Takes the answer to the location services alert; false for any other alert.
  bool maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index);
  // The screen leaves: no pick is shown any more.
  void stopPick() { pickTimer_.stop(); }

 private:
  void updateOwnPin(kit::LocationCoordinate2D coordinate);
  void reverseGeocode(kit::MapGeoCodeSearch& searcher, const PXUserBaiduLocInfo& info);
  void removeEndAnnotation();
  void widenMapForPoi(kit::LocationCoordinate2D coordinate);

  PXMoveBaseViewController& screen_;
  std::optional<PXUserBaiduLocInfo> choosedLocInfo_;
  double lastUploadTime_ = 0;
  bool fireStarted_ = false;
  kit::GestureRecognizer* tipTap_ = nullptr;
  std::unique_ptr<kit::LocationManager> locationManager_;
  std::unique_ptr<kit::MapGeoCodeSearch> geocodeStartSearch_;
  std::unique_ptr<kit::MapGeoCodeSearch> geocodeEndSearch_;
  std::optional<kit::MapReverseGeoCodeOption> reverseGeoCodeOption_;
  std::unique_ptr<kit::MapRouteSearch> routeSearch_;
  std::shared_ptr<PXRouteAnnotation> locationAnnotation_;
  kit::WeakPtr<PXMaskAlertView> locationPermissionAlertView_;
  bool locationSettingsOffered_ = false;  // the location-off alert's index 0 is "设置"
  kit::OneShotTimer pickTimer_;
  kit::WeakPtrFactory<PXMoveDestinationPicker> weakFactory_{this};  // Last member.
};
