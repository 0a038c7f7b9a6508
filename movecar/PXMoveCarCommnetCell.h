#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/Controls.h"
#include "kit/gui/Geometry.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"
#include "movecar/PXMoveCarCommentCellDelegate.h"
#include "movecar/PXMoveCarCommentItem.h"

// One row of the move-car conversation: a reply of the other party on the
// left under their picture, or one of this user on the right with a spinner
// while it is sent and a mark to send it again when that failed. The bubble
// takes the measured size of the text; the row is made for one item and not
// reused.
class PXMoveCarCommnetCell : public kit::TableViewCell {
 public:
  static constexpr char kIdentifier[] = "movecarCommentCell";

  PXMoveCarCommnetCell();
  ~PXMoveCarCommnetCell() override;

  kit::WeakPtr<PXMoveCarCommentCellDelegate> delegate;

  // Shows `item` (nothing for none) on its side. `sex` 2 picks the female
  // placeholder picture; a non-blank `avatarString` is loaded over it.
  void setData(std::shared_ptr<PXMoveCarCommentItem> item, int64_t sex, bool isFirstCell,
               const std::string& avatarString);
  // The height of the row that shows `item`; 0 for none.
  static double getCellHeightWithData(const PXMoveCarCommentItem* item, int64_t sex, bool isFirstCell);
  // The failed mark's action: asks the delegate to send the item again.
  void sendFailedButtonClicked();
  // The other party's picture: the placeholder of `sex` (2 female, else
  // male), replaced by the picture at `avatarString` unless that is blank.
  static void showAvatar(kit::ImageView& view, int64_t sex, const std::string& avatarString);

  const std::shared_ptr<PXMoveCarCommentItem>& dataModel() const { return dataModel_; }
  bool isFirstCell() const { return isFirstCell_; }
  kit::ImageView* avatarImageView() const { return avatarImageView_; }
  kit::ImageView* leftTextBGImageView() const { return leftTextBGImageView_; }
  kit::ImageView* rightTextBGImageView() const { return rightTextBGImageView_; }
  kit::Label* leftTextLabel() const { return leftTextLabel_; }
  kit::Label* rightTextLabel() const { return rightTextLabel_; }
  kit::ActivityIndicatorView* indicatorView() const { return indicatorView_; }
  kit::Button* sendFailedButton() const { return sendFailedButton_; }

 protected:
  void layoutSubviews() override;

 private:
  // The text as the bubbles show it, and the size it takes on `item`'s side.
  static kit::AttributedString attributedText(const PXMoveCarCommentItem& item);
  static kit::Size textSize(const PXMoveCarCommentItem& item);

  std::shared_ptr<PXMoveCarCommentItem> dataModel_;
  bool isFirstCell_ = false;
  kit::ImageView* avatarImageView_ = nullptr;
  kit::ImageView* leftTextBGImageView_ = nullptr;
  kit::ImageView* rightTextBGImageView_ = nullptr;
  kit::Label* leftTextLabel_ = nullptr;
  kit::Label* rightTextLabel_ = nullptr;
  kit::ActivityIndicatorView* indicatorView_ = nullptr;
  kit::Button* sendFailedButton_ = nullptr;
};
