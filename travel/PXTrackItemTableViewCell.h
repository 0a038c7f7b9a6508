#pragma once

#include <memory>

#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"
#include "travel/PXMoveInfo.h"
#include "travel/PXTrackLineView.h"
#include "ui/views/PXTextCircleView.h"

// One trip in the friends' trip list: a bordered card with the traveller's
// name in a circle, start and destination, the arrival text with a status
// picture, the current place, the start time and a small drawing of the
// track so far. The list fills the texts, sets the trip and the width, then
// calls layoutSubviews0(). Main thread only.
class PXTrackItemTableViewCell : public kit::TableViewCell {
 public:
  static constexpr char kIdentifier[] = "BabyTrack";
  static constexpr double kHeight = 235;

  PXTrackItemTableViewCell();

  // Sizes the labels and redraws the track from trackInfo().
  void layoutSubviews0();

  const PXTrackInfo* trackInfo() const { return trackInfo_.get(); }
  void setTrackInfo(std::shared_ptr<const PXTrackInfo> info) { trackInfo_ = std::move(info); }

  kit::View* borderView() const { return borderView_; }
  PXTextCircleView* nameView() const { return nameView_; }
  kit::Label* startLocNameLbl() const { return startLocNameLbl_; }
  kit::Label* endLocNameLbl() const { return endLocNameLbl_; }
  kit::ImageView* rightArrowView() const { return rightArrowView_; }
  kit::Label* countdownLbl() const { return countdownLbl_; }
  kit::ImageView* moveStatusView() const { return moveStatusView_; }
  kit::Label* currentPosLbl() const { return currentPosLbl_; }
  kit::Label* fullNameView() const { return fullNameView_; }
  kit::Label* timeLbl() const { return timeLbl_; }
  kit::ImageView* trackMapBGView() const { return trackMapBGView_; }
  PXTrackLineView* trackLineView() const { return trackLineView_; }

 private:
  void layoutLabels(double width);
  void drawTrack(double width);

  std::shared_ptr<const PXTrackInfo> trackInfo_;
  kit::View* borderView_ = nullptr;
  PXTextCircleView* nameView_ = nullptr;
  kit::Label* startLocNameLbl_ = nullptr;
  kit::Label* endLocNameLbl_ = nullptr;
  kit::ImageView* rightArrowView_ = nullptr;
  kit::Label* countdownLbl_ = nullptr;
  kit::ImageView* moveStatusView_ = nullptr;
  kit::Label* currentPosLbl_ = nullptr;
  kit::Label* fullNameView_ = nullptr;
  kit::Label* timeLbl_ = nullptr;
  kit::ImageView* trackMapBGView_ = nullptr;
  PXTrackLineView* trackLineView_ = nullptr;
};
