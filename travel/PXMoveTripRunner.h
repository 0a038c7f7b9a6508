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
#include "kit/services/MapRouteSearch.h"
#include "ui/alerts/PXMaskAlertView.h"

class PXMoveBaseViewController;
class PXMoveContext;
class PXWatcherListViewController;

// Starting and running a trip from a trip screen: the start request with the
// planned duration, the running layout with its countdown, the ten-minute
// delay, the quit, a trip ended elsewhere, the watcher list, the alarm and a
// guardian's request for a recording. The screen owns it and passes the
// answers to its alerts on. Main thread only.
class PXMoveTripRunner {
 public:
  // Within this many map units of the destination a quit counts as arrived.
  static constexpr double kArrivedDistance = 150;
  static constexpr int kDelaySeconds = 600;
  static constexpr double kCountdownInterval = 30;

  explicit PXMoveTripRunner(PXMoveBaseViewController& screen);
  ~PXMoveTripRunner();
  PXMoveTripRunner(const PXMoveTripRunner&) = delete;
  PXMoveTripRunner& operator=(const PXMoveTripRunner&) = delete;

  // Whether a start was pressed and has not yet succeeded or failed.
  bool isStartPending() const { return startPending_; }
  bool arrived() const { return arrived_; }
  const std::optional<std::string>& toForceEndMoveId() const { return toForceEndMoveId_; }
  PXGenericRequest* moveStartRequest() const { return moveStartRequest_.get(); }
  kit::WeakPtr<PXMaskAlertView> quitAlertView() const { return quitAlertView_; }
  kit::WeakPtr<PXMaskAlertView> delayAlertView() const { return delayAlertView_; }
  kit::WeakPtr<PXMaskAlertView> changeMoveTypeAlertView() const { return changeMoveTypeAlertView_; }
  kit::WeakPtr<PXMaskAlertView> recordPermissionAlertView() const { return recordPermissionAlertView_; }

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
  // Ends a start that cannot go on: the overlay goes, a toast says so and
  // the start button works again.
  void moveStartFailed();

  // Running.
  void layoutMovingViews(bool animated);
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
  void stopAskRecording();

  // Takes the answer to one of this part's alerts; false for any other alert.
  bool maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index);
  // The screen leaves: the delayed steps and the countdown stop.
  void cancelPending();

 private:
  // `format` with the trip kind's name filled in.
  std::string filled(const char* format) const;
  kit::WeakPtr<PXMaskAlertView> showAlert(const std::string& title, const std::string& message,
                                          const std::string& cancel, const std::string& other);

  PXMoveBaseViewController& screen_;
  bool startPending_ = false;
  std::unique_ptr<PXWatcherListViewController> watchers_;  // while shown over the screen
  kit::WeakPtr<PXMaskAlertView> quitAlertView_;
  kit::WeakPtr<PXMaskAlertView> delayAlertView_;
  kit::WeakPtr<PXMaskAlertView> changeMoveTypeAlertView_;
  kit::WeakPtr<PXMaskAlertView> recordPermissionAlertView_;
  std::optional<std::string> toForceEndMoveId_;
  bool arrived_ = false;
  std::unique_ptr<PXGenericRequest> moveStartRequest_;
  std::unique_ptr<PXGenericRequest> delayRequest_;
  kit::RepeatingTimer countdownTimer_;
  // The delayed steps the back button cancels.
  std::vector<kit::TaskId> pendingTasks_;
  kit::WeakPtrFactory<PXMoveTripRunner> weakFactory_{this};  // Last member.
};
