#include "ui/views/PXImageScrollView.h"

#include "kit/gui/Touch.h"

PXImageScrollView::PXImageScrollView(const kit::Rect& frame) : kit::ScrollView(frame) {
  setShowsHorizontalScrollIndicator(false);
  setShowsVerticalScrollIndicator(false);
  setBouncesZoom(true);
  setBackgroundColor(kit::Color::clear());
  setDelegate(this);
  setMinimumZoomScale(1);
  auto picture = std::make_unique<kit::ImageView>();
  picture->setClipsToBounds(true);
  picture->setContentMode(kit::ContentMode::kScaleAspectFill);
  imgView_ = addSubview(std::move(picture));
}

PXImageScrollView::~PXImageScrollView() {
  setDelegate(nullptr);
  i_delegate.reset();
}

void PXImageScrollView::setContentWithFrame(const kit::Rect& rect) {
  imgView_->setFrame(rect);
  initRect_ = rect;
}

void PXImageScrollView::setImage(const kit::Image& image) {
  if (image.isNull()) return;
  imgView_->setImage(image);
  imgSize_ = image.size();
  const kit::Rect f = frame();
  // The ratios are single precision, as the fitted rectangles always were.
  const float rx = static_cast<float>(f.width / imgSize_.width);
  const float ry = static_cast<float>(f.height / imgSize_.height);
  if (rx > ry) {
    const double fw = ry * imgSize_.width;
    setMaximumZoomScale(f.width / fw);
    scaleOriginRect_ = {f.width / 2 - fw / 2, 0, fw, f.height};
  } else {
    const double fh = rx * imgSize_.height;
    setMaximumZoomScale(f.height / fh);
    scaleOriginRect_ = {0, f.height / 2 - fh / 2, f.width, fh};
  }
}

void PXImageScrollView::setAnimationRect() { imgView_->setFrame(scaleOriginRect_); }

void PXImageScrollView::rechangeInitRdct() {
  setZoomScale(1);
  imgView_->setFrame(initRect_);
}

kit::View* PXImageScrollView::viewForZoomingInScrollView(kit::ScrollView& /*scrollView*/) { return imgView_; }

void PXImageScrollView::scrollViewDidZoom(kit::ScrollView& /*scrollView*/) {
  const kit::Size content = contentSize();
  const kit::Rect b = bounds();
  const kit::Rect f = imgView_->frame();
  const double x = f.width > b.width ? content.width / 2 : b.width / 2;
  const double y = f.height > b.height ? content.height / 2 : b.height / 2;
  imgView_->setCenter({x, y});
}

void PXImageScrollView::touchesBegan(const kit::Touch& touch) {
  // A slow double tap's second press can come just before the wait for it
  // runs out; it is not a tap of its own to close on.
  if (touch.tapCount > 1) singleTapTimer_.stop();
  kit::ScrollView::touchesBegan(touch);
}

void PXImageScrollView::touchesEnded(const kit::Touch& touch) {
  const auto tell = [this] {
    if (PXImgScrollViewDelegate* d = i_delegate.get()) d->tapImageViewTappedWithObject(*this);
  };
  if (!canZoom()) return tell();
  if (touch.tapCount > 1) {
    singleTapTimer_.stop();
    if (touch.tapCount == 2) kit::ScrollView::touchesEnded(touch);
    return;
  }
  // Safe: the timer belongs to this viewer.
  singleTapTimer_.start(kit::seconds(kit::kDoubleTapInterval), tell);
}
