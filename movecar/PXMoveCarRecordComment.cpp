#include "movecar/PXMoveCarRecordComment.h"

const PXFieldTable& PXMoveCarRecordComment::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXMoveCarRecordComment>({
      {"avatar", &PXMoveCarRecordComment::avatar},
      {"comments_new_count", &PXMoveCarRecordComment::comments_new_count},
  });
  return table;
}

void PXMoveCarRecordComment::didReadDictionary(const kit::Value& dictionary) {
  if (comments_new_count) return;
  // Older servers name the count "new_comments"; anything that is not a
  // number or a numeric text counts as none.
  const kit::Value* fallback = dictionary.find("new_comments");
  comments_new_count = fallback ? PXJSONReadInteger(*fallback).value_or(0) : 0;
}
