#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/model/PXUser.h"
#include "core/net/PXGenericRequest.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/TableView.h"
#include "kit/gui/ViewController.h"

// The users who watch the signed-in user, shown over the screen of a running
// trip: a table of up to five visible rows with a call button each, or an
// empty view, and "加好友" leading to the add-friend screen on the trip
// screen's stack. Its view lies in the trip screen's window above
// everything; the trip screen keeps the controller. Opened by name it stands
// on the navigation stack as a screen of its own instead. Main thread only.
//
//   watchers_ = PXWatcherListViewController::showOver(*this);
class PXWatcherListViewController : public kit::ViewController,
                                    public kit::TableViewDataSource,
                                    public kit::TableViewDelegate {
 public:
  static constexpr char kLoadingText[] = "  加载中  ";
  static constexpr char kNoPhoneText[] = "TA未设置合法的电话号码";
  static constexpr double kRowHeight = 60;
  static constexpr double kHeaderHeight = 43;
  static constexpr int kCallTag = 83;
  static constexpr int kRowTagBase = 1000000;

  PXWatcherListViewController();
  ~PXWatcherListViewController() override;

  // A new list with `container` as its container, its view added to the
  // container's window above everything.
  static std::unique_ptr<PXWatcherListViewController> showOver(kit::ViewController& container);

  // The trip screen showing the list; it owns the list, so it outlives it.
  kit::ViewController* container = nullptr;

  void callWatcher(kit::Control& sender);
  void addWatcher();
  void dismiss();

  // Null after a failed load.
  const std::optional<std::vector<PXUser>>& watchers() const { return watchers_; }
  kit::TableView* listTableView() const { return listTableView_; }
  kit::View* noneView() const { return noneView_; }
  kit::Button* addWatcherBtn() const { return addWatcherBtn_; }
  bool isLoading() const { return request_ != nullptr; }

  // kit::TableViewDataSource / kit::TableViewDelegate:
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForHeader(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::View> viewForHeader(kit::TableView& tableView, int section) override;

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  void buildViews();
  void didLoad(std::optional<std::vector<PXUser>> watchers);

  std::optional<std::vector<PXUser>> watchers_;
  std::unique_ptr<PXGenericRequest> request_;
  kit::TableView* listTableView_ = nullptr;
  kit::View* noneView_ = nullptr;
  kit::Button* addWatcherBtn_ = nullptr;
  bool decorated_ = false;
  kit::WeakPtrFactory<PXWatcherListViewController> weakFactory_{this};  // Last member.
};
