#pragma once

#include "core/messages/PXPushMessage.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"

// A row of the message box: a category's icon and name, the text and time of
// its newest message and a dot while the category holds unread messages.
class PXMessageBoxTableViewCell : public kit::TableViewCell {
 public:
  static constexpr char kIdentifier[] = "PXMessageBoxCellIdentifier";
  static constexpr double kHeight = 75;

  PXMessageBoxTableViewCell();
  ~PXMessageBoxTableViewCell() override;

  void setData(const PXPushMessage& message);
  void setCellReaded();

  kit::ImageView* categoryImageView() const { return categoryImageView_; }
  kit::Label* categoryLabel() const { return categoryLabel_; }
  kit::Label* messageLabel() const { return messageLabel_; }
  kit::Label* timeLabel() const { return timeLabel_; }
  kit::View* messageSpotImageView() const { return messageSpotImageView_; }

 protected:
  void layoutSubviews() override;

 private:
  kit::ImageView* categoryImageView_ = nullptr;
  kit::Label* categoryLabel_ = nullptr;
  kit::Label* messageLabel_ = nullptr;
  kit::Label* timeLabel_ = nullptr;
  kit::ImageView* arrowImageView_ = nullptr;
  kit::View* messageSpotImageView_ = nullptr;
  kit::View* lineView_ = nullptr;
};
