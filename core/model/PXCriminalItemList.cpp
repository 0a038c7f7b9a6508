#include "core/model/PXCriminalItemList.h"

const PXFieldTable& PXCriminalItemList::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXCriminalItemList>({
      {"has_more", &PXCriminalItemList::has_more},
      {"count", &PXCriminalItemList::count},
      {"warrants", &PXCriminalItemList::item_list},
  });
  return table;
}
