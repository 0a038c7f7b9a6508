#include "vehicles/PXDriveLicenseHistoryViewController.h"

#include <string>
#include <utility>

#include "core/kit/KFExtension.h"

PXDriveLicenseHistoryViewController::PXDriveLicenseHistoryViewController(PXDriveLicenseQueryList historyList)
    : historyList_(std::move(historyList)) {
  if (!historyList_) historyList_ = std::make_shared<std::vector<kit::Value>>();
}

PXDriveLicenseHistoryViewController::~PXDriveLicenseHistoryViewController() {
  if (tableView_) tableView_->setDataSource(nullptr);
}

void PXDriveLicenseHistoryViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  if (tableView_) return;
  auto table = std::make_unique<kit::TableView>(baseView()->bounds(), kit::TableView::Style::kPlain);
  table->setDataSource(this);
  tableView_ = baseView()->addSubview(std::move(table));
}

void PXDriveLicenseHistoryViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  if (tableView_) tableView_->reloadData();
}

int PXDriveLicenseHistoryViewController::numberOfRows(kit::TableView& /*tableView*/, int /*section*/) {
  return static_cast<int>(historyList_->size());
}

std::unique_ptr<kit::TableViewCell> PXDriveLicenseHistoryViewController::cellForRow(kit::TableView& /*tableView*/,
                                                                                    kit::IndexPath indexPath) {
  auto cell = std::make_unique<kit::TableViewCell>(kit::TableViewCellStyle::kValue1, "historyCell");
  const kit::Value& query = (*historyList_)[static_cast<size_t>(indexPath.row)];
  cell->textLabel()->setText(stringValueForKey(query, "name", ""));
  cell->detailTextLabel()->setText(stringValueForKey(query, "left_score", "") + "分  " +
                                   stringValueForKey(query, "update_time", ""));
  return cell;
}
