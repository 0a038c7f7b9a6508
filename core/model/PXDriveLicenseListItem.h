#pragma once

#include <cstdint>
#include <string>

#include "core/model/PXJSONModel.h"
#include "core/net/PXResult.h"

// One point deduction on a licence.
struct PXDriveLicenseListItem : PXJSONModel {
  std::string hphm;  // plate of the vehicle involved
  int32_t deduct_score = 0;
  int32_t deduct_time = 0;   // seconds since 1970; 0 is a time like any other
  int32_t violate_time = 0;  // seconds since 1970
  std::string deduct_reason;

  static PXRecordClass recordClass();

 protected:
  const PXFieldTable& fieldTable() const override;
};
