#pragma once

#include <optional>

#include "core/model/PXJSONModel.h"
#include "movecar/PXMoveCarRecordComment.h"
#include "movecar/PXMoveCarRecordShift.h"

// One status answer ("v2/car/shift/status"): the request with its current
// status and the conversation summary.
struct PXMoveCarRecord : PXJSONModel {
  std::optional<PXMoveCarRecordShift> shift;
  std::optional<PXMoveCarRecordComment> talk;

 protected:
  const PXFieldTable& fieldTable() const override;
};
