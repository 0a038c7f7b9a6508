#include "core/model/PXCluesItem.h"

#include "core/location/PXRecordFields.h"

bool PXJSONType<std::optional<PXUserLocInfo>>::read(const kit::Value& value,
                                                    std::optional<PXUserLocInfo>& out) {
  if (!value.isDictionary()) return false;
  PXUserLocInfo info = PXUserLocInfo::unstamped();
  PXRecordFields::read(value, "lng", info.lng);
  PXRecordFields::read(value, "lat", info.lat);
  PXRecordFields::readSharedFields(value, info);
  out = std::move(info);
  return true;
}

const PXFieldTable& PXCluesItem::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXCluesItem>({
      {"pos", &PXCluesItem::pos},
      {"text", &PXCluesItem::text},
      {"imgs", &PXCluesItem::imgs},
  });
  return table;
}
