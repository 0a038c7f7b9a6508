#include "vehicles/PXDriveLicenseDeductionRows.h"

#include "vehicles/PXDriveLicenseExpandCell.h"
#include "vehicles/PXDriveLicenseSearchCell.h"

namespace {

// Null for a row past the list.
const PXDriveLicenseListItem* itemAt(const std::vector<PXDriveLicenseListItem>& list, int row) {
  if (row < 1 || static_cast<size_t>(row) > list.size()) return nullptr;
  return &list[static_cast<size_t>(row - 1)];
}

}  // namespace

int PXDriveLicenseDeductionRows::numberOfRows(const std::vector<PXDriveLicenseListItem>& list, bool expanded) {
  const auto count = static_cast<int>(list.size());
  if (count == 0) return 0;
  return expanded ? count + 1 : 1;
}

std::unique_ptr<kit::TableViewCell> PXDriveLicenseDeductionRows::cellForRow(
    const std::vector<PXDriveLicenseListItem>& list, int row, bool expanded, unsigned type) {
  if (row == 0) {
    auto cell = std::make_unique<PXDriveLicenseExpandCell>("licenseHeaderCellIdentifier", type);
    cell->setDataWithStatus(expanded);
    return cell;
  }
  auto cell = std::make_unique<PXDriveLicenseSearchCell>("licenseCellIdentifier", type);
  cell->setData(itemAt(list, row), row == 1);
  return cell;
}

double PXDriveLicenseDeductionRows::heightForRow(const std::vector<PXDriveLicenseListItem>& list, int row,
                                                 bool expanded) {
  if (row == 0) return expanded ? PXDriveLicenseExpandCell::kUnfoldedHeight : PXDriveLicenseExpandCell::kFoldedHeight;
  return PXDriveLicenseSearchCell::getCellHeight(itemAt(list, row));
}
