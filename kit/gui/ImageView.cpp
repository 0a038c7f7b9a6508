#include "kit/gui/ImageView.h"

#include <cstdio>

#include "kit/gui/ImageLoader.h"
#include "kit/gui/Painter.h"

namespace kit {

Rect imageRectForContentMode(ContentMode mode, Size s, Rect b) {
  switch (mode) {
    case ContentMode::kScaleToFill:
    case ContentMode::kRedraw: return b;
    case ContentMode::kScaleAspectFit: return contentsRect(ContentsGravity::kResizeAspect, s, b);
    case ContentMode::kScaleAspectFill: return contentsRect(ContentsGravity::kResizeAspectFill, s, b);
    case ContentMode::kCenter: return contentsRect(ContentsGravity::kCenter, s, b);
    case ContentMode::kTop: return contentsRect(ContentsGravity::kTop, s, b);
    case ContentMode::kBottom: return contentsRect(ContentsGravity::kBottom, s, b);
    case ContentMode::kLeft: return contentsRect(ContentsGravity::kLeft, s, b);
    case ContentMode::kRight: return contentsRect(ContentsGravity::kRight, s, b);
  }
  return b;
}

ImageView::ImageView() {
  setUserInteractionEnabled(false);
  setOpaque(false);
}

ImageView::ImageView(Image image) : ImageView() {
  setImage(std::move(image));
  setFrame({0, 0, image_.size().width, image_.size().height});
}

ImageView::~ImageView() = default;

void ImageView::setImageWithURL(const std::string& url, Image placeholder, ImageCompletion completion) {
  ImageLoader::sharedInstance().setImageWithURL(*this, url, std::move(placeholder), std::move(completion));
}

void ImageView::setImage(Image image) {
  imageLoad_.reset();
  imageURL_.clear();
  showImage(std::move(image));
}

void ImageView::showImage(Image image) {
  image_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::startAnimating() {
  if (animationImages_.empty()) return;
  const double duration = animationDuration_ > 0 ? animationDuration_ : animationImages_.size() / 30.0;
  frame_ = 0;
  // Safe: the timer is a member of this view.
  timer_.start(kit::seconds(duration / static_cast<double>(animationImages_.size())),
               [this] { frame_ = (frame_ + 1) % animationImages_.size(); });
}

void ImageView::stopAnimating() {
  timer_.stop();
  frame_ = 0;
}

const Image& ImageView::displayedImage() const {
  if (isAnimating() && frame_ < animationImages_.size()) return animationImages_[frame_];
  if (highlighted_ && highlightedImage_) return highlightedImage_;
  return image_;
}

Size ImageView::sizeThatFits(Size /*size*/) const { return image_ ? image_.size() : Size{0, 0}; }

void ImageView::draw(Painter& painter) {
  const Image& image = displayedImage();
  if (!image) return;
  painter.save();
  if (contentMode() == ContentMode::kScaleAspectFill || contentMode() == ContentMode::kCenter) {
    if (clipsToBounds()) painter.clipRect(bounds());
  }
  painter.drawImage(image, imageRectForContentMode(contentMode(), image.size(), bounds()));
  painter.restore();
}

void ImageView::describe(std::vector<std::string>& fields) const {
  if (image_) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "image=%gx%g@%g", image_.size().width, image_.size().height, image_.scale());
    fields.push_back(buffer);
  }
  if (isAnimating()) fields.push_back("animating");
}

}  // namespace kit
