#pragma once

#include <string>

#include "core/model/PXJSONModel.h"
#include "core/net/PXResult.h"

// The answer of a violation binding ("violation/user/bind": the ticket `sid`
// of the check it started) and of its check ("violation/user/bindstatus":
// the new binding's `vio_id`).
struct PXViolationQueryReault : PXJSONModel {
  std::string vio_id;
  std::string sid;

  static PXRecordClass recordClass();

 protected:
  const PXFieldTable& fieldTable() const override;
};
