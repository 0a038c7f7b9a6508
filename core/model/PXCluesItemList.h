#pragma once

#include <vector>

#include "core/model/PXCluesItem.h"
#include "core/model/PXJSONModel.h"

// The clues given on one wanted person.
struct PXCluesItemList : PXJSONModel {
  std::vector<PXCluesItem> clues;

 protected:
  const PXFieldTable& fieldTable() const override;
};
