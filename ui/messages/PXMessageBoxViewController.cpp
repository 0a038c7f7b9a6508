#include "ui/messages/PXMessageBoxViewController.h"

#include <string>

#include "core/PXNotification.h"
#include "core/messages/PXMessageHandler.h"
#include "kit/base/NotificationCenter.h"
#include "kit/gui/NavigationController.h"
#include "ui/messages/PXMessageBoxNoDataCell.h"
#include "ui/messages/PXMessageBoxTableViewCell.h"
#include "ui/messages/PXMessageCategoryViewController.h"

PXMessageBoxViewController::PXMessageBoxViewController() = default;
PXMessageBoxViewController::~PXMessageBoxViewController() { clearProgressHud(); }

void PXMessageBoxViewController::registerNotifications() {
  observe(PXNotification::kUserIdChange, [this](const kit::Notification&) { refresh(); });
  // A message stored while the box is open (pulled, or arrived silently) is
  // listed at once; the store is what the list shows.
  observe(PXNotification::kNewMessage, [this](const kit::Notification&) {
    if (!isEverLoaded_) return;
    messageList_.clear();
    requestMessageFromDB();
  });
}

void PXMessageBoxViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  view()->setBackgroundColor(kit::Color::white());

  const kit::Rect bounds = baseView()->bounds();
  auto table = std::make_unique<kit::TableView>(bounds, kit::TableView::Style::kPlain);
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setBackgroundColor(kit::Color::white());
  table->setDataSource(this);
  table->setTableDelegate(this);
  tableView_ = baseView()->addSubview(std::move(table));
  auto header = std::make_unique<PXRefreshTableHeaderView>(
      kit::Rect{0, -tableView_->frame().height, bounds.width, bounds.height});
  header->setBackgroundColor(kit::Color::white());
  header->delegate = weakFactory_.weakPtr();
  tableHeaderView_ = tableView_->addSubview(std::move(header));
  getInfoFromServer(false);
}

void PXMessageBoxViewController::retryBtnClicked(void* /*sender*/) {
  hideDataErrorView();
  getInfoFromServer(false);
}

void PXMessageBoxViewController::getInfoFromServer(bool refreshing) {
  isRefreshing_ = refreshing;
  // The rows stay until the answer replaces them, so the table never shows
  // rows its list no longer holds.
  if (!refreshing) showProgressHud();
  // Replacing the request destroys the old one, which cancels it silently.
  request_ = PXGenericRequest::create("messages", PXRecordClass::of<PXPushMessage>("PXPushMessage"));
  request_->setDelegate(weakFactory_.weakPtr());
  request_->doGet();
}

void PXMessageBoxViewController::requestOnSuccess(PXGenericRequest& request, const PXResult& result) {
  if (&request != request_.get()) return;
  isEverLoaded_ = true;
  if (isRefreshing_) {
    isRefreshing_ = false;
  } else {
    hideProgressHud(-1);
  }
  // Messages fetched for someone who has signed out since are not this person's to keep.
  if (result.hasRecords() && request.isForSignedInPerson()) {
    for (const PXPushMessage* message : result.recordsAs<PXPushMessage>()) {
      if (message) PXMessageHandler::sharedInstance().saveMessage(*message);
    }
    PXMessageHandler::sharedInstance().makeAllDBMessageAck();
  }
  finishLoad();
  kit::NotificationCenter::defaultCenter().post(PXNotification::kNewMessage);
}

void PXMessageBoxViewController::requestOnError(PXGenericRequest& request, int /*err_no*/,
                                                const std::string& /*msg*/) {
  if (&request != request_.get()) return;
  if (isRefreshing_) {
    isRefreshing_ = false;
  } else {
    hideProgressHud(-1);
    showDataErrorView();
  }
  // The stored messages still show: the list is what the store holds.
  finishLoad();
}

void PXMessageBoxViewController::finishLoad() {
  messageList_.clear();
  requestMessageFromDB();
  if (tableHeaderView_) tableHeaderView_->pxRefreshScrollViewDataSourceDidFinishedLoading(*tableView_);
}

void PXMessageBoxViewController::requestMessageFromDB() {
  if (auto rows = PXMessageHandler::sharedInstance().queryMessageCategoryFromDB()) {
    messageList_.insert(messageList_.end(), rows->begin(), rows->end());
  }
  if (tableView_) tableView_->reloadData();
}

void PXMessageBoxViewController::pxRefreshTableHeaderDidTriggerRefresh(PXRefreshTableHeaderView& /*header*/) {
  getInfoFromServer(true);
}

bool PXMessageBoxViewController::pxRefreshTableHeaderDataSourceIsLoading(PXRefreshTableHeaderView& /*header*/) {
  return isRefreshing_;
}

int PXMessageBoxViewController::numberOfRows(kit::TableView& /*tableView*/, int /*section*/) {
  if (messageList_.empty()) return isEverLoaded_ ? 1 : 0;
  return static_cast<int>(messageList_.size());
}

std::unique_ptr<kit::TableViewCell> PXMessageBoxViewController::cellForRow(kit::TableView& tableView,
                                                                          kit::IndexPath indexPath) {
  if (messageList_.empty()) {
    std::unique_ptr<kit::TableViewCell> cell = tableView.dequeueReusableCell(PXMessageBoxNoDataCell::kIdentifier);
    return cell ? std::move(cell) : std::make_unique<PXMessageBoxNoDataCell>();
  }
  std::unique_ptr<kit::TableViewCell> reused = tableView.dequeueReusableCell(PXMessageBoxTableViewCell::kIdentifier);
  std::unique_ptr<PXMessageBoxTableViewCell> cell(dynamic_cast<PXMessageBoxTableViewCell*>(reused.release()));
  if (!cell) cell = std::make_unique<PXMessageBoxTableViewCell>();
  if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < messageList_.size()) {
    cell->setData(messageList_[indexPath.row]);
  }
  return cell;
}

std::optional<double> PXMessageBoxViewController::heightForRow(kit::TableView& /*tableView*/,
                                                               kit::IndexPath /*indexPath*/) {
  if (messageList_.empty()) return baseView()->frame().height;
  return PXMessageBoxTableViewCell::kHeight;
}

bool PXMessageBoxViewController::canEditRow(kit::TableView& /*tableView*/, kit::IndexPath /*indexPath*/) {
  return !messageList_.empty();
}

std::string PXMessageBoxViewController::titleForDeleteConfirmationButton(kit::TableView& /*tableView*/,
                                                                         kit::IndexPath /*indexPath*/) {
  return "删除";
}

void PXMessageBoxViewController::commitEditingStyle(kit::TableView& /*tableView*/,
                                                    kit::TableViewCellEditingStyle style, kit::IndexPath indexPath) {
  if (style != kit::TableViewCellEditingStyle::kDelete) return;
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= messageList_.size()) return;
  const int category = static_cast<int>(messageList_[indexPath.row].category);
  PXMessageHandler::sharedInstance().clearMessageCategory(category);
  messageList_.erase(messageList_.begin() + indexPath.row);
  tableView_->reloadData();
  // The deleted category's unread messages are gone: the home dot follows.
  kit::NotificationCenter::defaultCenter().post(PXNotification::kNewMessage);
}

void PXMessageBoxViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= messageList_.size()) return;
  const PXPushMessage message = messageList_[indexPath.row];
  if (auto* cell = dynamic_cast<PXMessageBoxTableViewCell*>(tableView.cellForRow(indexPath))) cell->setCellReaded();
  PXMessageHandler::sharedInstance().updateMessageCategoryReaded(static_cast<int>(message.category));
  kit::NotificationCenter::defaultCenter().post(PXNotification::kNewMessage);
  if (navigationController()) {
    navigationController()->pushViewController(
        kit::ViewController::create<PXMessageCategoryViewController>(message), /*animated=*/true);
  }
}

void PXMessageBoxViewController::scrollViewDidScroll(kit::ScrollView& scrollView) {
  if (tableHeaderView_) tableHeaderView_->pxRefreshScrollViewDidScroll(scrollView);
}

void PXMessageBoxViewController::scrollViewDidEndDragging(kit::ScrollView& scrollView, bool /*willDecelerate*/) {
  if (tableHeaderView_) tableHeaderView_->pxRefreshScrollViewDidEndDragging(scrollView);
}
