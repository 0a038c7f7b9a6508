#pragma once

#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "ui/intro/PXGuideViewCell.h"

namespace kit {
class Animation;
class Layer;
class ShapeLayer;
}  // namespace kit
class PXGuideTextView;

// The animated guide page of the identity check: a large identity card
// springs up with a wobbling question mark; a phone slides in over it while
// the card slides away; two white bars appear and "身份证" and "姓名" are typed
// onto them; a tick shows, the phone swings right and back, and a small card
// with a sign shows up on it. Main thread only.
class PXGuideViewP2AnimationCell : public PXGuideViewCell {
 public:
  explicit PXGuideViewP2AnimationCell(std::string reuseIdentifier);
  ~PXGuideViewP2AnimationCell() override;

  void updateLayers();
  void readyAnimations() override;
  void startAnimations() override;
  void reverseAnimations() override;

  void bigIDCardMove();
  void questionMove();
  void questionShake();
  void questionDisappear();
  void phoneMove();
  void phoneScale();
  void whiteBar1Appear();
  void whiteBar2Appear();
  void rightLayerAppear();
  void phoneLayerShake();
  void smallIDCardAppear();
  void signLayerAppear();
  void animationDidStop(kit::Animation& animation, bool finished) override;

  kit::Layer* bigIDCardLayer() const { return bigIDCardLayer_; }
  kit::Layer* questionLayer() const { return questionLayer_; }
  kit::Layer* phoneLayer() const { return phoneLayer_; }
  kit::ShapeLayer* whiteBar1Layer() const { return whiteBar1Layer_; }
  kit::ShapeLayer* whiteBar2Layer() const { return whiteBar2Layer_; }
  kit::Layer* rightLayer() const { return rightLayer_; }
  kit::Layer* smallIDCardLayer() const { return smallIDCardLayer_; }
  kit::Layer* signLayer() const { return signLayer_; }
  PXGuideTextView* textView() const { return textView_; }

 private:
  void createLayers();
  void removeAllLayerAnimations();
  void dropTextView();
  kit::ShapeLayer* addBar(double y);

  kit::Layer* bigIDCardLayer_ = nullptr;
  kit::Layer* questionLayer_ = nullptr;
  kit::Layer* phoneLayer_ = nullptr;
  kit::ShapeLayer* whiteBar1Layer_ = nullptr;
  kit::ShapeLayer* whiteBar2Layer_ = nullptr;
  kit::Layer* rightLayer_ = nullptr;
  kit::Layer* smallIDCardLayer_ = nullptr;
  kit::Layer* signLayer_ = nullptr;
  PXGuideTextView* textView_ = nullptr;
  kit::OneShotTimer shakeTimer_;
  kit::WeakPtrFactory<PXGuideViewP2AnimationCell> weakFactory_{this};
};
