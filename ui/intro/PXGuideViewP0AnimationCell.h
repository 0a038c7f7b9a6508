#pragma once

#include "ui/intro/PXGuideViewCell.h"

namespace kit {
class Animation;
class Layer;
}  // namespace kit

// The animated guide page of moving a car: three cars stand close together; a
// line and a text picture pulse at the red car, then at the yellow car; the
// yellow and the red car drive off to the left, the blue car fades, and the
// page's icon rises into the middle and pulses. Thirteen steps, each started
// by the end of the one before (about 10.2 s). Main thread only.
class PXGuideViewP0AnimationCell : public PXGuideViewCell {
 public:
  explicit PXGuideViewP0AnimationCell(std::string reuseIdentifier);
  ~PXGuideViewP0AnimationCell() override;

  void updateLayers();
  void readyAnimations() override;
  void startAnimations() override;
  void reverseAnimations() override;

  void blackLinesAppear();
  void greenTextMove();
  void greenTextShake();
  void blackLineAndGreenTextDisappear();
  void redLineAppear();
  void yellowTextMove();
  void yellowTextShake();
  void redLineAndYellowTextDisappear();
  void yellowCarMove();
  void redCarMove();
  void blueCarAndBGDisappear();
  void iconAppear();
  void iconShake();
  // The chain: the step after the one whose animation stopped.
  void animationDidStop(kit::Animation& animation, bool finished) override;

  kit::Layer* blueCarLayer() const { return blueCarLayer_; }
  kit::Layer* redCarLayer() const { return redCarLayer_; }
  kit::Layer* yellowCarLayer() const { return yellowCarLayer_; }
  kit::Layer* yellowTextLayer() const { return yellowTextLayer_; }
  kit::Layer* greenTextLayer() const { return greenTextLayer_; }
  kit::Layer* redLineLayer() const { return redLineLayer_; }
  kit::Layer* blackLineLayer() const { return blackLineLayer_; }
  kit::Layer* iconLayer() const { return iconLayer_; }

 private:
  void createLayers();
  void removeAllLayerAnimations();
  void carMove(kit::Layer* car, double slope, double endOffsetFactor, int index);

  kit::Layer* blueCarLayer_ = nullptr;
  kit::Layer* redCarLayer_ = nullptr;
  kit::Layer* yellowCarLayer_ = nullptr;
  kit::Layer* yellowTextLayer_ = nullptr;
  kit::Layer* greenTextLayer_ = nullptr;
  kit::Layer* redLineLayer_ = nullptr;
  kit::Layer* blackLineLayer_ = nullptr;
  kit::Layer* iconLayer_ = nullptr;
};
