#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/model/PXJSONModel.h"

// The conversation summary inside a status answer.
struct PXMoveCarRecordComment : PXJSONModel {
  std::string avatar;  // address of the other party's picture
  // Replies of the other party not yet seen. Read from "comments_new_count",
  // else from "new_comments", else 0: a record read from a reply always has it.
  std::optional<int64_t> comments_new_count;

 protected:
  const PXFieldTable& fieldTable() const override;
  void didReadDictionary(const kit::Value& dictionary) override;
};
