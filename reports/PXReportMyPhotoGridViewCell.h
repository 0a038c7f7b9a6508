#pragma once

#include <memory>
#include <string>

#include "kit/base/WeakPtr.h"
#include "kit/gui/CollectionView.h"
#include "kit/gui/ImageView.h"
#include "kit/services/PhotoLibrary.h"

// One thumbnail of the album photo picker with its selection mark in the
// upper right corner. `side` is the thumbnail's side b, `gap` the gap g
// before it.
class PXReportMyPhotoGridViewCell : public kit::CollectionViewCell {
 public:
  static constexpr char kReuseIdentifier[] = "reportGridCell";

  PXReportMyPhotoGridViewCell(double side, double gap);
  ~PXReportMyPhotoGridViewCell() override;

  bool isSelected() const { return selected_; }
  void setIsSelected(bool selected);
  // The asset's thumbnail, shown once it is made (null changes nothing).
  void setData(std::shared_ptr<const kit::PhotoAsset> asset);
  const std::shared_ptr<const kit::PhotoAsset>& asset() const { return asset_; }

  kit::ImageView* photoImageView() const { return photoImageView_; }
  kit::ImageView* selectImageView() const { return selectImageView_; }

 private:
  bool selected_ = false;
  std::shared_ptr<const kit::PhotoAsset> asset_;
  kit::ImageView* photoImageView_ = nullptr;
  kit::ImageView* selectImageView_ = nullptr;
  kit::WeakPtrFactory<PXReportMyPhotoGridViewCell> weakFactory_{this};  // Last member.
};
