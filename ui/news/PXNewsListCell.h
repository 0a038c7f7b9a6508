#pragma once

#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"

// A row of the news list: the item's picture, title and keywords.
class PXNewsListCell : public kit::TableViewCell {
 public:
  static constexpr double kHeight = 90;

  PXNewsListCell();
  ~PXNewsListCell() override;

  kit::ImageView* newsImageView() const { return newsImageView_; }
  kit::Label* titleLabel() const { return titleLabel_; }
  kit::Label* digestLabel() const { return digestLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  kit::ImageView* newsImageView_ = nullptr;
  kit::Label* titleLabel_ = nullptr;
  kit::Label* digestLabel_ = nullptr;
};
