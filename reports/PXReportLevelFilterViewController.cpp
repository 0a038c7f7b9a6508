#include "reports/PXReportLevelFilterViewController.h"

PXReportLevelFilterViewController::PXReportLevelFilterViewController(std::string selectString, unsigned type)
    : PXReportFilterListViewController(std::move(selectString), type) {
  sections_.push_back({"", rowsFor(type)});
}

PXReportLevelFilterViewController::~PXReportLevelFilterViewController() = default;

std::vector<std::string> PXReportLevelFilterViewController::rowsFor(unsigned type) {
  if (type == 2) return {"所有级别", "公安部A级", "公安部B级", "省A级", "省B级", "其他级别"};
  if (type == 3) {
    return {"所有奖金", "500元以下", "500元-2,000元", "2,000元-10,000元", "10,000元-50,000元", "50,000元以上"};
  }
  return {};
}
