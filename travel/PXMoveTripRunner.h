#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/PXGenericRequest.h"
#include "kit/base/MainQueue.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/Image.h"
#include "kit/gui/Label.h"
#include "kit/gui/ViewController.h"
#include "kit/services/MapRouteSearch.h"
#include "travel/PXMoveEndService.h"
#include "travel/PXMoveTripPlaces.h"
#include "travel/PXRemoteAskRecordingView.h"
#include "ui/alerts/PXMaskAlertView.h"

class PXMoveContext;
class PXWatcherListViewController;

// What a trip runner tells its screen. Main thread only.
class PXMoveTripRunnerDelegate {
 public:
  // A start was pressed and goes on: the start button waits, and a fresh
  // start position is to be fixed before the route is planned.
  virtual void tripRunnerStartDidBegin() = 0;
  // The start ended without a trip: the start button works again.
  virtual void tripRunnerStartDidFail() = 0;
  // The server named the trip and it runs now: the screen turns to its running layout.
  virtual void tripRunnerDidStart() = 0;

 protected:
  ~PXMoveTripRunnerDelegate() = default;
};

// Starting and running a trip from a trip screen: the start request with the
// planned duration, the running state, the countdown, the ten-minute delay,
// the quit, a trip ended elsewhere, the watcher list, the alarm and a
// guardian's request for a recording. It owns the running panel (destination
// name, countdown, quit button), the delay button, the recording prompt, its
// requests and its alerts (it answers them itself). The screen owns it, hands
// it the content view and the trip's kind once, lays its views out and wires
// the start, watcher and alarm buttons to it. Main thread only.
class PXMoveTripRunner : public PXMaskAlertViewDelegate {
 public:
  static constexpr char kStartingText[] = "正在发起%s...";
  static constexpr char kStartFailedText[] = "发起%s保护模式失败";
  static constexpr char kCancelButton[] = "取消";
  static constexpr char kOkButton[] = "确定";
  static constexpr char kSettingsButton[] = "设置";
  static constexpr char kSwitchButton[] = "开启%s";
  static constexpr char kDelayTitle[] = "延时确认";
  static constexpr char kDelayMessage[] = "您确认需要通知守护人延长10分钟吗？";
  static constexpr char kQuitTitle[] = "退出模式提醒";
  static constexpr char kQuitMessage[] = "您还没有到达目的地，您确认提前退出%s保护模式吗？";
  static constexpr char kNoMicrophoneText[] = "您现在无法使用录音功能。请到系统”设置”-“Tollan”-“麦克风”开启";
  static constexpr char kOverdueText[] = "已超时";
  static constexpr char kCannotRecordText[] = "无法开始录音";
  static constexpr char kHomeScreen[] = "PXMoveHomeViewController";
  // Within this many map units of the destination a quit counts as arrived.
  static constexpr double kArrivedDistance = 150;
  static constexpr int kDelaySeconds = 600;
  static constexpr double kCountdownInterval = 30;
  static constexpr double kPanelHeight = 70;

  // The screen's kind of trip, set by the screen's subclass.
  struct Kind {
    int moveType = 0;
    std::string moveName;           // filled into the texts
    std::string changeMoveTypeStr;  // asked when a trip of the other kind runs
    std::string quitMoveTitle;
  };

  // `screen` is the view controller whose stack the runner pushes on and pops.
  PXMoveTripRunner(PXMoveTripRunnerDelegate& delegate, kit::ViewController& screen, PXMoveContext& context,
                   const PXMoveTripPlaces& places);
  ~PXMoveTripRunner();
  PXMoveTripRunner(const PXMoveTripRunner&) = delete;
  PXMoveTripRunner& operator=(const PXMoveTripRunner&) = delete;

  // Building, in the screen's order of its content view's layers. The running
  // panel fills `content`, hidden, with the footer at its bottom.
  void buildMovingView(kit::View& content, Kind kind, const kit::Image& quitBackground);
  void buildDelayButton(kit::Rect frame);
  void buildAskRecordingView();
  // Takes up the shared trip when one of this screen's kind runs; true then.
  bool resumeRunningTrip();
  // On "MOVE_ID_CHANGE": a trip of this kind that started without this
  // screen (a start answered after its screen had gone) is entered as when
  // the screen is opened; a start of this screen still waiting for its
  // route gives way to it. True when the screen turns to running.
  bool followStartedTrip();

  bool isRunning() const { return running_; }
  // The screen shows a running trip the phone no longer runs (it ended while
  // another screen lay over this one): it closes, as after an end.
  void closeIfTripEnded();
  // Whether a start was pressed and has not yet succeeded or failed.
  bool isStartPending() const { return startPending_; }
  bool arrived() const { return arrived_; }
  const std::optional<std::string>& toForceEndMoveId() const { return toForceEndMoveId_; }
  PXGenericRequest* moveStartRequest() const { return moveStartRequest_.get(); }
  kit::WeakPtr<PXMaskAlertView> quitAlertView() const { return quitAlertView_; }
  kit::WeakPtr<PXMaskAlertView> delayAlertView() const { return delayAlertView_; }
  kit::WeakPtr<PXMaskAlertView> changeMoveTypeAlertView() const { return changeMoveTypeAlertView_; }
  kit::WeakPtr<PXMaskAlertView> recordPermissionAlertView() const { return recordPermissionAlertView_; }
  kit::WeakPtr<PXMoveTripRunner> weakPtr() { return weakFactory_.weakPtr(); }

  // Its views.
  kit::View* contentView() const { return content_; }
  kit::View* movingView() const { return movingView_; }
  kit::View* footerView() const { return footerView_; }
  kit::Label* locNameLbl() const { return locNameLbl_; }
  kit::Label* countdownLbl() const { return countdownLbl_; }
  kit::Button* quitMoveBtn() const { return quitMoveBtn_; }
  kit::Button* delayBtn() const { return delayBtn_; }
  PXRemoteAskRecordingView* askRecordingView() const { return askRecordingView_; }

  // Starting.
  void startMove();
  void _doStartMove();
  // The expected seconds of a route answer: nothing for an error or no route
  // (a failed start), else the weighted mean of the first three routes
  // (3, 2, 1) times `factor`, plus 120 s.
  void routeAnswered(const kit::MapRouteResult& result, int errorCode, double factor);
  void sendMoveRequestWithDuration(long long seconds);
  PXMoveContext& updateMoveContext(long long seconds);
  void moveStartSuccess(int32_t moveId);
  // A start answered with `moveId` after its screen had gone: the trip runs
  // when the shared context is still the one that start prepared
  // (`startTime`, `moveType`) for the person who started it (`signIn`),
  // else it is ended on the server as that person.
  static void takeUpStartedTrip(int32_t moveId, int32_t startTime, int moveType,
                                const PXMoveEndService::SignIn& signIn);
  // Ends a start that cannot go on: the overlay goes, a toast says so and
  // the start button works again.
  void moveStartFailed();

  // Running.
  // Refreshes the countdown now and every 30 s (one chain).
  void timeUse();
  void stopCountdown() { countdownTimer_.stop(); }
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

  // A guardian's recording request.
  void notifyStartRecord(int64_t msgId);
  bool canRecord();
  void showStartRecordView(int64_t msgId);
  // The alarm screen closed: the requests that waited for it are answered.
  void alarmGateChanged(const kit::Notification& notification);
  // Answers the requests `msgIds` (comma-separated) with a recording: the
  // one being captured now, else the guardian's own prompt. A recording
  // that cannot start says so and leaves no prompt waiting.
  void answerRequests(const std::string& msgIds);
  void stopAskRecording();

  // PXMaskAlertViewDelegate: the answers to this part's alerts.
  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) override;
  // The screen leaves: the delayed steps and the countdown stop.
  void cancelPending();

 private:
  // `format` with the trip kind's name filled in.
  std::string filled(const char* format) const;
  // The server named trip `moveId`: the shared context runs it, saved, and
  // "MOVE_ID_CHANGE" follows on the next turn.
  static void runStartedTrip(PXMoveContext& context, int32_t moveId);
  static bool isPreparedFor(int32_t startTime, int moveType, const PXMoveEndService::SignIn& signIn);
  static void postMoveIdChangeSoon(int32_t moveId);
  kit::WeakPtr<PXMaskAlertView> showAlert(const std::string& title, const std::string& message,
                                          const std::string& cancel, const std::string& other);

  PXMoveTripRunnerDelegate& delegate_;
  kit::ViewController& screen_;
  PXMoveContext& context_;
  const PXMoveTripPlaces& places_;
  Kind kind_;
  bool running_ = false;
  // The trip shown running.
  int32_t shownMoveId_ = 0;
  bool startPending_ = false;

  kit::View* content_ = nullptr;
  kit::View* movingView_ = nullptr;
  kit::View* footerView_ = nullptr;
  kit::Label* locNameLbl_ = nullptr;
  kit::Label* countdownLbl_ = nullptr;
  kit::Button* quitMoveBtn_ = nullptr;
  kit::Button* delayBtn_ = nullptr;
  PXRemoteAskRecordingView* askRecordingView_ = nullptr;

  std::unique_ptr<PXWatcherListViewController> watchers_;  // while shown over the screen
  kit::WeakPtr<PXMaskAlertView> quitAlertView_;
  kit::WeakPtr<PXMaskAlertView> delayAlertView_;
  kit::WeakPtr<PXMaskAlertView> changeMoveTypeAlertView_;
  kit::WeakPtr<PXMaskAlertView> recordPermissionAlertView_;
  std::optional<std::string> toForceEndMoveId_;
  bool arrived_ = false;
  std::unique_ptr<PXGenericRequest> moveStartRequest_;
  kit::RepeatingTimer countdownTimer_;
  // The delayed steps the back button cancels.
  std::vector<kit::TaskId> pendingTasks_;
  // Requests (comma-separated ids) that came while the alarm screen was open.
  std::string waitingForAlarm_;
  kit::WeakPtrFactory<PXMoveTripRunner> weakFactory_{this};  // Last member.
};
