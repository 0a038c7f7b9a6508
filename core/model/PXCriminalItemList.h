#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/model/PXCriminalItem.h"
#include "core/model/PXJSONModel.h"

// One page of wanted persons: its rows in the server's order ("warrants")
// and whether a further page exists.
struct PXCriminalItemList : PXJSONModel {
  bool has_more = false;
  int32_t count = 0;  // as the server gives it; no screen reads it
  std::vector<std::shared_ptr<PXCriminalItem>> item_list;  // "warrants"

 protected:
  const PXFieldTable& fieldTable() const override;
};
