#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Animation.h"
#include "kit/gui/BlurView.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/Layer.h"
#include "movecar/PXMoveCar.h"
#include "movecar/PXMoveCarCommentView.h"
#include "movecar/PXMoveCarCommentViewDelegate.h"
#include "movecar/PXMoveCarDelegate.h"
#include "movecar/PXMoveCarDisplayView.h"
#include "movecar/PXMoveCarStatusContainer.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/alerts/PXMaskAlertViewDelegate.h"
#include "ui/base/PXBaseViewController.h"

namespace kit {
class NavigationController;
}

// The screen of one running move-car request, shown by the move-car
// container as its only page. It polls the request's status every 30 seconds
// and shows it: the pulse while the owner is being contacted, the countdown
// of the owner's announced arrival with its ring, the time-gone question with
// the urge and finish buttons, the urged view, and the closing states with
// their alerts. A comment button opens the conversation with the owner,
// which flies in over the whole screen (in the navigation controller's view).
//
// The container creates it with the request's record (shared with the
// container: each accepted answer replaces `last`), sets naviController,
// delegate and parentVC, and calls viewWillDisappearFromParent() from its own
// viewWillDisappear. Polling stops when the screen disappears or the
// application goes to the background and starts again on the next appearance
// or activation; a refresh notice polls at once at any time. Requests in
// flight when the screen goes away still reach the server (the urge, the
// finish and the give-up matter to the other side); their answers go to
// nobody. Main thread only.
class PXMoveCarStatusViewController : public PXBaseViewController,
                                      public PXRequestDelegate,
                                      public PXMaskAlertViewDelegate,
                                      public PXMoveCarCommentViewDelegate {
 public:
  static constexpr char kTitle[] = "挪车详情";
  static constexpr char kStatusPath[] = "v2/car/shift/status";
  static constexpr char kPressPath[] = "car/shift/press";
  static constexpr char kCompletePath[] = "car/shift/complete";
  static constexpr double kPollInterval = 30;
  static constexpr char kRetryTitle[] = "还没来，我要催办";
  static constexpr char kFinishTitle[] = "太好了，对方挪车了";
  static constexpr char kRetryQuestion[] = "要发起催办吗？";
  static constexpr char kCancelTitle[] = "取消";
  static constexpr char kConfirmTitle[] = "确定";
  static constexpr char kOutOfTimeQuestion[] = "距离上次请求的时间已超过30分钟了，对方挪车了吗？";
  static constexpr char kGiveupTitle[] = "唉，太糟糕了 ";  // the trailing blank is part of it
  static constexpr char kMovedTitle[] = "嗯，已经挪了";
  static constexpr char kThanksText[] = "感谢您的使用";
  static constexpr char kUrgedText[] = "催办已发起\n请您耐心等待...";
  static constexpr char kNoNewCommentsText[] = "查看消息";

  explicit PXMoveCarStatusViewController(std::shared_ptr<PXMoveCar> moveCar);
  ~PXMoveCarStatusViewController() override;

  // The container's navigation controller: the conversation, its backdrop
  // and the flying avatar go into its view, over the navigation bar. Unset,
  // the screen's own navigation controller serves.
  kit::NavigationController* naviController = nullptr;
  kit::WeakPtr<PXMoveCarStatusContainer> parentVC;
  kit::WeakPtr<PXMoveCarDelegate> delegate;
  // Opened from a comment message: the conversation opens after the first answer.
  bool needShowCommentImmediately = false;

  // The container is about to disappear.
  void viewWillDisappearFromParent(bool animated);
  // Opens the conversation unless it shows already.
  void showCommentViewWhenNoti();

  // The description line of the time-gone question.
  static std::string timeGoneText(std::optional<int64_t> estimatedTotal, const std::string& carNo);
  // "%d条新消息", or "查看消息" when there is none.
  static std::string commentCountText(int64_t count);
  // Where the countdown ring starts, as a share of the circle: the part of
  // the announced time already gone, 0 when the announced total is not above
  // the time left (nothing sensible can be drawn from it).
  static double ringStartShare(double timeLeft, double total);

  // PXBaseViewController:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void registerNotifications() override;
  void retryBtnClicked(void* sender) override;
  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;
  // PXMaskAlertViewDelegate:
  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) override;
  // PXMoveCarCommentViewDelegate:
  void showViewAnimationFinished() override;
  void hideViewAnimationStarted() override;
  void hideViewAnimaitonFinished() override;

  // State, for the container and tests.
  const std::shared_ptr<PXMoveCar>& moveCarDataModel() const { return moveCarDataModel_; }
  bool isPolling() const { return progressTimer_.isRunning(); }
  int requestProgreddCount() const { return requestProgreddCount_; }
  PXGenericRequest* request() const { return request_.get(); }
  PXGenericRequest* retryRequest() const { return retryRequest_.get(); }
  PXGenericRequest* handleRequest() const { return handleRequest_.get(); }
  kit::WeakPtr<PXMaskAlertView> retryAlertView() const { return retryAlertView_; }
  kit::WeakPtr<PXMaskAlertView> outoftimeAlertView() const { return outoftimeAlertView_; }
  bool isEverContacting() const { return isEverContacting_; }
  bool isEverClickRetryButton() const { return isEverClickRetryButton_; }
  bool isEverRetryAnimation() const { return isEverRetryAnimation_; }
  bool isEverFinishRefreshTime() const { return isEverFinishRefreshTime_; }
  bool isEverRequestProgress() const { return isEverRequestProgress_; }
  int64_t new_comment_count() const { return new_comment_count_; }
  const std::string& commentsAvatarString() const { return commentsAvatarString_; }
  // The countdown tick and a pending opening of the conversation.
  size_t pendingDelayedWork() const { return delayedWork_.pendingCount(); }

  kit::ImageView* statusImageView() const { return statusImageView_; }
  kit::ShapeLayer* circleLayer() const { return circleLayer_; }
  kit::View* timeLeftView() const { return timeLeftView_; }
  kit::ShapeLayer* greyTimeLeftLayer() const { return greyTimeLeftLayer_; }
  kit::ShapeLayer* blueTimeLeftLayer() const { return blueTimeLeftLayer_; }
  PXMoveCarDisplayView* timeLeftLabel() const { return timeLeftLabel_; }
  kit::Label* statusDescLabel() const { return statusDescLabel_; }
  kit::Button* retryButton() const { return retryButton_; }
  kit::Button* finishButton() const { return finishButton_; }
  kit::Button* commentsButton() const { return commentsButton_; }
  kit::ImageView* commentAvatarHolderView() const { return commentAvatarHolderView_; }
  kit::View* commentDotRedView() const { return commentDotRedView_; }
  kit::Label* commentsNumberLabel() const { return commentsNumberLabel_; }
  kit::ImageView* commentsAvatarView() const { return commentsAvatarView_; }
  kit::BlurView* commentBlurView() const { return commentBlurView_; }
  PXMoveCarCommentView* commentView() const { return commentView_; }

 private:
  using Step = void (PXMoveCarStatusViewController::*)();

  PXMoveCarRecordShift* last() const;
  kit::View* overlayHost() const;

  // Polling.
  void startPolling();
  void pollAtOnce();
  void stopPolling();
  void requestProgress();
  void pollDidSucceed(const PXResult& result);
  void pollDidFail();
  void refreshVC() { pollAtOnce(); }
  // Back in view or in the foreground after a poll had succeeded.
  void resumeAfterAbsence();
  // Back in view or in the foreground before any poll had succeeded: the
  // polling the absence stopped starts again.
  void resumeBeforeAnyStatus();
  void reportFinishRequestProgress();

  // Rendering a status; `firstAnswer`: the first answer to a poll has just come.
  void setViewStatusWithMoveCarStatus(bool firstAnswer = false);
  void renderAnswered();
  void renderUrged();
  void setStatusPicture(const std::string& name, bool small);
  void showOutOfTimeAlert(std::unique_ptr<PXMaskAlertView> alert);

  // The status area and its transitions.
  void buildStatusArea();
  void contactingOwnerAnimation();
  void contactedOwnerAnimation();
  void animationDidStop(kit::Animation& animation, bool finished);
  void contactingViewHiddenAnimation();
  void contactedViewShowAnimation();
  void timeGoneAnimation();
  void refreshTimeLeftView();
  void finishRefreshTimeAnimation();
  void showTryAgainViewAnimation(bool appear);
  void showTryAgainFromCountdown() { showTryAgainViewAnimation(false); }
  void retryButtonClickHideAnimation();
  void retryButtonClickShowAnimation();
  // A completion that runs `step` when the animation finished and this screen still lives.
  std::function<void(bool)> whenFinished(Step step);

  // Urging, finishing, giving up.
  void retryButtonClicked();
  void sendRetryRequest();
  void finishButtonClicked();
  void finishDidComplete(int errNo, const std::string& message);
  void sendGiveupRequest();

  // The comment entry and the conversation's flights.
  void createCommnetButton();
  void refreshCommentButton();
  void createCommentBlurView();
  void createCommentView();
  void commentsViewClicked();
  void avatarDidDrop();
  void avatarDidReachPanel();
  void backdropDidFadeOut();
  void avatarDidReturn();
  void avatarDidLand();
  // Takes the conversation, its backdrop and the flying avatar out of the
  // navigation controller's view, and puts the comment button back in place.
  void removeOverlays();

  // Notices.
  void applicationBecomeActive();
  void applicationDidEnterBackground();
  void updatePushMessage();

  std::shared_ptr<PXMoveCar> moveCarDataModel_;
  kit::RepeatingTimer progressTimer_;
  std::unique_ptr<PXGenericRequest> request_;
  std::unique_ptr<PXGenericRequest> retryRequest_;
  std::unique_ptr<PXGenericRequest> handleRequest_;  // the finish or the give-up
  kit::WeakPtr<PXMaskAlertView> retryAlertView_;
  kit::WeakPtr<PXMaskAlertView> outoftimeAlertView_;
  int requestProgreddCount_ = 0;
  bool isEverProgress_ = false;
  // An answer (or a failure) to a poll has come. The rules of the first poll
  // go by this, not by the polls sent: a refresh notice may cancel the first
  // poll in flight, and its replacement's answer is then the first.
  bool isEverAnswered_ = false;
  bool isEverContacting_ = false;
  bool isEverClickRetryButton_ = false;
  bool isEverRetryAnimation_ = false;
  bool isEverFinishRefreshTime_ = false;
  bool isEverRequestProgress_ = false;
  bool isEverEnterBackground_ = false;
  // The background or a covering screen stopped polling that was running.
  bool pollingInterrupted_ = false;
  // A countdown showed when a return marked the status -1 for the poll that
  // follows: that poll failing shows the countdown again.
  bool countdownBeforeReturn_ = false;
  int64_t new_comment_count_ = 0;
  std::string commentsAvatarString_;
  bool isEverSetAvatar_ = false;
  // The countdown ring's start share and the seconds it runs, for the ring's
  // drawn share between ticks.
  double ringStart_ = 0;
  double ringSeconds_ = 0;
  kit::DelayedPerforms delayedWork_;

  kit::ImageView* statusImageView_ = nullptr;
  kit::ShapeLayer* circleLayer_ = nullptr;
  kit::View* timeLeftView_ = nullptr;
  kit::ShapeLayer* greyTimeLeftLayer_ = nullptr;
  kit::ShapeLayer* blueTimeLeftLayer_ = nullptr;
  PXMoveCarDisplayView* timeLeftLabel_ = nullptr;
  kit::Label* statusDescLabel_ = nullptr;
  kit::Button* retryButton_ = nullptr;
  kit::Button* finishButton_ = nullptr;
  kit::Button* commentsButton_ = nullptr;
  kit::ImageView* commentAvatarHolderView_ = nullptr;
  kit::View* commentDotRedView_ = nullptr;
  kit::Label* commentsNumberLabel_ = nullptr;
  // These three live in the navigation controller's view.
  kit::ImageView* commentsAvatarView_ = nullptr;
  kit::BlurView* commentBlurView_ = nullptr;
  PXMoveCarCommentView* commentView_ = nullptr;

  kit::WeakPtrFactory<PXMoveCarStatusViewController> weakFactory_{this};  // Last member.
};
