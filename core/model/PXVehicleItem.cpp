#include "core/model/PXVehicleItem.h"

#include "core/kit/PXDictionaryText.h"

PXRecordClass PXVehicleItem::recordClass() { return PXRecordClass::of<PXVehicleItem>("PXVehicleItem"); }

const PXFieldTable& PXVehicleItem::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXVehicleItem>({
      {"car_id", &PXVehicleItem::car_id},
      {"car_no", &PXVehicleItem::car_no},
      {"status", &PXVehicleItem::status},
      {"remark", &PXVehicleItem::remark},
  });
  return table;
}

void PXVehicleItem::didReadDictionary(const kit::Value& dictionary) {
  if (car_id.empty()) car_id = PXDictionaryText(dictionary, "sid").value_or("");
}
