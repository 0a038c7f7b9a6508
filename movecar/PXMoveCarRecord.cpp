#include "movecar/PXMoveCarRecord.h"

const PXFieldTable& PXMoveCarRecord::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXMoveCarRecord>({
      {"shift", &PXMoveCarRecord::shift},
      {"talk", &PXMoveCarRecord::talk},
  });
  return table;
}
