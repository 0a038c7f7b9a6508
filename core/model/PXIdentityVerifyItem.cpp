#include "core/model/PXIdentityVerifyItem.h"

const PXFieldTable& PXIdentityVerifyItem::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXIdentityVerifyItem>({
      {"sid", &PXIdentityVerifyItem::sid},
      {"name", &PXIdentityVerifyItem::name},
      {"id_number", &PXIdentityVerifyItem::id_number},
      {"status", &PXIdentityVerifyItem::status},
  });
  return table;
}
