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
#include "travel/PXEndSearchViewController.h"
#include "travel/PXMoveDestinationPicker.h"
#include "travel/PXMoveTrackMap.h"
#include "travel/PXMoveTripRunner.h"
#include "travel/PXRemoteAskRecordingView.h"
#include "travel/PXRouteAnnotation.h"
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
// The screen holds the views, the state and the places of the trip; three
// parts it owns hold the behaviour: the destination picker (choosing), the
// trip runner (starting and running) and the track map (map, track and
// camera). The screen is the delegate of the services, the map and the alerts,
// and passes each call on to the part it concerns.
class PXMoveBaseViewController : public PXBaseViewController,
                                 public kit::MapViewDelegate,
                                 public kit::MapGeoCodeSearchDelegate,
                                 public kit::MapRouteSearchDelegate,
                                 public kit::LocationManagerDelegate,
                                 public PXEndSearchDelegate,
                                 public PXMaskAlertViewDelegate,
                                 public PXMessageScreen {
 public:
  static constexpr int kStatusChoosing = 0;
  static constexpr int kStatusRunning = 1;
  static constexpr char kMapPointName[] = "地图选点";
  static constexpr char kLocationOffText[] =
      "您未开启定位服务，无法获取当前位置。请在系统设置中开启定位服务后重试。\n(设置>隐私>定位服务>Tollan>始终)";
  static constexpr char kSettingsButton[] = "设置";
  static constexpr char kOkButton[] = "确定";
  static constexpr char kTipText[] = "长按地图可选择终点";
  static constexpr double kPanelHeight = 70;
  static constexpr double kPanelSlide = 0.5;
  static constexpr char kStartingText[] = "正在发起%s...";
  static constexpr char kStartFailedText[] = "发起%s保护模式失败";
  static constexpr char kCancelButton[] = "取消";
  static constexpr char kSwitchButton[] = "开启%s";
  static constexpr char kDelayTitle[] = "延时确认";
  static constexpr char kDelayMessage[] = "您确认需要通知守护人延长10分钟吗？";
  static constexpr char kQuitTitle[] = "退出模式提醒";
  static constexpr char kQuitMessage[] = "您还没有到达目的地，您确认提前退出%s保护模式吗？";
  static constexpr char kNoMicrophoneText[] = "您现在无法使用录音功能。请到系统”设置”-“Tollan”-“麦克风”开启";
  static constexpr char kOverdueText[] = "已超时";
  static constexpr char kHomeScreen[] = "PXMoveHomeViewController";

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
  int currentStatus() const { return currentStatus_; }
  bool isAppear() const { return isAppear_; }
  const std::optional<PXUserBaiduLocInfo>& start() const { return start_; }
  const std::optional<PXUserBaiduLocInfo>& end() const { return end_; }
  const std::shared_ptr<PXRouteAnnotation>& endAnnotation() const { return endAnnotation_; }

  // What the parts hold.
  const std::optional<PXUserBaiduLocInfo>& choosedLocInfo() const { return picker_.choosedLocInfo(); }
  bool fireStarted() const { return picker_.fireStarted(); }
  double lastUploadTime() const { return picker_.lastUploadTime(); }
  kit::LocationManager* locationManager() const { return picker_.locationManager(); }
  kit::MapGeoCodeSearch* geocodeStartSearch() const { return picker_.geocodeStartSearch(); }
  kit::MapGeoCodeSearch* geocodeEndSearch() const { return picker_.geocodeEndSearch(); }
  kit::MapRouteSearch* routeSearch() const { return picker_.routeSearch(); }
  const std::shared_ptr<PXRouteAnnotation>& locationAnnotation() const { return picker_.locationAnnotation(); }
  kit::WeakPtr<PXMaskAlertView> locationPermissionAlertView() const { return picker_.locationPermissionAlertView(); }
  bool arrived() const { return runner_.arrived(); }
  const std::optional<std::string>& toForceEndMoveId() const { return runner_.toForceEndMoveId(); }
  PXGenericRequest* moveStartRequest() const { return runner_.moveStartRequest(); }
  kit::WeakPtr<PXMaskAlertView> quitAlertView() const { return runner_.quitAlertView(); }
  kit::WeakPtr<PXMaskAlertView> delayAlertView() const { return runner_.delayAlertView(); }
  kit::WeakPtr<PXMaskAlertView> changeMoveTypeAlertView() const { return runner_.changeMoveTypeAlertView(); }
  kit::WeakPtr<PXMaskAlertView> recordPermissionAlertView() const { return runner_.recordPermissionAlertView(); }
  kit::MapView* mapView() const { return trackMap_.mapView(); }
  const std::shared_ptr<kit::Polyline>& preLine() const { return trackMap_.preLine(); }
  const std::shared_ptr<kit::Polyline>& newLine() const { return trackMap_.newLine(); }
  int drawed_locs_count() const { return trackMap_.drawed_locs_count(); }

  // Outlets.
  kit::View* chooserView() const { return chooserView_; }
  kit::ImageView* textFieldBGView() const { return textFieldBGView_; }
  kit::TextField* searchTextField() const { return searchTextField_; }
  kit::View* chooserFooterView() const { return chooserFooterView_; }
  kit::Button* startMoveBtn() const { return startMoveBtn_; }
  kit::View* movingView() const { return movingView_; }
  kit::View* footerView() const { return footerView_; }
  kit::Label* locNameLbl() const { return locNameLbl_; }
  kit::Label* countdownLbl() const { return countdownLbl_; }
  kit::Button* quitMoveBtn() const { return quitMoveBtn_; }
  kit::Button* watcherBtn() const { return watcherBtn_; }
  kit::Button* delayBtn() const { return delayBtn_; }
  kit::Button* alarmBtn() const { return alarmBtn_; }
  kit::Button* locateMeBtn() const { return locateMeBtn_; }
  kit::View* tipView() const { return tipView_; }
  kit::ImageView* tipBGView() const { return tipBGView_; }
  PXRemoteAskRecordingView* askRecordingView() const { return askRecordingView_; }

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
  void locationManagerDidUpdateLocations(kit::LocationManager& manager,
                                         const std::vector<kit::Location>& locations) override;
  void locationManagerDidFailWithError(kit::LocationManager& manager, kit::LocationError error) override;
  void onGetReverseGeoCodeResult(kit::MapGeoCodeSearch& searcher, const kit::MapReverseGeoCodeResult& result,
                                 int errorCode) override;
  bool textFieldShouldBeginEditing(kit::TextField& field) { return picker_.textFieldShouldBeginEditing(field); }
  virtual bool textFieldShouldClear(kit::TextField& field);
  void pickLocation(const PXUserBaiduLocInfo& place) override;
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
  virtual void moveStartFailed();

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

  // PXMaskAlertViewDelegate:
  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) override;

 protected:
  void registerNotifications() override;
  // Builds a subclass's own views into the content view, after the screen's
  // panels and before a running trip's layout.
  virtual void buildOwnViews() {}
  kit::WeakPtr<PXMoveBaseViewController> weakThis() { return weakFactory_.weakPtr(); }
  // Puts the watcher, alarm and delay buttons at their places above `bottom`.
  void placeSideButtons(double bottom);
  int currentStatus_ = kStatusChoosing;

 private:
  // The parts share the screen's views, state and places.
  friend class PXMoveDestinationPicker;
  friend class PXMoveTripRunner;
  friend class PXMoveTrackMap;

  static constexpr double kTextFieldTop = 30;
  static constexpr double kSearchFieldTop = 40;
  static constexpr double kLocateMeTop = 95;

  void buildViews();
  void buildChooserView();
  void buildMovingView();
  void buildButtons();
  // The round buttons over the state's panel.
  void bringSideButtonsToFront();
  double contentHeight() const;

  PXMoveContext& moveContext_;
  std::optional<PXUserBaiduLocInfo> start_;
  std::optional<PXUserBaiduLocInfo> end_;
  std::shared_ptr<PXRouteAnnotation> endAnnotation_;
  bool isAppear_ = false;
  bool decorated_ = false;

  kit::View* chooserView_ = nullptr;
  kit::ImageView* textFieldBGView_ = nullptr;
  kit::TextField* searchTextField_ = nullptr;
  kit::View* chooserFooterView_ = nullptr;
  kit::Button* startMoveBtn_ = nullptr;
  kit::View* movingView_ = nullptr;
  kit::View* footerView_ = nullptr;
  kit::Label* locNameLbl_ = nullptr;
  kit::Label* countdownLbl_ = nullptr;
  kit::Button* quitMoveBtn_ = nullptr;
  kit::Button* watcherBtn_ = nullptr;
  kit::Button* delayBtn_ = nullptr;
  kit::Button* alarmBtn_ = nullptr;
  kit::Button* locateMeBtn_ = nullptr;
  kit::View* tipView_ = nullptr;
  kit::ImageView* tipBGView_ = nullptr;
  PXRemoteAskRecordingView* askRecordingView_ = nullptr;

  PXMoveTrackMap trackMap_{*this};
  PXMoveDestinationPicker picker_{*this};
  PXMoveTripRunner runner_{*this};
  kit::WeakPtrFactory<PXMoveBaseViewController> weakFactory_{this};  // Last member.
};
