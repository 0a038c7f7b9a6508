#pragma once

#include "core/messages/PXPushMessage.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"

// A message of the category list as a chat bubble: the text, a "查看详情"
// line when the message has a screen, and its time under the bubble.
class PXMessageCategoryCell : public kit::TableViewCell {
 public:
  static constexpr char kIdentifier[] = "PXMessageCategoryCellIdentifier";
  static constexpr char kDetailText[] = "查看详情";

  PXMessageCategoryCell();
  ~PXMessageCategoryCell() override;

  // The row height for a message (0 without one).
  static double getCellHeight(const PXPushMessage* message);

  void setData(const PXPushMessage& message);
  const PXPushMessage& messageData() const { return messageData_; }
  kit::Label* messageLabel() const { return messageLabel_; }
  kit::View* detailView() const { return detailView_; }
  kit::Label* timeLabel() const { return timeLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  static double textHeight(const std::string& text);

  PXPushMessage messageData_;
  kit::ImageView* textBGImageView_ = nullptr;
  kit::Label* messageLabel_ = nullptr;
  kit::View* detailView_ = nullptr;
  kit::Label* timeLabel_ = nullptr;
};
