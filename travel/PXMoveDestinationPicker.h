#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/location/PXUserBaiduLocInfo.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/GestureRecognizer.h"
#include "kit/gui/Image.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/TextField.h"
#include "kit/gui/ViewController.h"
#include "kit/services/LocationManager.h"
#include "kit/services/MapGeoCodeSearch.h"
#include "kit/services/MapView.h"
#include "travel/PXEndSearchViewController.h"
#include "travel/PXMoveTripPlaces.h"
#include "travel/PXRouteAnnotation.h"
#include "ui/alerts/PXMaskAlertView.h"

class PXMoveContext;

// What a destination picker tells its screen. Main thread only.
class PXMoveDestinationPickerDelegate {
 public:
  // The start panel moved (within an animation when it slides): its top is
  // now `panelTop`, the content's height while it is out of sight.
  virtual void destinationPickerPanelDidMove(double panelTop) = 0;
  // A destination was chosen from the search or confirmed on the map: the
  // trip's places are to be framed on the map.
  virtual void destinationPickerDidChooseDestination() = 0;
  // After a pressed start, the start and the destination are both known:
  // the route from one to the other is to be planned.
  virtual void destinationPickerDidComplete(const PXUserBaiduLocInfo& destination,
                                            const PXUserBaiduLocInfo& startPosition) = 0;
  // No position can be had: a pressed start can never go on.
  virtual void destinationPickerCannotLocate() = 0;

 protected:
  ~PXMoveDestinationPickerDelegate() = default;
};

// The choosing state of a trip screen: the screen's own position as the
// start, the destination from the map or from the destination search, the
// one-time hint on the long press, the start panel once both are known, and
// the hand-over to the route planning once the start was pressed. It owns
// the chooser panel (search field, start panel and start button), the hint,
// the own-position pin, the location manager and the two reverse geocoders
// (it is their delegate), the notice that the start position is awaited,
// and answers its alert itself. The screen owns it,
// hands it the content view and the map view once, lays its panel out,
// passes the map's choosing gestures on and wires the start button.
// Main thread only.
class PXMoveDestinationPicker : public kit::LocationManagerDelegate,
                                public kit::MapGeoCodeSearchDelegate,
                                public PXEndSearchDelegate,
                                public PXMaskAlertViewDelegate {
 public:
  static constexpr char kMapPointName[] = "地图选点";
  static constexpr char kLocationOffText[] =
      "您未开启定位服务，无法获取当前位置。请在系统设置中开启定位服务后重试。\n(设置>隐私>定位服务>Tollan>始终)";
  static constexpr char kSettingsButton[] = "设置";
  static constexpr char kOkButton[] = "确定";
  static constexpr char kTipText[] = "长按地图可选择终点";
  static constexpr char kWaitingText[] = "正在获取当前位置...";
  static constexpr double kPanelHeight = 70;
  static constexpr double kPanelSlide = 0.5;
  static constexpr double kTextFieldTop = 30;
  static constexpr double kSearchFieldTop = 40;
  // Fixes closer together than this are not taken.
  static constexpr double kFixInterval = 6;
  // A point of interest nearer than this names a geocoded position.
  static constexpr double kPoiDistance = 100;
  static constexpr double kPickDelay = 0.3;

  // `screen` is the view controller that presents the destination search.
  PXMoveDestinationPicker(PXMoveDestinationPickerDelegate& delegate, kit::ViewController& screen,
                          PXMoveContext& context, PXMoveTripPlaces& places);
  ~PXMoveDestinationPicker();
  PXMoveDestinationPicker(const PXMoveDestinationPicker&) = delete;
  PXMoveDestinationPicker& operator=(const PXMoveDestinationPicker&) = delete;

  // Building, in the screen's order of its content view's layers: the
  // chooser panel filling `content`, then the hint.
  void buildChooserView(kit::View& content, const std::string& startTitle);
  void buildTip();
  void setMapView(kit::MapView& map) { mapView_ = &map; }
  // The screen opens choosing (no trip of its kind runs): the panel's looks,
  // then, once the map is there, the services.
  void prepareForChoosing(const kit::Image& startBackground);
  void initServices();
  // The trip runs: the map's gestures and the fixes choose nothing any more.
  void endChoosing() { choosing_ = false; }
  bool isChoosing() const { return choosing_; }

  const std::optional<PXUserBaiduLocInfo>& choosedLocInfo() const { return choosedLocInfo_; }
  double lastUploadTime() const { return lastUploadTime_; }
  bool fireStarted() const { return fireStarted_; }
  kit::LocationManager* locationManager() const { return locationManager_.get(); }
  kit::MapGeoCodeSearch* geocodeStartSearch() const { return geocodeStartSearch_.get(); }
  kit::MapGeoCodeSearch* geocodeEndSearch() const { return geocodeEndSearch_.get(); }
  const std::shared_ptr<PXRouteAnnotation>& locationAnnotation() const { return locationAnnotation_; }
  kit::WeakPtr<PXMaskAlertView> locationPermissionAlertView() const { return locationPermissionAlertView_; }

  // Its views.
  kit::View* chooserView() const { return chooserView_; }
  kit::ImageView* textFieldBGView() const { return textFieldBGView_; }
  kit::TextField* searchTextField() const { return searchTextField_; }
  kit::View* chooserFooterView() const { return chooserFooterView_; }
  kit::Button* startMoveBtn() const { return startMoveBtn_; }
  kit::View* tipView() const { return tipView_; }
  kit::ImageView* tipBGView() const { return tipBGView_; }
  // Says that the start position is still awaited, until the first fix or a failure.
  kit::Label* positionWaitingLbl() const { return positionWaitingLbl_; }

  void startLocationManager();
  // The services answer this part while the screen is shown, nobody otherwise.
  void setServicesDelegate(bool attached);
  void didBecomeActive();

  // The long-press hint.
  void showTip();
  void onTapViewWhenTipShow();
  void hideTipOnceChosen();

  // kit::LocationManagerDelegate: own position.
  void locationManagerDidUpdateLocations(kit::LocationManager& manager,
                                         const std::vector<kit::Location>& locations) override;
  void locationManagerDidFailWithError(kit::LocationManager& manager, kit::LocationError error) override;

  // kit::MapGeoCodeSearchDelegate: reverse geocoding.
  void onGetReverseGeoCodeResult(kit::MapGeoCodeSearch& searcher, const kit::MapReverseGeoCodeResult& result,
                                 int errorCode) override;
  // Names `info` after the nearest point of interest under 100 m, else after its address.
  static void fillLocInfo(PXUserBaiduLocInfo& info, const kit::MapReverseGeoCodeResult& result);

  // Destination.
  bool textFieldShouldBeginEditing(kit::TextField& field);
  bool textFieldShouldClear(kit::TextField& field);
  // PXEndSearchDelegate:
  void pickLocation(const PXUserBaiduLocInfo& place) override;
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
  // The start has failed: later fixes plan no route until the next start.
  void startDidFail() { fireStarted_ = false; }
  void _chooseDidComplete();

  // PXMaskAlertViewDelegate: the answer to the location services alert.
  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) override;
  // The screen leaves: no pick is shown any more.
  void stopPick() { pickTimer_.stop(); }

 private:
  double contentHeight() const { return content_->bounds().height; }
  void updateOwnPin(kit::LocationCoordinate2D coordinate);
  void reverseGeocode(kit::MapGeoCodeSearch& searcher, const PXUserBaiduLocInfo& info);
  void removeEndAnnotation();
  void widenMapForPoi(kit::LocationCoordinate2D coordinate);

  PXMoveDestinationPickerDelegate& delegate_;
  kit::ViewController& screen_;
  PXMoveContext& context_;
  PXMoveTripPlaces& places_;
  bool choosing_ = false;

  kit::View* content_ = nullptr;
  kit::MapView* mapView_ = nullptr;
  kit::View* chooserView_ = nullptr;
  kit::ImageView* textFieldBGView_ = nullptr;
  kit::TextField* searchTextField_ = nullptr;
  kit::View* chooserFooterView_ = nullptr;
  kit::Button* startMoveBtn_ = nullptr;
  kit::View* tipView_ = nullptr;
  kit::ImageView* tipBGView_ = nullptr;
  kit::Label* positionWaitingLbl_ = nullptr;

  std::optional<PXUserBaiduLocInfo> choosedLocInfo_;
  double lastUploadTime_ = 0;
  bool fireStarted_ = false;
  kit::GestureRecognizer* tipTap_ = nullptr;
  std::unique_ptr<kit::LocationManager> locationManager_;
  std::unique_ptr<kit::MapGeoCodeSearch> geocodeStartSearch_;
  std::unique_ptr<kit::MapGeoCodeSearch> geocodeEndSearch_;
  std::optional<kit::MapReverseGeoCodeOption> reverseGeoCodeOption_;
  std::shared_ptr<PXRouteAnnotation> locationAnnotation_;
  kit::WeakPtr<PXMaskAlertView> locationPermissionAlertView_;
  bool locationSettingsOffered_ = false;  // the location-off alert's index 0 is "设置"
  kit::OneShotTimer pickTimer_;
  kit::WeakPtrFactory<PXMoveDestinationPicker> weakFactory_{this};  // Last member.
};
