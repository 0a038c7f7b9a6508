#pragma once

#include <string>
#include <vector>

#include "core/model/PXJSONModel.h"
#include "core/model/PXViolationListItem.h"
#include "core/net/PXResult.h"

// The answer of "violation/user/status": the user's cars registered for
// violation queries and the server's note for the binding form.
struct PXViolationStatusList : PXJSONModel {
  std::string desc;
  std::vector<PXViolationListItem> vios;  // in the server's order

  static PXRecordClass recordClass();

 protected:
  const PXFieldTable& fieldTable() const override;
};
