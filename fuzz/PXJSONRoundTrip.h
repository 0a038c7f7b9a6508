#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/PXJSONModel.h"

// Any text either makes no record of type R or makes one whose JSON text
// reads back into a record with the same JSON text; anything else aborts.
template <typename R>
void PXJSONRoundTrip(std::string_view text) {
  std::optional<R> record = PXJSONModel::fromJSONString<R>(text);
  if (!record) return;
  const std::string written = record->toJSONString();
  std::optional<R> again = PXJSONModel::fromJSONString<R>(written);
  if (!again || again->toJSONString() != written) std::abort();
}
