#include "core/model/PXDriveLicenseListItem.h"

PXRecordClass PXDriveLicenseListItem::recordClass() {
  return PXRecordClass::of<PXDriveLicenseListItem>("PXDriveLicenseListItem");
}

const PXFieldTable& PXDriveLicenseListItem::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXDriveLicenseListItem>({
      {"hphm", &PXDriveLicenseListItem::hphm},
      {"deduct_score", &PXDriveLicenseListItem::deduct_score},
      {"deduct_time", &PXDriveLicenseListItem::deduct_time},
      {"violate_time", &PXDriveLicenseListItem::violate_time},
      {"deduct_reason", &PXDriveLicenseListItem::deduct_reason},
  });
  return table;
}
