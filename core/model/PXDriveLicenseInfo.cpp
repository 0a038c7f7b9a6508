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

bool PXDriveLicenseRemoveQuery(std::vector<kit::Value>& list, const std::string& qid) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (PXDriveLicenseQueryID(*it) == qid) {
      list.erase(it);
      return true;
    }
  }
  return false;
}
