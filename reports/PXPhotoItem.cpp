#include "reports/PXPhotoItem.h"

#include "core/kit/PXImageResizing.h"

namespace {
constexpr double kMaxSide = 960;
}

std::shared_ptr<PXPhotoItem> PXPhotoItem::parseItemWithAsset(const std::shared_ptr<const kit::PhotoAsset>& asset,
                                                             std::function<void(PXPhotoItem& item)> loaded) {
  if (!asset) return nullptr;
  auto item = std::make_shared<PXPhotoItem>();
  item->photoUrl = asset->url();
  item->thumbnail = asset->thumbnail();
  // The item is kept until its picture is in it, whoever else lets it go.
  // Read no larger than the upload needs: a photo of more pixels than a whole
  // picture may have still comes, reduced.
  asset->requestReducedImage(static_cast<int>(kMaxSide), [item, loaded = std::move(loaded)](const kit::Image& picture) {
    item->defaultImage = uploadImage(picture);
    if (loaded) loaded(*item);
  });
  return item;
}

kit::Size PXPhotoItem::uploadSize(kit::Size size) {
  const double w = size.width;
  const double h = size.height;
  if (w <= kMaxSide && h <= kMaxSide) return size;
  if (w > h) return {kMaxSide, h * kMaxSide / w};
  return {w * kMaxSide / h, kMaxSide};
}

kit::Image PXPhotoItem::uploadImage(const kit::Image& image) {
  if (!image) return {};
  return PXImageResizing::scaleToSize(image, uploadSize(image.size()));
}
