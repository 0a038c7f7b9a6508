#include "ui/views/PXTapImageView.h"

#include "kit/gui/GestureRecognizer.h"

PXTapImageView::PXTapImageView(const kit::Rect& frame) {
  setFrame(frame);
  // Safe: the recognizer belongs to this view.
  addGestureRecognizer(std::make_unique<kit::TapGestureRecognizer>([this](kit::GestureRecognizer&) { Tapped(); }));
  setClipsToBounds(true);
  setContentMode(kit::ContentMode::kScaleAspectFill);
  setUserInteractionEnabled(true);
  auto progress = std::make_unique<kit::ProgressView>();
  progress->setFrame({10, (frame.height - 20) / 2, frame.width - 20, 20});
  progress->setTrackTintColor(kit::Color::white());
  progress->setProgressTintColor(kit::Color::fromRGB(0xFFA500));
  progress->setHidden(true);
  progressView_ = addSubview(std::move(progress));
}

PXTapImageView::~PXTapImageView() { t_delegate.reset(); }

void PXTapImageView::Tapped() {
  if (PXTapImageViewDelegate* d = t_delegate.get()) d->tappedWithObject(*this);
}
