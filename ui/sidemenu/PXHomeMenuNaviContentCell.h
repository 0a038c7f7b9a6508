#pragma once

#include <cstdint>

#include "kit/base/NotificationCenter.h"
#include "kit/gui/TableView.h"

namespace kit {
class ImageView;
class Label;
}  // namespace kit

// A large menu row: a round icon and a caption (1 home, 2 circle, 3 message
// box). The message row carries a red badge while unread messages exist, and
// follows "NEW_MESSAGE" for as long as the cell exists. Main thread only.
class PXHomeMenuNaviContentCell : public kit::TableViewCell {
 public:
  PXHomeMenuNaviContentCell(const kit::Rect& frame, int64_t index);
  ~PXHomeMenuNaviContentCell() override;

  // "message_count" of the notice, or, when it has none, the message store's unread count.
  void updateNewMessageStatus(const kit::Notification& notification);
  // One message read: lowers the count by one, hiding the badge at 0.
  void messageDecrease();
  void setSelected(bool selected, bool animated) override;

  int64_t index() const { return index_; }
  int32_t newMessageCount() const { return newMessageCount_; }
  kit::ImageView* iconImageView() const { return iconImageView_; }
  kit::Label* titleLabel() const { return titleLabel_; }
  kit::ImageView* badgeImageView() const { return badgeImageView_; }

 protected:
  void layoutSubviews() override;

 private:
  void showCount(int64_t count);

  int64_t index_;
  int32_t newMessageCount_ = 0;
  kit::ImageView* iconImageView_ = nullptr;
  kit::Label* titleLabel_ = nullptr;
  kit::ImageView* badgeImageView_ = nullptr;
  kit::ObserverToken newMessageObserver_;
};
