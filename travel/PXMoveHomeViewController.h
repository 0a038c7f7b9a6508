#pragma once

#include <memory>
#include <string>

#include "core/social/PXSNSShareDelegate.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/share/PXSettingShareAlertView.h"

// "安全出行": the way into safe travel. Four buttons (friends' tracks, the
// guardian circle, a night walk, a night car ride); under the running trip's
// button the time left or overdue, refreshed every minute while the screen is
// shown and at once when a trip starts or ends; a red dot on the friends'
// tracks button while a watched trip runs; the share sheet for the
// application. Main thread only.
class PXMoveHomeViewController : public PXBaseViewController,
                                 public PXSettingShareAlertViewDelegate,
                                 public PXSNSShareDelegate {
 public:
  static constexpr char kTitle[] = "安全出行";
  enum ButtonTag { kTrackTag = 101, kAddFriendsTag = 102, kNightWalkTag = 103, kNightCarTag = 104 };
  static constexpr char kCircleScreen[] = "PXCircleViewController";

  PXMoveHomeViewController();
  ~PXMoveHomeViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void registerNotifications() override;
  void rightBarButtonItemPressed(kit::Control& sender) override;

  void moveButtonClick(int tag);
  void showMoveLeftTimeIfNeed();
  // `finished`: no trip runs; hides the times and stops the refresh.
  void updateTrackTimeWithFinishStatus(bool finished);
  // "剩余…" or "超时…" for seconds left (negative: overdue).
  static std::string timeText(int64_t secondsLeft);

  // PXSettingShareAlertViewDelegate:
  void shareWithType(unsigned type) override;
  // PXSNSShareDelegate: a Weibo sign-in started for a share posts it now.
  void loginSuccess(PXSNSOpenHandle& handle) override;

  kit::Button* trackButton() const { return trackButton_; }
  kit::View* trackDotView() const { return trackDotView_; }
  kit::Button* addFriendsButton() const { return addFriendsButton_; }
  kit::Button* nightWalkButton() const { return nightWalkButton_; }
  kit::Button* nightCarButton() const { return nightCarButton_; }
  kit::Button* nightWalkTimeButton() const { return nightWalkTimeButton_; }
  kit::Button* nightCarTimeButton() const { return nightCarTimeButton_; }
  PXSettingShareAlertView* shareAlertView() const { return shareAlertView_.get(); }
  bool isRefreshScheduled() const { return refreshTimer_.isRunning(); }

 private:
  void buildLayout();
  kit::Button* addMoveButton(kit::View& parent, int tag, double x, double y, const char* image,
                             const char* caption);
  std::unique_ptr<kit::Button> makeTimeButton() const;
  void checkUnfinishedMove();

  std::unique_ptr<PXSettingShareAlertView> shareAlertView_;
  kit::Button* trackButton_ = nullptr;
  kit::View* trackDotView_ = nullptr;
  kit::Button* addFriendsButton_ = nullptr;
  kit::Button* nightWalkButton_ = nullptr;
  kit::Button* nightCarButton_ = nullptr;
  kit::Button* nightWalkTimeButton_ = nullptr;
  kit::Button* nightCarTimeButton_ = nullptr;
  kit::OneShotTimer refreshTimer_;
  kit::WeakPtrFactory<PXMoveHomeViewController> weakFactory_{this};  // Last member.
};
