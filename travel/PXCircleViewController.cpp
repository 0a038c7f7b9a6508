#include "travel/PXCircleViewController.h"

#include "core/PXNotification.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXRequestKeeper.h"
#include "core/net/PXRequestPath.h"
#include "core/storage/PXLiteStorage.h"
#include "core/system/PXFastServiceNetWorkState.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "travel/PXInviteHolderViewController.h"
#include "travel/PXPhoneCall.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/base/PXViewControllerScreen.h"

PXCircleViewController::PXCircleViewController() = default;

PXCircleViewController::~PXCircleViewController() {
  if (popAlertView_) popAlertView_->hide();
  if (PXMaskAlertView* alert = maskAlertView_.get()) alert->delegate = nullptr;
  // Leaving does not take back a "stop watching"; its answer reaches this screen weakly.
  PXRequestKeeper::keep(std::move(removeBabyRequest_));
}

void PXCircleViewController::registerNotifications() {
  // What shows is the previous person's: it goes at once, and the next
  // person's circle loads on the user-id change that ends their sign-in.
  observe(PXNotification::kSignedInPersonChange, [this](const kit::Notification&) { forgetPerson(); });
  observe(PXNotification::kUserIdChange, [this](const kit::Notification&) { refresh(); });
}

void PXCircleViewController::forgetPerson() {
  const bool loading = request_ && !isRefreshing_;
  // Possibly under this request's own callbacks (an answer that ended the sign-in).
  if (request_) PXGenericRequest::discard(std::move(request_));
  if (popAlertView_) popAlertView_->hide();
  popAlertView_.reset();
  if (PXMaskAlertView* alert = maskAlertView_.get()) alert->hide();
  maskAlertView_ = nullptr;
  editUserInfo_.reset();
  selectCellIndex_.reset();
  userList_.clear();
  if (!gridView_) return;
  if (loading) hideProgressHud(-1);
  if (isRefreshing_) {
    isRefreshing_ = false;
    tableHeaderView_->pxRefreshScrollViewDataSourceDidFinishedLoading(*gridView_);
  }
  isEdit_ = false;
  editIndexPath_.reset();
  gridView_->reloadData();
  noDataView_->setHidden(true);
}

void PXCircleViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  kit::Button* addButton = setRightBarTextButton("加好友");
  addFriendsControl_ = dynamic_cast<kit::Control*>(addButton->superview());
  if (!addFriendsControl_) addFriendsControl_ = addButton;

  kit::View& content = *baseView();
  content.setBackgroundColor(kit::Color::white());
  auto grid = std::make_unique<kit::CollectionView>(content.bounds());
  grid->setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleHeight);
  grid->setItemSize(kit::Size{kit::Screen::main().bounds().width / 3, kRowHeight});
  grid->setMinimumInteritemSpacing(0);
  grid->setMinimumLineSpacing(0);
  grid->setBackgroundColor(kit::Color::white());
  // A circle shorter than the screen still follows a pull, as a table does, so that it can be refreshed.
  grid->setAlwaysBounceVertical(true);
  grid->setDataSource(this);
  grid->setCollectionDelegate(this);
  gridView_ = content.addSubview(std::move(grid));

  const kit::Rect bounds = content.bounds();
  auto header = std::make_unique<PXRefreshTableHeaderView>(kit::Rect(0, -gridView_->bounds().height, bounds.width,
                                                                     bounds.height));
  header->setBackgroundColor(kit::Color::white());
  header->delegate = weakFactory_.weakPtr();
  tableHeaderView_ = gridView_->addSubview(std::move(header));

  auto empty = std::make_unique<PXCirclNoDataView>(gridView_->bounds());
  empty->setHidden(true);
  noDataView_ = gridView_->addSubview(std::move(empty));
  getInfo(false);
}

void PXCircleViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  setDefaultNavigationBar();
}

void PXCircleViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  if (popAlertView_) popAlertView_->hide();
  popAlertView_.reset();
  if (PXMaskAlertView* alert = maskAlertView_.get()) alert->hide();
  maskAlertView_ = nullptr;
}

void PXCircleViewController::getInfo(bool isRefreshing) {
  isRefreshing_ = isRefreshing;
  // The members shown stay until an answer replaces them: the grid keeps its cells while the list
  // loads, and a failed pull would otherwise leave cells that open nothing.
  if (!isRefreshing) showProgressHud();
  request_ = PXGenericRequest::create("user/targets", std::nullopt, weakFactory_.weakPtr(),
                                      PXUserRelation::recordClass());
  request_->doGet();
}

void PXCircleViewController::requestOnSuccess(PXGenericRequest& /*request*/, const PXResult& result) {
  if (isRefreshing_) {
    isRefreshing_ = false;
  } else {
    hideProgressHud(-1);
  }
  userList_.clear();
  if (result.hasRecords()) {
    for (const auto& record : result.records()) {
      if (const auto* member = dynamic_cast<const PXUserRelation*>(record.get())) userList_.push_back(*member);
    }
  }
  // This is the request calling back: it ends after its callbacks, not under them.
  PXGenericRequest::discard(std::move(request_));
  gridView_->reloadData();
  noDataView_->setHidden(!userList_.empty());
  tableHeaderView_->pxRefreshScrollViewDataSourceDidFinishedLoading(*gridView_);
}

void PXCircleViewController::requestOnError(PXGenericRequest& /*request*/, int /*errNo*/, const std::string& /*msg*/) {
  PXGenericRequest::discard(std::move(request_));
  if (isRefreshing_) {
    isRefreshing_ = false;
    tableHeaderView_->pxRefreshScrollViewDataSourceDidFinishedLoading(*gridView_);
    return;
  }
  hideProgressHud(-1);
  showDataErrorView();
}

void PXCircleViewController::retryBtnClicked(void* /*sender*/) {
  hideDataErrorView();
  getInfo(false);
}

int PXCircleViewController::numberOfItems(kit::CollectionView& /*view*/, int /*section*/) {
  return static_cast<int>(userList_.size());
}

std::unique_ptr<kit::CollectionViewCell> PXCircleViewController::cellForItem(kit::CollectionView& view,
                                                                            kit::IndexPath indexPath) {
  std::unique_ptr<kit::CollectionViewCell> reused = view.dequeueReusableCell(PXCircleUserGridCell::kReuseIdentifier);
  std::unique_ptr<PXCircleUserGridCell> cell(dynamic_cast<PXCircleUserGridCell*>(reused.get()));
  if (cell) {
    reused.release();
  } else {
    cell = std::make_unique<PXCircleUserGridCell>();
  }
  cell->delegate = weakFactory_.weakPtr();
  cell->refreshEditView();
  const size_t row = static_cast<size_t>(indexPath.row);
  cell->setData(row < userList_.size() ? userList_[row].user_info : std::nullopt);
  cell->setNeedsLayout();
  return cell;
}

void PXCircleViewController::leaveEditMode() {
  if (editIndexPath_) {
    if (auto* cell = dynamic_cast<PXCircleUserGridCell*>(gridView_->cellForItem(*editIndexPath_))) cell->setEdit(false);
  }
  for (int i = 0; i < gridView_->numberOfItems(0); ++i) {
    if (kit::CollectionViewCell* cell = gridView_->cellForItem({0, i})) cell->setAlpha(1.0f);
  }
  isEdit_ = false;
}

void PXCircleViewController::didSelectItem(kit::CollectionView& view, kit::IndexPath indexPath) {
  view.deselectItem(indexPath, false);
  if (userList_.empty()) return;
  if (isEdit_) {
    leaveEditMode();
    return;
  }
  if (static_cast<size_t>(indexPath.row) >= userList_.size()) return;
  selectCellIndex_ = indexPath;
  popAlertView_ = std::make_unique<PXCirclePopAlertView>(userList_[indexPath.row]);
  popAlertView_->delegate = weakFactory_.weakPtr();
  popAlertView_->show();
}

void PXCircleViewController::didLongPressItem(kit::CollectionView& view, kit::IndexPath indexPath) {
  if (isEdit_ && editIndexPath_) {
    if (auto* cell = dynamic_cast<PXCircleUserGridCell*>(view.cellForItem(*editIndexPath_))) cell->setEdit(false);
  }
  editIndexPath_ = indexPath;
  isEdit_ = true;
  for (int i = 0; i < view.numberOfItems(0); ++i) {
    kit::CollectionViewCell* cell = view.cellForItem({0, i});
    if (!cell) continue;
    if (i == indexPath.row) {
      if (auto* member = dynamic_cast<PXCircleUserGridCell*>(cell)) member->setEdit(true);
      cell->setAlpha(1.0f);
    } else {
      cell->setAlpha(0.3f);
    }
  }
}

void PXCircleViewController::scrollViewDidScroll(kit::ScrollView& scrollView) {
  tableHeaderView_->pxRefreshScrollViewDidScroll(scrollView);
}

void PXCircleViewController::scrollViewDidEndDragging(kit::ScrollView& scrollView, bool /*willDecelerate*/) {
  tableHeaderView_->pxRefreshScrollViewDidEndDragging(scrollView);
}

void PXCircleViewController::pxRefreshTableHeaderDidTriggerRefresh(PXRefreshTableHeaderView& /*header*/) {
  getInfo(true);
}

bool PXCircleViewController::pxRefreshTableHeaderDataSourceIsLoading(PXRefreshTableHeaderView& /*header*/) {
  return isRefreshing_;
}

void PXCircleViewController::didClickDeleteButton(PXCircleUserGridCell& /*cell*/, const PXUser& user) {
  if (PXFastServiceNetWorkState::getNetWorkState() == 0) {
    PXFastServiceAlertView::sharedInstance().alertWithNetworkError();
    return;
  }
  editUserInfo_ = user;
  auto alert = std::make_unique<PXMaskAlertView>("", "", kRemoveQuestion, weakFactory_.weakPtr(), "取消",
                                                 std::vector<std::string>{"确定"});
  maskAlertView_ = PXMaskAlertView::show(std::move(alert));
}

void PXCircleViewController::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& /*alert*/, long index) {
  maskAlertView_ = nullptr;
  if (index != 1 || !editUserInfo_) return;
  const std::string userID = editUserInfo_->user_id;
  removeBabyRequest_ = PXGenericRequest::create(
      PXRequestPath::fill("guardian/quit/%@", userID),
      PXParams{{"pos", PXMoveContext::sharedInstance().recentPositionParameter()}, {"target_id", userID}});
  auto weak = weakFactory_.weakPtr();
  removeBabyRequest_->onComplete = [weak, userID, askedFor = PXLiteStorage::sharedInstance().user_id()](
                                       const PXResult&, int errNo, const std::string& message) {
    PXCircleViewController* self = weak.get();
    if (!self) return;
    // Its own callback: the request and this block end after the current task.
    PXGenericRequest::discard(std::move(self->removeBabyRequest_));
    self->hideProgressHud(0);
    // The person who asked has gone: the circle shown now is somebody else's.
    if (PXLiteStorage::sharedInstance().user_id() != askedFor) return;
    if (errNo != 0) {
      PXFastServiceAlertView::show(message);
      return;
    }
    self->removeMember(userID);
  };
  showProgressHud();
  removeBabyRequest_->doPost();
}

void PXCircleViewController::removeMember(const std::string& userID) {
  // The member whose id was sent: the list may have been reloaded meanwhile.
  std::erase_if(userList_, [&](const PXUserRelation& member) {
    return member.user_info && member.user_info->user_id == userID;
  });
  gridView_->reloadData();
}

void PXCircleViewController::popAlertViewTrack(PXCirclePopAlertView& view) {
  const PXUserRelation& member = view.userRelation();
  kit::Value options = kit::Value(kit::Dictionary());
  if (member.user_info) options = kit::Value{{"userId", member.user_info->user_id}};
  std::unique_ptr<kit::ViewController> list =
      PXViewControllerScreen::controllerOf(PXScreenRegistry::sharedInstance().create(kTrackListScreen, options));
  if (kit::NavigationController* navigation = navigationController()) navigation->pushViewController(std::move(list), true);
}

void PXCircleViewController::popAlertViewPhone(PXCirclePopAlertView& /*view*/, const std::string& phoneNumber) {
  if (!PXPhoneCall::call(phoneNumber)) PXPhoneCall::showUnavailableAlert();
}

void PXCircleViewController::rightBarButtonItemPressed(kit::Control& /*sender*/) {
  if (kit::NavigationController* navigation = navigationController()) {
    navigation->pushViewController(kit::ViewController::create<PXInviteHolderViewController>(), true);
  }
}
