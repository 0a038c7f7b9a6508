#pragma once

#include <array>
#include <cstdint>

#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "ui/intro/PXGuideViewCell.h"

namespace kit {
class Animation;
class Button;
class ImageView;
class Layer;
class ShapeLayer;
}  // namespace kit
class PXGuideViewP2AnimationDelegate;

// The animated guide page of safe travel: a phone drops into place, a start
// marker bounces, a green route draws itself to a finish marker that bounces
// in turn, then ten pictures around the phone spring up one after the other
// and keep bobbing. A start button slides in from the right with a blinking
// double arrow and tells the delegate. Main thread only.
class PXGuideViewP1AnimationCell : public PXGuideViewCell {
 public:
  explicit PXGuideViewP1AnimationCell(std::string reuseIdentifier);
  ~PXGuideViewP1AnimationCell() override;

  void updateLayers();
  void readyAnimations() override;
  void startAnimations() override;
  void reverseAnimations() override;
  void setFromSetting(bool fromSetting);
  void startButtonClicked();

  void phoneAppear();
  void startPointShake();
  void lineAppear();
  void endPointShake();
  void avatarImageAnimation();
  void imageLayersShake();
  void startButtonAnimation();
  void arrowImageAnimation();
  void animationDidStop(kit::Animation& animation, bool finished) override;

  bool isFromSetting() const { return isFromSetting_; }
  kit::WeakPtr<PXGuideViewP2AnimationDelegate> delegate;
  kit::Layer* phoneLayer() const { return phoneLayer_; }
  kit::Layer* startPointLayer() const { return startPointLayer_; }
  kit::Layer* endPointLayer() const { return endPointLayer_; }
  kit::ShapeLayer* lineLayer() const { return lineLayer_; }
  // 1 to 10.
  kit::Layer* imageLayer(int i) const { return imageLayers_[static_cast<size_t>(i - 1)]; }
  kit::Button* startButton() const { return startButton_; }
  kit::ImageView* arrowNormal() const { return arrowNormal_; }
  kit::ImageView* arrowOpacity() const { return arrowOpacity_; }
  int64_t arrowTag() const { return arrowTag_; }

 private:
  void createLayers();
  // The phone, markers, route and pictures: every layer the chain animates.
  std::array<kit::Layer*, 14> chainLayers() const;

  bool isFromSetting_ = false;
  kit::Layer* phoneLayer_ = nullptr;
  kit::Layer* startPointLayer_ = nullptr;
  kit::Layer* endPointLayer_ = nullptr;
  kit::ShapeLayer* lineLayer_ = nullptr;
  std::array<kit::Layer*, 10> imageLayers_{};
  kit::Button* startButton_ = nullptr;
  kit::ImageView* arrowNormal_ = nullptr;
  kit::ImageView* arrowOpacity_ = nullptr;
  int64_t arrowTag_ = 0;
  kit::OneShotTimer arrowTimer_;
};
