#pragma once

#include <cstdint>

#include "kit/gui/CollectionView.h"

namespace kit {
class ImageView;
}

// A guide page that shows one of the pictures "guide_page0" to "guide_page3"
// in the picture box, centred on the screen.
class PXGuideViewNoAnimationCell : public kit::CollectionViewCell {
 public:
  explicit PXGuideViewNoAnimationCell(std::string reuseIdentifier);
  ~PXGuideViewNoAnimationCell() override;

  // 0 to 3 choose the picture; any other index leaves it.
  void setImageWithIndex(int64_t index);
  int32_t index() const { return index_; }
  kit::ImageView* contentImageView() const { return contentImageView_; }

  // The picture box: 312 x 390 on screens wider than 320 points, else the width less 60 in that ratio.
  static kit::Size pictureBox();

 private:
  int32_t index_ = 0;
  kit::ImageView* contentImageView_ = nullptr;
};
