#include "ui/intro/PXGuideViewNoAnimationCell.h"

#include <string>

#include "kit/gui/ImageLibrary.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Screen.h"

kit::Size PXGuideViewNoAnimationCell::pictureBox() {
  const double W = kit::Screen::main().bounds().width;
  if (W > 320) return {312, 390};
  return {W - 60, (W - 60) * 390 / 312};
}

PXGuideViewNoAnimationCell::PXGuideViewNoAnimationCell(std::string reuseIdentifier)
    : kit::CollectionViewCell(std::move(reuseIdentifier)) {
  const kit::Rect screen = kit::Screen::main().bounds();
  const kit::Size box = pictureBox();
  auto picture = std::make_unique<kit::ImageView>();
  picture->setFrame({(screen.width - box.width) / 2, (screen.height - box.height) / 2, box.width, box.height});
  picture->setBackgroundColor(kit::Color::clear());
  contentImageView_ = addSubview(std::move(picture));
}

PXGuideViewNoAnimationCell::~PXGuideViewNoAnimationCell() = default;

void PXGuideViewNoAnimationCell::setImageWithIndex(int64_t index) {
  index_ = static_cast<int32_t>(index);
  if (index < 0 || index > 3) return;
  contentImageView_->setImage(kit::ImageLibrary::shared().named("guide_page" + std::to_string(index)));
}
