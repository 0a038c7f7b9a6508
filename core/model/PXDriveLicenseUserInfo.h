#pragma once

#include <cstdint>
#include <string>

#include "core/model/PXJSONModel.h"
#include "core/net/PXResult.h"

// A driving licence as the traffic authority holds it. Texts are shown as the
// server sends them.
struct PXDriveLicenseUserInfo : PXJSONModel {
  std::string xm;    // the holder's name
  std::string dabh;  // archive number
  std::string jszh;  // licence number, without blanks
  std::string zjcx;  // permitted vehicle classes
  int32_t syjf = 0;  // remaining points
  std::string zero_time;    // when the points are cleared
  std::string change_time;  // renewal date; blank leaves the renewal row out
  std::string status;       // shown after the renewal caption when not empty
  int32_t out_time = 0;     // non-zero: the licence is overdue

  static PXRecordClass recordClass();

 protected:
  const PXFieldTable& fieldTable() const override;
};
