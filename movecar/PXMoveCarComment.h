#pragma once

#include <cstdint>
#include <vector>

#include "core/model/PXJSONModel.h"
#include "movecar/PXMoveCarCommentItem.h"

// One conversation answer ("car/shift/comments").
struct PXMoveCarComment : PXJSONModel {
  enum SessionFlag : int32_t { kOpen = 1, kEnded = 2 };  // any other value: not open yet

  int32_t session_flag = 0;
  std::vector<PXMoveCarCommentItem> comments;  // oldest first

 protected:
  const PXFieldTable& fieldTable() const override;
};
