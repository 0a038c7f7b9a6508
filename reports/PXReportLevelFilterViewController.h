#pragma once

#include <string>
#include <vector>

#include "reports/PXReportFilterListViewController.h"

// The picker of the wanted level (type 2) or the bounty band (type 3): fixed
// rows, the "all" row first.
class PXReportLevelFilterViewController : public PXReportFilterListViewController {
 public:
  PXReportLevelFilterViewController(std::string selectString, unsigned type);
  ~PXReportLevelFilterViewController() override;

  // The rows of `type`; none for another type.
  static std::vector<std::string> rowsFor(unsigned type);
  const std::vector<std::string>& dataArray() const { return sections_.front().rows; }
};
