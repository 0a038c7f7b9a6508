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
