#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/location/PXUserLocInfo.h"
#include "core/model/PXJSONModel.h"

// A position inside a record read from a reply. Unlike a position made on the
// phone, a key the reply leaves out reads as 0: a clue without a time must
// not show the time it was read at.
template <>
struct PXJSONType<std::optional<PXUserLocInfo>> {
  static bool read(const kit::Value& value, std::optional<PXUserLocInfo>& out);
  static kit::Value write(const std::optional<PXUserLocInfo>& in) {
    return in ? in->toDictionary() : kit::Value();
  }
};

// One clue given on a wanted person: where and when ("pos", its `time` the
// clue's time), its text and the server's identifiers of its pictures.
struct PXCluesItem : PXJSONModel {
  std::optional<PXUserLocInfo> pos;
  std::string text;
  std::vector<std::string> imgs;

 protected:
  const PXFieldTable& fieldTable() const override;
};
