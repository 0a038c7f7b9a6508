#pragma once

#include <cstdint>
#include <string>

#include "core/model/PXJSONModel.h"
#include "core/net/PXResult.h"

// A bound car or a binding record of the older car screens. A record carries
// only its "sid", which then serves as its `car_id`.
struct PXVehicleItem : PXJSONModel {
  std::string car_id;
  std::string car_no;
  int32_t status = 0;  // review state of a binding: 0 under review, 1 approved, else failed
  std::string remark;

  static PXRecordClass recordClass();

 protected:
  const PXFieldTable& fieldTable() const override;
  void didReadDictionary(const kit::Value& dictionary) override;
};
