#include "core/model/PXDriveLicenseInfo.h"

#include "core/kit/KFExtension.h"

PXRecordClass PXDriveLicenseInfo::recordClass() {
  return PXRecordClass::of<PXDriveLicenseInfo>("PXDriveLicenseInfo");
}

const PXFieldTable& PXDriveLicenseInfo::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXDriveLicenseInfo>({
      {"info", &PXDriveLicenseInfo::info},
      {"list", &PXDriveLicenseInfo::list},
  });
  return table;
}

std::string PXDriveLicenseQueryID(const kit::Value& query) { return stringValueForKey(query, "qid", ""); }
