#pragma once

#include <memory>
#include <vector>

#include "core/messages/PXPushMessage.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/gui/TableView.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/views/PXRefreshTableHeaderView.h"

// The message box ("消息"): one row per message category of the signed-in
// user with its newest message, read from the message store after the
// messages the server still holds have been stored and acknowledged. A tap
// marks the category read and opens its list; a swipe deletes the category.
// Main thread only.
class PXMessageBoxViewController : public PXBaseViewController,
                                   public PXRequestDelegate,
                                   public PXRefreshTableHeaderDelegate,
                                   public kit::TableViewDataSource,
                                   public kit::TableViewDelegate {
 public:
  static constexpr char kTitle[] = "消息";

  PXMessageBoxViewController();
  ~PXMessageBoxViewController() override;

  void viewDidLoad() override;
  void registerNotifications() override;
  void retryBtnClicked(void* sender) override;

  void getInfoFromServer(bool refreshing);
  void requestMessageFromDB();
  void refresh() { getInfoFromServer(false); }

  const std::vector<PXPushMessage>& messageList() const { return messageList_; }
  kit::TableView* tableView() const { return tableView_; }
  PXRefreshTableHeaderView* tableHeaderView() const { return tableHeaderView_; }
  PXGenericRequest* request() const { return request_.get(); }
  bool isEverLoaded() const { return isEverLoaded_; }

  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;
  // PXRefreshTableHeaderDelegate:
  void pxRefreshTableHeaderDidTriggerRefresh(PXRefreshTableHeaderView& header) override;
  bool pxRefreshTableHeaderDataSourceIsLoading(PXRefreshTableHeaderView& header) override;
  // kit::TableViewDataSource:
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  bool canEditRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void commitEditingStyle(kit::TableView& tableView, kit::TableViewCellEditingStyle style,
                          kit::IndexPath indexPath) override;
  // kit::TableViewDelegate:
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::string titleForDeleteConfirmationButton(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void scrollViewDidScroll(kit::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool willDecelerate) override;

 private:
  // Ends a load, successful or not: the list becomes what the store holds.
  void finishLoad();

  std::vector<PXPushMessage> messageList_;
  kit::TableView* tableView_ = nullptr;
  PXRefreshTableHeaderView* tableHeaderView_ = nullptr;
  std::unique_ptr<PXGenericRequest> request_;
  bool isRefreshing_ = false;
  bool isEverLoaded_ = false;
  kit::WeakPtrFactory<PXMessageBoxViewController> weakFactory_{this};  // Last member.
};
