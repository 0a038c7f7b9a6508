#pragma once

#include <climits>
#include <memory>
#include <vector>

#include "core/messages/PXMessageScreen.h"
#include "core/messages/PXPushMessage.h"
#include "kit/base/Timer.h"
#include "kit/gui/TableView.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/views/PXLoadMoreTableFooterView.h"

// The stored messages of one category of the signed-in user, newest first,
// 20 at a time from the message store with a load-more footer that goes
// once a short page arrives. Nothing is sent to the server. Message routing
// refreshes it when a message of its kind arrives while it is on top.
// Main thread only.
class PXMessageCategoryViewController : public PXBaseViewController,
                                        public PXMessageScreen,
                                        public PXLoadMoreTableFooterDelegate,
                                        public kit::TableViewDataSource,
                                        public kit::TableViewDelegate {
 public:
  static constexpr int kPageSize = 20;
  static constexpr int64_t kNoBound = INT32_MAX;

  explicit PXMessageCategoryViewController(PXPushMessage categoryMessage);
  ~PXMessageCategoryViewController() override;

  void viewDidLoad() override;

  const PXPushMessage& categoryMessage() const { return categoryMessage_; }
  // PXMessageScreen: the list changes at the next refreshData().
  void setCategoryMessage(const PXPushMessage& message) override { categoryMessage_ = message; }
  // The (possibly new) category's newest page, under its name.
  void refreshData() override;
  void requestMessageFromDB();
  void createTableFootView();
  void reloadData();
  void loadMore();

  const std::vector<PXPushMessage>& messageList() const { return messageList_; }
  kit::TableView* tableView() const { return tableView_; }
  PXLoadMoreTableFooterView* footView() const { return footView_; }

  // PXLoadMoreTableFooterDelegate:
  void loadMoreTableFooterDidTriggerLoadMore(PXLoadMoreTableFooterView& footer) override;
  bool loadMoreTableFooterDataSourceIsLoading(PXLoadMoreTableFooterView& footer) override;
  // kit::TableViewDataSource:
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  // kit::TableViewDelegate:
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void scrollViewDidScroll(kit::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool willDecelerate) override;

 private:
  void removeFootView();

  PXPushMessage categoryMessage_;
  std::vector<PXPushMessage> messageList_;
  int64_t minMessageID_ = kNoBound;
  kit::TableView* tableView_ = nullptr;
  PXLoadMoreTableFooterView* footView_ = nullptr;
  bool isLoadingMore_ = false;
  bool isFromLoadingMore_ = false;
  bool needRemoveFooterView_ = false;
  kit::OneShotTimer loadMoreTimer_;
  kit::WeakPtrFactory<PXMessageCategoryViewController> weakFactory_{this};  // Last member.
};
