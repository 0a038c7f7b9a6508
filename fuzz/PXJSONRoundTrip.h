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

// The same for records whose JSON text reads back differently once (a user
// writes its id under "user_id", which reads back through the 32-bit id
// fallback): the record read from the written text writes a text that then
// stays the same.
template <typename R>
void PXJSONSettles(std::string_view text) {
  const auto written = [](std::string_view json) -> std::optional<std::string> {
    std::optional<R> record = PXJSONModel::fromJSONString<R>(json);
    if (!record) return std::nullopt;
    return record->toJSONString();
  };
  const std::optional<std::string> first = written(text);
  if (!first) return;
  const std::optional<std::string> second = written(*first);
  if (!second || written(*second) != second) std::abort();
}
