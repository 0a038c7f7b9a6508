#pragma once

#include <memory>

#include "kit/base/WeakPtr.h"
#include "kit/gui/AlertView.h"
#include "kit/gui/Button.h"
#include "kit/gui/TableView.h"
#include "core/social/PXSNSShareDelegate.h"
#include "ui/alerts/PXProgressOverlay.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/share/PXSettingShareAlertView.h"

// "设置": phone-number change, cache size and clearing, about, the store page,
// recommending the application (when a social platform is usable), and the
// log-out button. Main thread only.
class PXSettingViewController : public PXBaseViewController,
                                public kit::TableViewDataSource,
                                public kit::TableViewDelegate,
                                public PXSettingShareAlertViewDelegate,
                                public PXSNSShareDelegate {
 public:
  static constexpr char kTitle[] = "设置";
  static constexpr int kLogoutSheetTag = 101;
  static constexpr int kClearCacheSheetTag = 102;
  // Signing out while an alarm of the person is owed (the server has not
  // answered it): the system's alert tells them first, and they may stay.
  static constexpr char kAlarmOwedTitle[] = "报警信息尚未送达";
  static constexpr char kAlarmOwedMessage[] =
      "退出后，报警信息将在您下次登录时自动补发。如有危险，请直接拨打报警电话。";
  static constexpr char kAlarmOwedStay[] = "取消";
  static constexpr char kAlarmOwedSignOut[] = "仍要退出";

  PXSettingViewController();
  ~PXSettingViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  void logoutButtonClicked();

  // kit::TableViewDataSource / kit::TableViewDelegate
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

  // PXSettingShareAlertViewDelegate
  void shareWithType(unsigned type) override;
  // PXSNSShareDelegate: a Weibo sign-in started for a share posts it now.
  void loginSuccess(PXSNSOpenHandle& handle) override;

  kit::TableView* tableView() const { return tableView_; }
  kit::Button* logoutButton() const { return logoutButton_; }
  PXProgressOverlay* progressHud() const { return progressHud_; }
  PXSettingShareAlertView* shareAlertView() const { return shareAlertView_.get(); }
  int64_t cellCount() const { return cellCount_; }

 private:
  void sheetDismissed(int tag, int buttonIndex, int cancelIndex);
  // Whether an alarm of the person signed in is owed.
  static bool alarmOwed();
  void showAlarmOwedAlert();
  void signOut();
  void showSheet(const std::string& title, const std::string& destructive, int tag);
  void clearCache();
  void updateCacheSize();

  kit::TableView* tableView_ = nullptr;
  kit::Button* logoutButton_ = nullptr;
  PXProgressOverlay* progressHud_ = nullptr;
  kit::Label* cacheSizeLabel_ = nullptr;
  std::unique_ptr<PXSettingShareAlertView> shareAlertView_;
  int64_t cellCount_ = 4;
  kit::WeakPtrFactory<PXSettingViewController> weakFactory_{this};
};
