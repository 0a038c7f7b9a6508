#include "core/model/PXCityListItem.h"

const PXFieldTable& PXCityListItem::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXCityListItem>({
      {"name", &PXCityListItem::name},
      {"abbr", &PXCityListItem::abbr},
      {"pinyin", &PXCityListItem::pinyin},
  });
  return table;
}
