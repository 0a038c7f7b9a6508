#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/gui/CollectionView.h"
#include "travel/PXCirclNoDataView.h"
#include "travel/PXCirclePopAlertView.h"
#include "travel/PXCircleUserGridCell.h"
#include "travel/PXUserRelation.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/alerts/PXMaskAlertViewDelegate.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/views/PXRefreshTableHeaderView.h"

// "我的好友": the users the signed-in user watches, three to a row. A tap
// opens a member's card (trips, call); a long press starts delete mode for
// that member; "加好友" opens the add-friend screen. A change of the signed-in
// person empties it; the next person's user-id change loads theirs. Main thread only.
class PXCircleViewController : public PXBaseViewController,
                               public PXRequestDelegate,
                               public kit::CollectionViewDataSource,
                               public kit::CollectionViewDelegate,
                               public PXRefreshTableHeaderDelegate,
                               public PXCirclePopAlertViewDelegate,
                               public PXCircleUserGridDelegate,
                               public PXMaskAlertViewDelegate {
 public:
  static constexpr char kTitle[] = "我的好友";
  static constexpr char kRemoveQuestion[] = "确定不再关心TA了吗？";
  static constexpr char kTrackListScreen[] = "PXTrackListViewController";
  static constexpr double kRowHeight = 130;

  PXCircleViewController();
  ~PXCircleViewController() override;

  void getInfo(bool isRefreshing);
  void refresh() { getInfo(false); }

  const std::vector<PXUserRelation>& userList() const { return userList_; }
  bool isEdit() const { return isEdit_; }
  kit::CollectionView* gridView() const { return gridView_; }
  PXCirclNoDataView* noDataView() const { return noDataView_; }
  PXRefreshTableHeaderView* tableHeaderView() const { return tableHeaderView_; }
  PXCirclePopAlertView* popAlertView() const { return popAlertView_.get(); }
  kit::Control* addFriendsControl() const { return addFriendsControl_; }
  bool isLoading() const { return request_ != nullptr; }
  bool isRemoving() const { return removeBabyRequest_ != nullptr; }

  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int errNo, const std::string& msg) override;
  // kit::CollectionViewDataSource / kit::CollectionViewDelegate:
  int numberOfItems(kit::CollectionView& view, int section) override;
  std::unique_ptr<kit::CollectionViewCell> cellForItem(kit::CollectionView& view, kit::IndexPath indexPath) override;
  void didSelectItem(kit::CollectionView& view, kit::IndexPath indexPath) override;
  void didLongPressItem(kit::CollectionView& view, kit::IndexPath indexPath) override;
  void scrollViewDidScroll(kit::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool willDecelerate) override;
  // PXRefreshTableHeaderDelegate:
  void pxRefreshTableHeaderDidTriggerRefresh(PXRefreshTableHeaderView& header) override;
  bool pxRefreshTableHeaderDataSourceIsLoading(PXRefreshTableHeaderView& header) override;
  // PXCirclePopAlertViewDelegate / PXCircleUserGridDelegate / PXMaskAlertViewDelegate:
  void popAlertViewTrack(PXCirclePopAlertView& view) override;
  void popAlertViewPhone(PXCirclePopAlertView& view, const std::string& phoneNumber) override;
  void didClickDeleteButton(PXCircleUserGridCell& cell, const PXUser& user) override;
  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) override;

  void rightBarButtonItemPressed(kit::Control& sender) override;
  void retryBtnClicked(void* sender) override;
  void registerNotifications() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  // Drops what shows of the person who was signed in: members, a load, a card, a question.
  void forgetPerson();
  void leaveEditMode();
  void removeMember(const std::string& userID);

  std::vector<PXUserRelation> userList_;
  std::unique_ptr<PXGenericRequest> request_;
  std::unique_ptr<PXGenericRequest> removeBabyRequest_;
  bool isRefreshing_ = false;
  bool isEdit_ = false;
  std::optional<kit::IndexPath> editIndexPath_;
  std::optional<PXUser> editUserInfo_;
  std::optional<kit::IndexPath> selectCellIndex_;
  std::unique_ptr<PXCirclePopAlertView> popAlertView_;
  kit::WeakPtr<PXMaskAlertView> maskAlertView_;
  kit::CollectionView* gridView_ = nullptr;
  PXRefreshTableHeaderView* tableHeaderView_ = nullptr;
  PXCirclNoDataView* noDataView_ = nullptr;
  kit::Control* addFriendsControl_ = nullptr;
  kit::WeakPtrFactory<PXCircleViewController> weakFactory_{this};  // Last member.
};
