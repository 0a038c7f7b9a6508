#include "travel/PXRelation.h"

const PXFieldTable& PXRelation::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXRelation>({
      {"observer_status", &PXRelation::observer_status},
      {"target_status", &PXRelation::target_status},
      {"target_move_id", &PXRelation::target_move_id},
  });
  return table;
}
