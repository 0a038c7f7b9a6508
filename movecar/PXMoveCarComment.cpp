#include "movecar/PXMoveCarComment.h"

const PXFieldTable& PXMoveCarComment::fieldTable() const {
  static const PXFieldTable table = PXFieldTable::of<PXMoveCarComment>({
      {"session_flag", &PXMoveCarComment::session_flag},
      {"comments", &PXMoveCarComment::comments},
  });
  return table;
}
