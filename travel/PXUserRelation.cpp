#include "travel/PXUserRelation.h"


const PXFieldTable& PXUserRelation::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXUserRelation>({
      {"user_info", &PXUserRelation::user_info},
      {"relation", &PXUserRelation::relation},
  });
  return table;
}

PXRecordClass PXUserRelation::recordClass() { return PXRecordClass::of<PXUserRelation>("PXUserRelation"); }
