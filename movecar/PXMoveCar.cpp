#include "movecar/PXMoveCar.h"

const PXFieldTable& PXMoveCar::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXMoveCar>({
      {"attest_status", &PXMoveCar::attest_status},
      {"times", &PXMoveCar::times},
      {"limit_tips", &PXMoveCar::limit_tips},
      {"tips", &PXMoveCar::tips},
      {"last", &PXMoveCar::last},
  });
  return table;
}
