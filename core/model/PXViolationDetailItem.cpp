#include "core/model/PXViolationDetailItem.h"

const PXFieldTable& PXViolationDetailItem::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXViolationDetailItem>({
      {"rid", &PXViolationDetailItem::rid},
      {"time", &PXViolationDetailItem::time},
      {"dept", &PXViolationDetailItem::dept},
      {"address", &PXViolationDetailItem::address},
      {"rule", &PXViolationDetailItem::rule},
      {"rule_str", &PXViolationDetailItem::rule_str},
      {"money", &PXViolationDetailItem::money},
      {"point", &PXViolationDetailItem::point},
      {"deal_status", &PXViolationDetailItem::deal_status},
      {"pay_status", &PXViolationDetailItem::pay_status},
  });
  return table;
}
