#include "core/model/PXViolationQueryReault.h"

PXRecordClass PXViolationQueryReault::recordClass() {
  return PXRecordClass::of<PXViolationQueryReault>("PXViolationQueryReault");
}

const PXFieldTable& PXViolationQueryReault::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXViolationQueryReault>({
      {"vio_id", &PXViolationQueryReault::vio_id},
      {"sid", &PXViolationQueryReault::sid},
  });
  return table;
}
