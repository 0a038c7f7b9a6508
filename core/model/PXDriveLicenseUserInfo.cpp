#include "core/model/PXDriveLicenseUserInfo.h"

PXRecordClass PXDriveLicenseUserInfo::recordClass() {
  return PXRecordClass::of<PXDriveLicenseUserInfo>("PXDriveLicenseUserInfo");
}

const PXFieldTable& PXDriveLicenseUserInfo::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXDriveLicenseUserInfo>({
      {"xm", &PXDriveLicenseUserInfo::xm},
      {"dabh", &PXDriveLicenseUserInfo::dabh},
      {"jszh", &PXDriveLicenseUserInfo::jszh},
      {"zjcx", &PXDriveLicenseUserInfo::zjcx},
      {"syjf", &PXDriveLicenseUserInfo::syjf},
      {"zero_time", &PXDriveLicenseUserInfo::zero_time},
      {"change_time", &PXDriveLicenseUserInfo::change_time},
      {"status", &PXDriveLicenseUserInfo::status},
      {"out_time", &PXDriveLicenseUserInfo::out_time},
  });
  return table;
}
