#include "core/model/PXViolationStatusList.h"

PXRecordClass PXViolationStatusList::recordClass() {
  return PXRecordClass::of<PXViolationStatusList>("PXViolationStatusList");
}

const PXFieldTable& PXViolationStatusList::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXViolationStatusList>({
      {"desc", &PXViolationStatusList::desc},
      {"vios", &PXViolationStatusList::vios},
  });
  return table;
}
