#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/location/PXUserBaiduLocInfo.h"
#include "core/messages/PXMessageScreen.h"
#include "core/net/PXGenericRequest.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/TextField.h"
#include "kit/services/LocationManager.h"
#include "kit/services/MapGeoCodeSearch.h"
#include "kit/services/MapRouteSearch.h"
#include "kit/services/MapView.h"
#include "travel/PXMoveDestinationPicker.h"
#include "travel/PXMoveTrackMap.h"
#include "travel/PXMoveTripPlaces.h"
#include "travel/PXMoveTripRunner.h"
#include "travel/PXRemoteAskRecordingView.h"
#include "travel/PXRouteAnnotation.h"
#include "ui/alerts/PXAlarmEntrance.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/base/PXBaseViewController.h"

class PXMoveContext;

// The map screen of a protected trip, the base of the night-walk and the
// car-ride screens. Choosing (0): the user picks a destination on the map or
// in the destination search while the screen fixes the start position; the
// start panel shows once both are known. Running (1): a trip of the screen's
// kind runs; the screen shows the destination, the remaining time, the track
// and the trip's buttons. The state comes from the shared trip context when
// the screen loads. A subclass sets its kind, title, zoom level and texts
// before this screen's viewDidLoad, and plans the route in
// chooseDidComplete(). Main thread only.
//
// Three parts it owns hold the behaviour and the views they drive: the
// destination picker (choosing: the chooser panel, the hint, the own
// position and its geocoding), the trip runner (starting and running: the
// running panel, the delay button, the recording prompt, the requests and
// the alerts) and the track map (the map, its track and its camera). The
// screen holds the trip's places, builds the parts into its content view,
// lays them out, owns the round buttons both states share and the route
// search its subclasses plan with, and is the map's delegate. Each part
// tells the screen what happened through its own delegate.
class PXMoveBaseViewController : public PXBaseViewController,
                                 public kit::MapViewDelegate,
                                 public kit::MapRouteSearchDelegate,
                                 public PXMoveDestinationPickerDelegate,
                                 public PXMoveTripRunnerDelegate,
                                 public PXMessageScreen,
                                 public PXAlarmEntrance {
 public:
  static constexpr int kStatusChoosing = 0;
  static constexpr int kStatusRunning = 1;
  static constexpr auto& kMapPointName = PXMoveDestinationPicker::kMapPointName;
  static constexpr auto& kLocationOffText = PXMoveDestinationPicker::kLocationOffText;
  static constexpr auto& kNoMicrophoneText = PXMoveTripRunner::kNoMicrophoneText;
  static constexpr double kPanelHeight = 70;
  static constexpr double kPanelSlide = 0.5;

  PXMoveBaseViewController();
  ~PXMoveBaseViewController() override;

  // Set by the subclass before viewDidLoad.
  int zoomLevel = 17;
  int moveType = 0;
  std::string moveName;
  std::string changeMoveTypeStr;
  std::string startMoveTitle;
  std::string quitMoveTitle;

  // The parts.
  PXMoveDestinationPicker& destinationPicker() { return picker_; }
  PXMoveTripRunner& tripRunner() { return runner_; }
  PXMoveTrackMap& trackMap() { return trackMap_; }

  // The trip's state and places.
  int currentStatus() const { return runner_.isRunning() ? kStatusRunning : kStatusChoosing; }
  bool isAppear() const { return isAppear_; }
  const std::optional<PXUserBaiduLocInfo>& start() const { return places_.start; }
  const std::optional<PXUserBaiduLocInfo>& end() const { return places_.end; }
  const std::shared_ptr<PXRouteAnnotation>& endAnnotation() const { return places_.endAnnotation; }
  kit::MapRouteSearch* routeSearch() const { return routeSearch_.get(); }

  // What the parts hold.
  const std::optional<PXUserBaiduLocInfo>& choosedLocInfo() const { return picker_.choosedLocInfo(); }
  bool fireStarted() const { return picker_.fireStarted(); }
  double lastUploadTime() const { return picker_.lastUploadTime(); }
  kit::LocationManager* locationManager() const { return picker_.locationManager(); }
  const std::shared_ptr<PXRouteAnnotation>& locationAnnotation() const { return picker_.locationAnnotation(); }
  kit::WeakPtr<PXMaskAlertView> locationPermissionAlertView() const { return picker_.locationPermissionAlertView(); }
  PXGenericRequest* moveStartRequest() const { return runner_.moveStartRequest(); }
  kit::MapView* mapView() const { return trackMap_.mapView(); }
  const std::shared_ptr<kit::Polyline>& preLine() const { return trackMap_.preLine(); }
  const std::shared_ptr<kit::Polyline>& newLine() const { return trackMap_.newLine(); }
  int drawed_locs_count() const { return trackMap_.drawed_locs_count(); }

  // Outlets: the parts' views and the shared round buttons.
  kit::View* chooserView() const { return picker_.chooserView(); }
  kit::ImageView* textFieldBGView() const { return picker_.textFieldBGView(); }
  kit::TextField* searchTextField() const { return picker_.searchTextField(); }
  kit::View* chooserFooterView() const { return picker_.chooserFooterView(); }
  kit::Button* startMoveBtn() const { return picker_.startMoveBtn(); }
  kit::View* tipView() const { return picker_.tipView(); }
  kit::ImageView* tipBGView() const { return picker_.tipBGView(); }
  kit::View* movingView() const { return runner_.movingView(); }
  kit::View* footerView() const { return runner_.footerView(); }
  kit::Label* locNameLbl() const { return runner_.locNameLbl(); }
  kit::Label* countdownLbl() const { return runner_.countdownLbl(); }
  kit::Button* quitMoveBtn() const { return runner_.quitMoveBtn(); }
  kit::Button* delayBtn() const { return runner_.delayBtn(); }
  PXRemoteAskRecordingView* askRecordingView() const { return runner_.askRecordingView(); }
  kit::Button* watcherBtn() const { return watcherBtn_; }
  kit::Button* alarmBtn() const { return alarmBtn_; }
  // PXAlarmEntrance: the bell.
  bool isAlarmEntrance(const kit::View& view) const override;
  kit::Button* locateMeBtn() const { return locateMeBtn_; }

  // Life cycle.
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void layoutChooserViews(bool animated);
  void decorateViews();
  void didBecomeActive() { picker_.didBecomeActive(); }
  void onLocationUpdate();

  // Choosing.
  bool textFieldShouldBeginEditing(kit::TextField& field) { return picker_.textFieldShouldBeginEditing(field); }
  virtual bool textFieldShouldClear(kit::TextField& field);
  // What the destination search picked.
  void pickLocation(const PXUserBaiduLocInfo& place) { picker_.pickLocation(place); }
  bool completeChoose() { return picker_.completeChoose(); }

  // Hand-over to the route planning: a subclass plans the route from the start
  // to the destination and hands its answer to routeAnswered().
  virtual void chooseDidComplete(const PXUserBaiduLocInfo& destination, const PXUserBaiduLocInfo& startPosition);
  // The plan of a route from the start to the destination.
  static kit::MapRoutePlanOption routePlan(const PXUserBaiduLocInfo& startPosition,
                                           const PXUserBaiduLocInfo& destination);
  void routeAnswered(const kit::MapRouteResult& result, int errorCode, double factor) {
    runner_.routeAnswered(result, errorCode, factor);
  }
  void sendMoveRequestWithDuration(long long seconds) { runner_.sendMoveRequestWithDuration(seconds); }
  void moveStartFailed() { runner_.moveStartFailed(); }

  // Running.
  virtual void layoutMovingViews(bool animated);
  void timeUse() { runner_.timeUse(); }
  void fireDelay() { runner_.fireDelay(); }
  virtual void applicationWillResignActive();
  kit::WeakPtr<PXMoveBaseViewController> weakPtr() { return weakFactory_.weakPtr(); }

  // PXMessageScreen: a guardian asks for a recording.
  void notifyStartRecord(int64_t msgId) override;
  // PXBaseViewController:
  void backBarButtonItemPressed(kit::Control& sender) override;
  void handleMemoryWarning() override;

  // kit::MapViewDelegate:
  std::unique_ptr<kit::AnnotationView> viewForAnnotation(kit::MapView& map,
                                                         const std::shared_ptr<kit::PointAnnotation>& a) override;
  std::unique_ptr<kit::OverlayView> viewForOverlay(kit::MapView& map, const std::shared_ptr<kit::Overlay>& o) override;
  void onLongClick(kit::MapView& map, kit::LocationCoordinate2D coordinate) override;
  void onClickedMapPoi(kit::MapView& map, const std::string& name, kit::LocationCoordinate2D coordinate) override;
  void didSelectAnnotationView(kit::MapView& map, kit::AnnotationView* view) override;

  // PXMoveDestinationPickerDelegate:
  void destinationPickerPanelDidMove(double panelTop) override;
  void destinationPickerDidChooseDestination() override;
  void destinationPickerDidComplete(const PXUserBaiduLocInfo& destination,
                                    const PXUserBaiduLocInfo& startPosition) override;
  void destinationPickerCannotLocate() override;

  // PXMoveTripRunnerDelegate:
  void tripRunnerStartDidBegin() override;
  void tripRunnerStartDidFail() override;
  void tripRunnerDidStart() override;

 protected:
  void registerNotifications() override;
  // Builds a subclass's own views into the content view, after the screen's
  // panels and before a running trip's layout.
  virtual void buildOwnViews() {}
  kit::WeakPtr<PXMoveBaseViewController> weakThis() { return weakFactory_.weakPtr(); }
  // Puts the watcher, alarm and delay buttons at their places above `bottom`.
  void placeSideButtons(double bottom);

 private:
  static constexpr double kLocateMeTop = 95;

  void buildViews();
  void buildButtons();
  // The round buttons over the state's panel.
  void bringSideButtonsToFront();

  PXMoveContext& moveContext_;
  PXMoveTripPlaces places_;
  bool isAppear_ = false;
  bool decorated_ = false;

  kit::Button* watcherBtn_ = nullptr;
  kit::Button* alarmBtn_ = nullptr;
  kit::Button* locateMeBtn_ = nullptr;
  std::unique_ptr<kit::MapRouteSearch> routeSearch_;

  PXMoveTrackMap trackMap_{moveContext_, places_};
  PXMoveDestinationPicker picker_{*this, *this, moveContext_, places_};
  PXMoveTripRunner runner_{*this, *this, moveContext_, places_};
  kit::WeakPtrFactory<PXMoveBaseViewController> weakFactory_{this};  // Last member.
};
