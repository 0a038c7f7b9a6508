#include "core/model/PXViolationListItem.h"

PXRecordClass PXViolationListItem::recordClass() {
  return PXRecordClass::of<PXViolationListItem>("PXViolationListItem");
}

const PXFieldTable& PXViolationListItem::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXViolationListItem>({
      {"vio_id", &PXViolationListItem::vio_id},
      {"sid", &PXViolationListItem::sid},
      {"hphm", &PXViolationListItem::hphm},
      {"sfzh4", &PXViolationListItem::sfzh4},
      {"fdjh4", &PXViolationListItem::fdjh4},
      {"update_time", &PXViolationListItem::update_time},
      {"punish_point", &PXViolationListItem::punish_point},
      {"punish_money", &PXViolationListItem::punish_money},
      {"punish_count", &PXViolationListItem::punish_count},
      {"status", &PXViolationListItem::status},
      {"vio_source", &PXViolationListItem::vio_source},
      {"fail_cities", &PXViolationListItem::fail_cities},
      {"records", &PXViolationListItem::records},
  });
  return table;
}
