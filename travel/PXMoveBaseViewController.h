#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/location/PXUserBaiduLocInfo.h"
#include "core/messages/PXMessageScreen.h"
#include "core/net/PXGenericRequest.h"
#include "kit/base/MainQueue.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/GestureRecognizer.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/TextField.h"
#include "kit/services/LocationManager.h"
#include "kit/services/MapGeoCodeSearch.h"
#include "kit/services/MapRouteSearch.h"
#include "kit/services/MapView.h"
#include "travel/PXEndSearchViewController.h"
#include "travel/PXRemoteAskRecordingView.h"
#include "travel/PXRouteAnnotation.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/base/PXBaseViewController.h"

class PXMoveContext;
class PXWatcherListViewController;

// The map screen of a protected trip, the base of the night-walk and the
// car-ride screens. Choosing (0): the user picks a destination on the map or
// in the destination search while the screen fixes the start position; the
// start panel shows once both are known. Running (1): a trip of the screen's
// kind runs; the screen shows the destination, the remaining time, the track
// and the trip's buttons. The state comes from the shared trip context when
// the screen loads. A subclass sets its kind, title, zoom level and texts
// before this screen's viewDidLoad, and plans the route in
// chooseDidComplete(). Main thread only.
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
  // Fixes closer together than this are not taken.
  static constexpr double kFixInterval = 6;
  // A point of interest nearer than this names a geocoded position.
  static constexpr double kPoiDistance = 100;
  static constexpr double kPanelHeight = 70;
  static constexpr double kPanelSlide = 0.5;
  static constexpr double kPickDelay = 0.3;
  static constexpr uint32_t kLineColor = 0xF18800;
  static constexpr double kLineWidth = 5;
  static constexpr double kMinSpan = 0.006;
  static constexpr double kLatitudeSpanFactor = 1.75;
  // Room kept on each side of a framed trip for the round buttons and the pins.
  static constexpr double kPinSideMargin = 70;
  // Pins within this many map units of the previous pin are left out.
  static constexpr double kPinDistance = 20;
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
  // Within this many map units of the destination a quit counts as arrived.
  static constexpr double kArrivedDistance = 150;
  static constexpr int kDelaySeconds = 600;
  static constexpr double kCountdownInterval = 30;

  PXMoveBaseViewController();
  ~PXMoveBaseViewController() override;

  // Set by the subclass before viewDidLoad.
  int zoomLevel = 17;
  int moveType = 0;
  std::string moveName;
  std::string changeMoveTypeStr;
  std::string startMoveTitle;
  std::string quitMoveTitle;

  int currentStatus() const { return currentStatus_; }
  const std::optional<PXUserBaiduLocInfo>& start() const { return start_; }
  const std::optional<PXUserBaiduLocInfo>& end() const { return end_; }
  const std::optional<PXUserBaiduLocInfo>& choosedLocInfo() const { return choosedLocInfo_; }
  bool fireStarted() const { return fireStarted_; }
  double lastUploadTime() const { return lastUploadTime_; }
  int drawed_locs_count() const { return drawedLocsCount_; }
  bool isAppear() const { return isAppear_; }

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
  kit::MapView* mapView() const { return mapView_; }
  PXRemoteAskRecordingView* askRecordingView() const { return askRecordingView_; }
  kit::LocationManager* locationManager() const { return locationManager_.get(); }
  kit::MapGeoCodeSearch* geocodeStartSearch() const { return geocodeStartSearch_.get(); }
  kit::MapGeoCodeSearch* geocodeEndSearch() const { return geocodeEndSearch_.get(); }
  kit::MapRouteSearch* routeSearch() const { return routeSearch_.get(); }
  const std::shared_ptr<PXRouteAnnotation>& locationAnnotation() const { return locationAnnotation_; }
  const std::shared_ptr<PXRouteAnnotation>& endAnnotation() const { return endAnnotation_; }
  const std::shared_ptr<kit::Polyline>& preLine() const { return preLine_; }
  const std::shared_ptr<kit::Polyline>& newLine() const { return newLine_; }
  kit::WeakPtr<PXMaskAlertView> locationPermissionAlertView() const { return locationPermissionAlertView_; }

  // Life cycle.
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void layoutChooserViews(bool animated);
  void decorateViews();
  void initServices();
  void startLocationManager();
  void onTapViewWhenTipShow();
  void hideTipOnceChosen();
  void didBecomeActive();
  void onLocationUpdate();

  // Own position.
  void locationManagerDidUpdateLocations(kit::LocationManager& manager,
                                         const std::vector<kit::Location>& locations) override;
  void locationManagerDidFailWithError(kit::LocationManager& manager, kit::LocationError error) override;

  // Reverse geocoding.
  void onGetReverseGeoCodeResult(kit::MapGeoCodeSearch& searcher, const kit::MapReverseGeoCodeResult& result,
                                 int errorCode) override;
  // Names `info` after the nearest point of interest under 100 m, else after its address.
  static void fillLocInfo(PXUserBaiduLocInfo& info, const kit::MapReverseGeoCodeResult& result);

  // Destination.
  bool textFieldShouldBeginEditing(kit::TextField& field);
  virtual bool textFieldShouldClear(kit::TextField& field);
  void pickLocation(const PXUserBaiduLocInfo& place) override;
  void realPickLocation();
  void displayEndLocInMap(const PXUserBaiduLocInfo& place);
  void displayEndChooseLocInMap(const PXUserBaiduLocInfo& place);
  void setEndLoc(const std::shared_ptr<PXRouteAnnotation>& annotation);

  // Chooser panel.
  void chooseWillComplete(const std::optional<PXUserBaiduLocInfo>& destination,
                          const std::optional<PXUserBaiduLocInfo>& startPosition);
  void showChooserFooterView();
  void hideChooserFooterView();

  // Hand-over to the route planning.
  bool completeChoose();
  void _chooseDidComplete();
  virtual void chooseDidComplete(const PXUserBaiduLocInfo& destination, const PXUserBaiduLocInfo& startPosition);
  // The plan of a route from the start to the destination.
  static kit::MapRoutePlanOption routePlan(const PXUserBaiduLocInfo& startPosition,
                                           const PXUserBaiduLocInfo& destination);
  // The expected seconds of a route answer: nothing for an error or no route
  // (a failed start), else the weighted mean of the first three routes
  // (3, 2, 1) times `factor`, plus 120 s.
  void routeAnswered(const kit::MapRouteResult& result, int errorCode, double factor);
  // Ends a start that cannot go on: the overlay goes, a toast says so and
  // the start button works again.
  virtual void moveStartFailed();

  // Starting and running a trip.
  void startMove();
  void _doStartMove();
  void sendMoveRequestWithDuration(long long seconds);
  PXMoveContext& updateMoveContext(long long seconds);
  void moveStartSuccess(int32_t moveId);
  virtual void layoutMovingViews(bool animated);
  // Refreshes the countdown now and every 30 s (one chain).
  void timeUse();
  void updateCountDownView();
  // "已超时", "约N分钟", "约N小时" or "约N小时M分钟" for the seconds left.
  static std::string countdownText(long long remaining);
  void delay();
  void fireDelay();
  void sendDelayRequest();
  // A quit without a sender ends the trip as arrived.
  void quitMove(bool fromButton);
  void sendQuitRequest();
  void realQuitMove();
  void onForceMoveDone(const kit::Notification& notification);
  void showWatchers();
  void alarm();
  void showStartRecordView(int64_t msgId);
  bool canRecord();
  void stopAskRecording();
  virtual void applicationWillResignActive();
  bool arrived() const { return arrived_; }
  const std::optional<std::string>& toForceEndMoveId() const { return toForceEndMoveId_; }
  PXGenericRequest* moveStartRequest() const { return moveStartRequest_.get(); }
  kit::WeakPtr<PXMoveBaseViewController> weakPtr() { return weakFactory_.weakPtr(); }

  // PXMessageScreen: a guardian asks for a recording.
  void notifyStartRecord(int64_t msgId) override;
  // PXBaseViewController:
  void backBarButtonItemPressed(kit::Control& sender) override;
  void handleMemoryWarning() override;

  // Map, track and camera.
  void addMapView();
  void initMap();
  void addGroundOverlay();
  void drawTrack(bool reframe);
  // Puts the pins of points [from, n) on the map after `lastPin`, as a whole drawing would.
  void addTrackPins(uint64_t from, uint64_t lastSeen, std::shared_ptr<PXRouteAnnotation> lastPin);
  // Adds the points drawn since the last drawing; false when that drawing
  // is not the one this continues (nothing changed then).
  bool extendTrack(uint64_t lastSeen);
  std::shared_ptr<PXRouteAnnotation> drawAnnotation(const PXUserBaiduLocInfo& info);
  static bool isValidLoc(const PXUserBaiduLocInfo& info);
  void adjustSizeAndCenter();
  void adjustSizeAndCenter(kit::MapView& map, const std::optional<PXUserBaiduLocInfo>& startPosition,
                           const PXUserBaiduLocInfo& destination);
  // The centre and, when the start is usable, the region that frames a trip.
  struct Framing {
    kit::LocationCoordinate2D center;
    std::optional<kit::CoordinateRegion> region;
  };
  static Framing framing(const std::optional<PXUserBaiduLocInfo>& startPosition,
                         const PXUserBaiduLocInfo& destination);
  void locateMeInMap();

  // kit::MapViewDelegate:
  std::unique_ptr<kit::AnnotationView> viewForAnnotation(kit::MapView& map,
                                                         const std::shared_ptr<kit::PointAnnotation>& a) override;
  std::unique_ptr<kit::OverlayView> viewForOverlay(kit::MapView& map, const std::shared_ptr<kit::Overlay>& o) override;
  void onLongClick(kit::MapView& map, kit::LocationCoordinate2D coordinate) override;
  void onClickedMapPoi(kit::MapView& map, const std::string& name, kit::LocationCoordinate2D coordinate) override;
  void didSelectAnnotationView(kit::MapView& map, kit::AnnotationView* view) override;

  // PXMaskAlertViewDelegate:
  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) override;
  kit::WeakPtr<PXMaskAlertView> quitAlertView() const { return quitAlertView_; }
  kit::WeakPtr<PXMaskAlertView> delayAlertView() const { return delayAlertView_; }
  kit::WeakPtr<PXMaskAlertView> changeMoveTypeAlertView() const { return changeMoveTypeAlertView_; }
  kit::WeakPtr<PXMaskAlertView> recordPermissionAlertView() const { return recordPermissionAlertView_; }

 protected:
  void registerNotifications() override;
  // Builds a subclass's own views into the content view, after the screen's
  // panels and before a running trip's layout.
  virtual void buildOwnViews() {}
  // Whether a start was pressed and has not yet succeeded or failed.
  bool isStartPending() const { return startPending_; }
  void setStartPending(bool pending) { startPending_ = pending; }
  kit::WeakPtr<PXMoveBaseViewController> weakThis() { return weakFactory_.weakPtr(); }
  // Puts the watcher, alarm and delay buttons at their places above `bottom`.
  void placeSideButtons(double bottom);
  int currentStatus_ = kStatusChoosing;

 private:
  void buildViews();
  void buildChooserView();
  void buildMovingView();
  void buildButtons();
  void showTip();
  void updateOwnPin(kit::LocationCoordinate2D coordinate);
  void reverseGeocode(kit::MapGeoCodeSearch& searcher, const PXUserBaiduLocInfo& info);
  void removeEndAnnotation();
  void widenMapForPoi(kit::LocationCoordinate2D coordinate);
  double contentHeight() const;
  std::string filled(const char* format) const;
  kit::WeakPtr<PXMaskAlertView> showAlert(const std::string& title, const std::string& message,
                                          const std::string& cancel, const std::string& other);

  PXMoveContext& moveContext_;
  std::optional<PXUserBaiduLocInfo> start_;
  std::optional<PXUserBaiduLocInfo> end_;
  std::optional<PXUserBaiduLocInfo> choosedLocInfo_;
  int drawedLocsCount_ = 0;
  // What the last drawing of the track put on the map, so that the next fix
  // adds only what is new.
  struct DrawnTrack {
    uint64_t count = 0;
    uint64_t lastSeen = 0;
    std::shared_ptr<PXRouteAnnotation> end;
    std::vector<std::pair<uint64_t, std::shared_ptr<PXRouteAnnotation>>> pins;  // by point, in order
  };
  std::optional<DrawnTrack> drawnTrack_;
  double lastUploadTime_ = 0;
  bool fireStarted_ = false;
  bool startPending_ = false;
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
  kit::GestureRecognizer* tipTap_ = nullptr;
  kit::MapView* mapView_ = nullptr;
  PXRemoteAskRecordingView* askRecordingView_ = nullptr;

  std::unique_ptr<kit::LocationManager> locationManager_;
  std::unique_ptr<PXWatcherListViewController> watchers_;  // while shown over this screen
  std::unique_ptr<kit::MapGeoCodeSearch> geocodeStartSearch_;
  std::unique_ptr<kit::MapGeoCodeSearch> geocodeEndSearch_;
  std::optional<kit::MapReverseGeoCodeOption> reverseGeoCodeOption_;
  std::unique_ptr<kit::MapRouteSearch> routeSearch_;
  std::shared_ptr<PXRouteAnnotation> locationAnnotation_;
  std::shared_ptr<PXRouteAnnotation> endAnnotation_;
  std::shared_ptr<kit::Polyline> preLine_;
  std::shared_ptr<kit::Polyline> newLine_;
  kit::WeakPtr<PXMaskAlertView> locationPermissionAlertView_;
  kit::WeakPtr<PXMaskAlertView> quitAlertView_;
  kit::WeakPtr<PXMaskAlertView> delayAlertView_;
  kit::WeakPtr<PXMaskAlertView> changeMoveTypeAlertView_;
  kit::WeakPtr<PXMaskAlertView> recordPermissionAlertView_;
  std::optional<std::string> toForceEndMoveId_;
  bool arrived_ = false;
  std::unique_ptr<PXGenericRequest> moveStartRequest_;
  std::unique_ptr<PXGenericRequest> delayRequest_;
  kit::OneShotTimer pickTimer_;
  kit::RepeatingTimer countdownTimer_;
  // The delayed steps the back button cancels.
  std::vector<kit::TaskId> pendingTasks_;
  kit::WeakPtrFactory<PXMoveBaseViewController> weakFactory_{this};  // Last member.
};
