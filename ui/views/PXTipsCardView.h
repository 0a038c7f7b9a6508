#pragma once

#include <string>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"

// A help card over a dimmed shade: the shade fills the view it is put in
// (forms put it in their navigation controller's view, so it covers the bar
// too) and the white card sits centred across, 50 points above the middle,
// with its title at the top and the caller's picture or text below. Opening
// fades the shade in, then zooms the card out of a small rectangle (where the
// help button is); a tap anywhere on the shade zooms the card back into that
// rectangle, then fades the shade out. Hidden until opened.
//
// The host owns the card; the form that made it keeps a weak pointer and
// removes it when the form goes away. Main thread only.
//
//   auto card = std::make_unique<PXTipsCardView>(naviView->bounds(), "证件示意图", kit::Size{272, 228});
//   card->setPicture("move_car_engineNumber_tips", {21, 44, 230, 162});
//   tipsCard_ = naviView->addSubview(std::move(card))->weakPtr();
//   tipsCard_->showFromRect(tipsCard_->convertRectFromView(helpButton->frame(), helpButton->superview()));
class PXTipsCardView : public kit::Button {
 public:
  static constexpr double kFadeDuration = 0.4;
  static constexpr double kZoomDuration = 0.4;
  static constexpr uint32_t kShadeColor = 0x77000000;

  // The side of the source rectangle the card is drawn out of, in the
  // numbering forms give it (top 0, left 1, bottom 2, right 3). Every edge
  // zooms the same here; the value is kept for the transition to honour.
  enum class GenieEdge { kTop = 0, kLeft = 1, kBottom = 2, kRight = 3 };

  PXTipsCardView(const kit::Rect& frame, std::string title, kit::Size cardSize);
  ~PXTipsCardView() override;

  // A picture in the card, `frame` in the card's coordinates.
  void setPicture(const std::string& imageName, const kit::Rect& frame);

  GenieEdge genieEdge() const { return genieEdge_; }
  void setGenieEdge(GenieEdge edge) { genieEdge_ = edge; }

  // Opens the card out of `sourceRect` (in this view's coordinates); the
  // card goes back into the same rectangle when it closes.
  void showFromRect(const kit::Rect& sourceRect);
  // Closes it (what a tap on the shade does); nothing when it is not open.
  void hide();
  // From the start of an opening to the start of its closing.
  bool isOpen() const { return open_; }

  kit::View* cardView() const { return cardView_; }
  kit::Label* titleLabel() const { return titleLabel_; }
  kit::ImageView* pictureView() const { return pictureView_; }
  const kit::Rect& sourceRect() const { return sourceRect_; }
  kit::WeakPtr<PXTipsCardView> weakPtr() { return weakFactory_.weakPtr(); }

 private:
  // The card's transform that puts it onto the source rectangle.
  kit::AffineTransform collapsedTransform() const;

  kit::View* cardView_ = nullptr;
  kit::Label* titleLabel_ = nullptr;
  kit::ImageView* pictureView_ = nullptr;
  kit::Rect sourceRect_;
  GenieEdge genieEdge_ = GenieEdge::kLeft;
  bool open_ = false;
  kit::WeakPtrFactory<PXTipsCardView> weakFactory_{this};  // Last member.
};
