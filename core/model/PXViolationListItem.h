#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/PXJSONModel.h"
#include "core/model/PXViolationDetailItem.h"
#include "core/net/PXResult.h"
#include "kit/base/Value.h"

// The violation summary of one car: the answer of kResultPath,
// one car of the queried-cars list, and what the violations screen keeps per
// plate. Its dictionary form holds all thirteen keys and reads back into the
// same record.
struct PXViolationListItem : PXJSONModel {
  static constexpr char kResultPath[] = "violation/record/result";

  std::string vio_id;  // the car's violation binding: the key of every record request
  std::string sid;
  std::string hphm;  // the whole plate: prefix and number
  std::string sfzh4;
  std::string fdjh4;
  int32_t update_time = 0;  // seconds since 1970
  int32_t punish_point = 0;
  std::string punish_money;  // as the server writes it
  int32_t punish_count = 0;
  std::string status;
  int32_t vio_source = 0;
  std::vector<kit::Value> fail_cities;
  std::vector<PXViolationDetailItem> records;  // in the server's order

  static PXRecordClass recordClass();

 protected:
  const PXFieldTable& fieldTable() const override;
};
