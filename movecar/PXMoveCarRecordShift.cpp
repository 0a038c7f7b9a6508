#include "movecar/PXMoveCarRecordShift.h"

PXMoveCarRecordShift::Phase PXMoveCarRecordShift::phaseOf(int64_t status) {
  switch (status) {
    case 0:
    case 2:
    case 12: return Phase::kContacting;
    case 1:
    case 22: return Phase::kNoContact;
    case 3: return Phase::kAnswered;
    case 4:
    case 14: return Phase::kUrged;
    case 5: return Phase::kDone;
    case 15: return Phase::kClosed;
    case 25: return Phase::kTimedOut;
    default: return Phase::kOther;
  }
}

const PXFieldTable& PXMoveCarRecordShift::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXMoveCarRecordShift>({
      {"sid", &PXMoveCarRecordShift::sid},
      {"car_no", &PXMoveCarRecordShift::car_no},
      {"status", &PXMoveCarRecordShift::status},
      {"desc", &PXMoveCarRecordShift::desc},
      {"estimated_time", &PXMoveCarRecordShift::estimated_time},
      {"estimated_total", &PXMoveCarRecordShift::estimated_total},
  });
  return table;
}
