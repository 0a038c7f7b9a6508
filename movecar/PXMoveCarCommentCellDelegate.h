#pragma once

#include <memory>

struct PXMoveCarCommentItem;

// What a conversation row asks of the panel that shows it.
class PXMoveCarCommentCellDelegate {
 public:
  // The failed mark of the row of `item` was tapped.
  virtual void reSendComment(const std::shared_ptr<PXMoveCarCommentItem>& /*item*/) {}

 protected:
  ~PXMoveCarCommentCellDelegate() = default;
};
