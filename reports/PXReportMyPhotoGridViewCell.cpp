#include "reports/PXReportMyPhotoGridViewCell.h"

PXReportMyPhotoGridViewCell::PXReportMyPhotoGridViewCell(double side, double gap)
    : kit::CollectionViewCell(kReuseIdentifier) {
  auto photo = std::make_unique<kit::ImageView>();
  photo->setFrame({gap, 0, side, side});
  photo->setBackgroundColor(kit::Color::clear());
  photoImageView_ = contentView()->addSubview(std::move(photo));
  auto mark = std::make_unique<kit::ImageView>();
  mark->setFrame({side + gap - 25, 3, 22, 22});
  selectImageView_ = contentView()->addSubview(std::move(mark));
  setIsSelected(false);
}

PXReportMyPhotoGridViewCell::~PXReportMyPhotoGridViewCell() = default;

void PXReportMyPhotoGridViewCell::setIsSelected(bool selected) {
  selected_ = selected;
  selectImageView_->setImage(
      kit::Image::named(selected ? "report_my_photo_select_selected" : "report_my_photo_select_normal"));
}

void PXReportMyPhotoGridViewCell::setData(std::shared_ptr<const kit::PhotoAsset> asset) {
  if (!asset) return;
  asset_ = std::move(asset);
  photoImageView_->setImage(kit::Image());
  // The cell may show another picture by the time this one's comes; known by
  // address only, so that a waiting caller does not keep the asset alive.
  asset_->requestThumbnail([weak = weakFactory_.weakPtr(), asset = asset_.get()](const kit::Image& thumbnail) {
    PXReportMyPhotoGridViewCell* self = weak.get();
    if (self && self->asset_.get() == asset) self->photoImageView_->setImage(thumbnail);
  });
}
