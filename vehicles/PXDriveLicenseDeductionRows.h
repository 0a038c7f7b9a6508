#pragma once

#include <memory>
#include <vector>

#include "core/model/PXDriveLicenseListItem.h"
#include "kit/gui/TableView.h"

// The deduction rows under a licence, as every licence table shows them: row
// 0 folds and unfolds the list, rows 1..n are the deductions in the server's
// order. Folded, only row 0 shows (and nothing without deductions). `type` is
// the cells' look: 2 light, 1 dark.
struct PXDriveLicenseDeductionRows {
  static int numberOfRows(const std::vector<PXDriveLicenseListItem>& list, bool expanded);
  static std::unique_ptr<kit::TableViewCell> cellForRow(const std::vector<PXDriveLicenseListItem>& list, int row,
                                                        bool expanded, unsigned type);
  static double heightForRow(const std::vector<PXDriveLicenseListItem>& list, int row, bool expanded);
};
