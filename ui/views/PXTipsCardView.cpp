#include "ui/views/PXTipsCardView.h"

#include "core/kit/PXColor.h"
#include "kit/gui/Image.h"

PXTipsCardView::PXTipsCardView(const kit::Rect& frame, std::string title, kit::Size cardSize) : kit::Button(frame) {
  setBackgroundColor(PXColor::colorWithHex(kShadeColor));
  setHidden(true);
  setName("tipsShadowView");
  setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleHeight);
  // Safe: the action belongs to this view.
  addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { hide(); });

  auto card = std::make_unique<kit::View>(kit::Rect{(frame.width - cardSize.width) / 2,
                                                    (frame.height - cardSize.height) / 2 - 50, cardSize.width,
                                                    cardSize.height});
  card->setBackgroundColor(kit::Color::white());
  card->layer()->setCornerRadius(5);
  card->setClipsToBounds(true);
  card->setHidden(true);
  card->setName("tipsModelView");
  // A touch on the card closes it like one on the shade.
  card->setUserInteractionEnabled(false);
  cardView_ = addSubview(std::move(card));

  auto label = std::make_unique<kit::Label>(kit::Rect{0, 15, cardSize.width, 15});
  label->setText(std::move(title));
  label->setFont(kit::Font::named("STHeitiSC-Light", 15));
  label->setTextColor(PXColor::colorWithHex(0xFF5C5C5E));
  label->setTextAlignment(kit::TextAlign::kCenter);
  titleLabel_ = cardView_->addSubview(std::move(label));
}

PXTipsCardView::~PXTipsCardView() = default;

void PXTipsCardView::setPicture(const std::string& imageName, const kit::Rect& frame) {
  if (!pictureView_) pictureView_ = cardView_->addSubview(std::make_unique<kit::ImageView>());
  pictureView_->setImage(kit::Image::named(imageName));
  pictureView_->setFrame(frame);
}

kit::AffineTransform PXTipsCardView::collapsedTransform() const {
  const kit::Rect card = cardView_->frame();
  if (card.isEmpty() || sourceRect_.isEmpty()) return kit::AffineTransform::scale(0.01, 0.01);
  return kit::AffineTransform::scale(sourceRect_.width / card.width, sourceRect_.height / card.height)
      .concat(kit::AffineTransform::translation(sourceRect_.midX() - card.midX(), sourceRect_.midY() - card.midY()));
}

void PXTipsCardView::showFromRect(const kit::Rect& sourceRect) {
  open_ = true;
  sourceRect_ = sourceRect;
  if (superview()) superview()->bringSubviewToFront(this);
  cardView_->setHidden(true);
  setAlpha(0);
  setHidden(false);
  kit::View::animate(kFadeDuration, [this] { setAlpha(1); },
                     [weak = weakPtr()](bool) {
                       PXTipsCardView* self = weak.get();
                       if (!self || !self->open_) return;
                       self->cardView_->setTransform(self->collapsedTransform());
                       self->cardView_->setHidden(false);
                       kit::View::animate(kZoomDuration,
                                          [self] { self->cardView_->setTransform(kit::AffineTransform::identity()); });
                     });
}

void PXTipsCardView::hide() {
  if (!open_) return;
  open_ = false;
  kit::View::animate(kZoomDuration, [this] { cardView_->setTransform(collapsedTransform()); },
                     [weak = weakPtr()](bool) {
                       PXTipsCardView* self = weak.get();
                       // Opened again meanwhile: the new opening has the card.
                       if (!self || self->open_) return;
                       self->cardView_->setHidden(true);
                       self->cardView_->setTransform(kit::AffineTransform::identity());
                       kit::View::animate(kFadeDuration, [self] { self->setAlpha(0); },
                                          [weak](bool) {
                                            PXTipsCardView* again = weak.get();
                                            if (again && !again->open_) again->setHidden(true);
                                          });
                     });
}
