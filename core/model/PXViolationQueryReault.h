#pragma once

#include <string>

#include "core/model/PXJSONModel.h"
#include "core/net/PXResult.h"

// The answer of a violation binding (kBindPath: the ticket `sid` of the check
// it started) and of its check (kBindStatusPath: the new binding's `vio_id`).
struct PXViolationQueryReault : PXJSONModel {
  static constexpr char kBindPath[] = "violation/user/bind";
  static constexpr char kBindStatusPath[] = "violation/user/bindstatus";

  std::string vio_id;
  std::string sid;

  static PXRecordClass recordClass();

 protected:
  const PXFieldTable& fieldTable() const override;
};
