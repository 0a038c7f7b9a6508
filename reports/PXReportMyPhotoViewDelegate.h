#pragma once

#include <memory>
#include <vector>

#include "reports/PXPhotoItem.h"

// What the album photo picker tells the screen that opened it. Held weakly.
class PXReportMyPhotoViewDelegate {
 public:
  // The chosen pictures, in the order they were chosen.
  virtual void didSelectAssets(const std::vector<std::shared_ptr<PXPhotoItem>>& /*items*/) {}

 protected:
  ~PXReportMyPhotoViewDelegate() = default;
};
