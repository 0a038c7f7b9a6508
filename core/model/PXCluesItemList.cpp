#include "core/model/PXCluesItemList.h"

const PXFieldTable& PXCluesItemList::fieldTable() const {
  static const PXFieldTable table =
      PXFieldTable::of<PXCluesItemList>({{"clues", &PXCluesItemList::clues}});
  return table;
}
