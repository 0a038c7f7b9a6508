#include "ui/messages/PXMessageCategoryViewController.h"

#include <algorithm>

#include "core/kit/Utility.h"
#include "core/messages/PXMessageHandler.h"
#include "ui/messages/PXMessageCategoryCell.h"

using namespace std::chrono_literals;

PXMessageCategoryViewController::PXMessageCategoryViewController(PXPushMessage categoryMessage)
    : categoryMessage_(std::move(categoryMessage)) {}
PXMessageCategoryViewController::~PXMessageCategoryViewController() = default;

void PXMessageCategoryViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(Utility::messageCategoryNameWithCategoryID(categoryMessage_.category));
  view()->setBackgroundColor(kit::Color::white());
  auto table = std::make_unique<kit::TableView>(baseView()->bounds(), kit::TableView::Style::kPlain);
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setBackgroundColor(kit::Color::white());
  table->setDataSource(this);
  table->setTableDelegate(this);
  tableView_ = baseView()->addSubview(std::move(table));
  createTableFootView();
  minMessageID_ = kNoBound;
  requestMessageFromDB();
}

void PXMessageCategoryViewController::refreshData() {
  setTitle(Utility::messageCategoryNameWithCategoryID(categoryMessage_.category));
  // The bar shows a label made from the title: a new category needs a new one.
  if (isViewLoaded()) navigationItem().setTitleView(createTitleView());
  messageList_.clear();
  minMessageID_ = kNoBound;
  requestMessageFromDB();
}

void PXMessageCategoryViewController::requestMessageFromDB() {
  std::optional<std::vector<PXPushMessage>> page = PXMessageHandler::sharedInstance().queryOlderMessagesFromDB(
      minMessageID_, static_cast<int>(categoryMessage_.category));
  if (page) {
    messageList_.insert(messageList_.end(), page->begin(), page->end());
    minMessageID_ = page->empty() ? 0 : page->back().msg_id;
    isLoadingMore_ = false;
    reloadData();
    if (static_cast<int>(page->size()) == kPageSize) {
      createTableFootView();
    } else {
      needRemoveFooterView_ = true;
    }
  } else {
    needRemoveFooterView_ = true;
  }
  if (!isFromLoadingMore_ && needRemoveFooterView_) {
    removeFootView();
    needRemoveFooterView_ = false;
  }
}

void PXMessageCategoryViewController::createTableFootView() {
  if (footView_ || !tableView_) return;
  const double height = tableView_->frame().height;
  auto footer = std::make_unique<PXLoadMoreTableFooterView>(kit::Rect{0, height, baseView()->frame().width, height});
  footer->setBackgroundColor(kit::Color::clear());
  footer->delegate = weakFactory_.weakPtr();
  footer->setName("footView");
  footView_ = tableView_->addSubview(std::move(footer));
}

void PXMessageCategoryViewController::removeFootView() {
  if (!footView_) return;
  footView_->removeFromSuperview();
  footView_ = nullptr;
}

void PXMessageCategoryViewController::reloadData() {
  if (!tableView_) return;
  tableView_->reloadData();
  if (footView_) {
    const double height = tableView_->frame().height;
    footView_->setFrame(
        {0, std::max(height, tableView_->contentSize().height), baseView()->frame().width, height});
  }
}

void PXMessageCategoryViewController::loadMoreTableFooterDidTriggerLoadMore(PXLoadMoreTableFooterView& footer) {
  if (&footer != footView_ || footer.isHidden()) return;
  isLoadingMore_ = true;
  // Safe: the timer is a member of this screen.
  loadMoreTimer_.start(1s, [this] { loadMore(); });
}

bool PXMessageCategoryViewController::loadMoreTableFooterDataSourceIsLoading(PXLoadMoreTableFooterView&) {
  return isLoadingMore_;
}

void PXMessageCategoryViewController::loadMore() {
  isFromLoadingMore_ = true;
  requestMessageFromDB();
  if (footView_) footView_->loadMoreScrollViewDataSourceDidFinishedLoading(*tableView_);
  if (needRemoveFooterView_) {
    removeFootView();
    needRemoveFooterView_ = false;
  }
  isFromLoadingMore_ = false;
}

int PXMessageCategoryViewController::numberOfRows(kit::TableView& /*tableView*/, int /*section*/) {
  return static_cast<int>(messageList_.size());
}

std::unique_ptr<kit::TableViewCell> PXMessageCategoryViewController::cellForRow(kit::TableView& tableView,
                                                                               kit::IndexPath indexPath) {
  std::unique_ptr<kit::TableViewCell> reused = tableView.dequeueReusableCell(PXMessageCategoryCell::kIdentifier);
  std::unique_ptr<PXMessageCategoryCell> cell(dynamic_cast<PXMessageCategoryCell*>(reused.release()));
  if (!cell) cell = std::make_unique<PXMessageCategoryCell>();
  if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < messageList_.size()) {
    cell->setData(messageList_[indexPath.row]);
  }
  return cell;
}

std::optional<double> PXMessageCategoryViewController::heightForRow(kit::TableView& /*tableView*/,
                                                                    kit::IndexPath indexPath) {
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= messageList_.size()) return 0;
  return PXMessageCategoryCell::getCellHeight(&messageList_[indexPath.row]);
}

void PXMessageCategoryViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= messageList_.size()) return;
  PXPushMessage& message = messageList_[indexPath.row];
  PXMessageHandler::sharedInstance().updateMessageRead(message);
  message.is_read = 1;
  if (PXMessageHandler::messageCanRead(message)) PXMessageHandler::sharedInstance().realDispatchMessage(message);
}

void PXMessageCategoryViewController::scrollViewDidScroll(kit::ScrollView& scrollView) {
  if (footView_) footView_->loadMoreScrollViewDidScroll(scrollView);
}

void PXMessageCategoryViewController::scrollViewDidEndDragging(kit::ScrollView& scrollView, bool /*willDecelerate*/) {
  if (footView_) footView_->loadMoreScrollViewDidEndDragging(scrollView);
}
