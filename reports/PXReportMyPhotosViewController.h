#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/AlertView.h"
#include "kit/gui/TableView.h"
#include "kit/services/PhotoLibrary.h"
#include "ui/camera/PXCameraManager.h"
#include "reports/PXPhotoItem.h"
#include "reports/PXReportMyPhotoTableViewCell.h"
#include "reports/PXReportMyPhotoViewDelegate.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/base/PXBaseViewController.h"

// "我的相机": up to four pictures for a clue, chosen from the groups of the
// photo library (collapsible sections, one open at a time, the camera's group
// last and open at start, newest first) or taken with the camera. The caller
// wraps it in a PXNavigationController, presents that, and hears the chosen
// list through didSelectAssets(); the screen then closes its stack. Back
// closes it without a word. Main thread only.
class PXReportMyPhotosViewController : public PXBaseViewController,
                                       public kit::TableViewDataSource,
                                       public kit::TableViewDelegate,
                                       public PXReportMyPhotoTableViewCellDelegate,
                                       public PXCameraManagerDelegate,
                                       public PXMaskAlertViewDelegate {
 public:
  static constexpr char kTitle[] = "我的相机";
  static constexpr char kNoAccessText[] = "请在iPhone的”设置-隐私-照片“选项中，允许Tollan访问您的手机相册";
  static constexpr char kCameraPermissionText[] =
      "请在iPhone的”设置-隐私-相机“选项中，允许Tollan访问您的相机";
  static constexpr char kScanTitle[] = "图库变更";
  static constexpr char kScanMessage[] = "正在扫描照片...";
  static constexpr double kHeaderHeight = 45;
  static constexpr double kBottomBarHeight = 50;
  static constexpr int kHeaderTagBase = 100;

  // The items chosen so far (shared with the caller).
  explicit PXReportMyPhotosViewController(std::vector<std::shared_ptr<PXPhotoItem>> selectArray = {});
  ~PXReportMyPhotosViewController() override;

  kit::WeakPtr<PXReportMyPhotoViewDelegate> delegate;

  const std::vector<std::shared_ptr<PXPhotoItem>>& selectedAssetArray() const { return selectedAssetArray_; }
  const std::vector<std::shared_ptr<const kit::PhotoGroup>>& groups() const { return groups_; }
  // The assets of `group` as the section shows them (newest first).
  const std::vector<std::shared_ptr<const kit::PhotoAsset>>* assetsOf(const kit::PhotoGroup& group) const;
  long long selectIndex() const { return selectIndex_; }

  kit::TableView* tableView() const { return tableView_; }
  kit::Label* countLabel() const { return countLabel_; }
  kit::Button* confirmButton() const { return confirmButton_; }
  kit::View* noAccessView() const { return noAccessView_; }
  kit::Button* settingsButton() const { return settingsButton_; }
  // The scan notice while it is shown (null otherwise).
  kit::AlertView* reloadAlert() const;
  PXCameraManager* cameraManager() const { return cameraManager_.get(); }

  void reloadData();
  void reloadPhotos();
  void closeReloadAlertView();
  void headerButtonClicked(int section);
  void reloadSectionWithNumber(int section);
  void phoneNumberButtonClicked();
  void permmissionSetttingButtonClicked();

  // PXBaseViewController:
  void viewDidLoad() override;
  void backBarButtonItemPressed(kit::Control& sender) override;
  void rightBarButtonItemPressed(kit::Control& sender) override;

  // kit::TableViewDataSource:
  int numberOfSections(kit::TableView& tableView) override;
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  // kit::TableViewDelegate:
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForHeader(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::View> viewForHeader(kit::TableView& tableView, int section) override;
  void willDisplayCell(kit::TableView& tableView, kit::TableViewCell& cell, kit::IndexPath indexPath) override;

  // PXReportMyPhotoTableViewCellDelegate:
  void photoViewCellSelectPhoto(PXReportMyPhotoTableViewCell& cell, const std::shared_ptr<const kit::PhotoAsset>& asset,
                                bool selected) override;
  // PXCameraManagerDelegate:
  void returnImage(const kit::Image& image) override;
  // PXMaskAlertViewDelegate:
  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) override;

 protected:
  void registerNotifications() override;

 private:
  void buildNoAccessView();
  void updateCount();
  void reloadSections(const std::vector<int>& sections);
  void scrollToLastSection();
  // Closes the presented stack this screen is in.
  void closeSelf();
  // Hands the chosen items to the delegate and closes, once every chosen
  // picture has been read.
  void reportSelectionAndClose();
  void itemLoaded(const PXPhotoItem& item);

  std::vector<std::shared_ptr<PXPhotoItem>> selectedAssetArray_;
  // Chosen items whose picture is still being read.
  std::set<const PXPhotoItem*> loadingItems_;
  bool reportWhenLoaded_ = false;
  std::vector<std::shared_ptr<const kit::PhotoGroup>> groups_;
  // Each group's assets, newest first, keyed by the group itself: two groups may share a name.
  std::map<const kit::PhotoGroup*, std::vector<std::shared_ptr<const kit::PhotoAsset>>> groupAssetDict_;
  long long selectIndex_ = -1;
  bool isEverScrollToLast_ = false;
  std::unique_ptr<PXCameraManager> cameraManager_;
  kit::WeakPtr<PXMaskAlertView> vedioPermissionAlertView_;
  kit::AlertView* alertReload_ = nullptr;

  kit::TableView* tableView_ = nullptr;
  kit::Label* countLabel_ = nullptr;
  kit::Button* confirmButton_ = nullptr;
  kit::View* noAccessView_ = nullptr;
  kit::Button* settingsButton_ = nullptr;

  kit::DelayedPerforms closeAlertPerforms_;
  kit::OneShotTimer openSectionTimer_;
  kit::WeakPtrFactory<PXReportMyPhotosViewController> weakFactory_{this};  // Last member.
};
