#pragma once

#include <memory>

#include "core/model/PXDriveLicenseInfo.h"
#include "kit/gui/TableView.h"
#include "ui/base/PXBaseViewController.h"

// The user's saved licence queries, one row each (holder, remaining points,
// time of the last query), hosted by the entry screen. It shows the entry
// screen's own list object, so changes made elsewhere show on return.
class PXDriveLicenseHistoryViewController : public PXBaseViewController, public kit::TableViewDataSource {
 public:
  explicit PXDriveLicenseHistoryViewController(PXDriveLicenseQueryList historyList);
  ~PXDriveLicenseHistoryViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  const PXDriveLicenseQueryList& historyList() const { return historyList_; }
  kit::TableView* tableView() const { return tableView_; }

  // kit::TableViewDataSource:
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

 private:
  PXDriveLicenseQueryList historyList_;
  kit::TableView* tableView_ = nullptr;
};
