#pragma once

#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"

// A saved licence query as a card 210 points high: a title bar with the
// holder's name, the points donut with the remaining points over it, and the
// time of the last query. While pressed the card turns the grouped-table grey.
class PXDriveLicenseHistoryCell : public kit::TableViewCell {
 public:
  static constexpr double kHeight = 210;
  static constexpr double kChartSide = 110;

  PXDriveLicenseHistoryCell();

  void setHighlighted(bool highlighted, bool animated) override;

  kit::View* cellRectView() const { return cellRectView_; }
  kit::View* titleRectView() const { return titleRectView_; }
  kit::ImageView* chartImageView() const { return chartImageView_; }
  kit::Label* titleLabel() const { return titleLabel_; }
  kit::Label* scoreLabel() const { return scoreLabel_; }
  kit::Label* timeLabel() const { return timeLabel_; }

 private:
  kit::View* cellRectView_ = nullptr;
  kit::View* titleRectView_ = nullptr;
  kit::ImageView* chartImageView_ = nullptr;
  kit::Label* titleLabel_ = nullptr;
  kit::Label* scoreLabel_ = nullptr;
  kit::Label* timeLabel_ = nullptr;
};
