#pragma once

#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/View.h"

// The guardian circle without members: a picture and "暂无好友".
class PXCirclNoDataView : public kit::View {
 public:
  static constexpr char kText[] = "暂无好友";

  explicit PXCirclNoDataView(const kit::Rect& frame);

  kit::ImageView* noDataImageView() const { return noDataImageView_; }
  kit::Label* noDataTitleLabel() const { return noDataTitleLabel_; }

 private:
  kit::ImageView* noDataImageView_ = nullptr;
  kit::Label* noDataTitleLabel_ = nullptr;
};
