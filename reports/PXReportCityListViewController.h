#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/model/PXCityListItem.h"
#include "reports/PXReportFilterListViewController.h"

// The picker of the wanted place (type 0) or the household place (type 1):
// the "all" row under "#", then the cities of the reference database grouped
// under the first letter of their abbreviation, with an index of the letters.
// The rows are read once, when the picker is made.
class PXReportCityListViewController : public PXReportFilterListViewController {
 public:
  static constexpr double kHeaderHeight = 25;

  PXReportCityListViewController(std::string selectString, unsigned type);
  ~PXReportCityListViewController() override;

  const std::vector<PXCityListItem>& dataArray() const { return dataArray_; }
  const std::vector<std::string>& abbrArray() const { return abbrArray_; }

  // kit::TableViewDataSource:
  std::vector<std::string> sectionIndexTitles(kit::TableView& tableView) override;
  // kit::TableViewDelegate:
  std::optional<double> heightForHeader(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::View> viewForHeader(kit::TableView& tableView, int section) override;

  void viewDidLoad() override;

 private:
  void initData();

  std::vector<PXCityListItem> dataArray_;
  std::vector<std::string> abbrArray_;
};
