#pragma once

// Hears the start button of an animated guide page.
class PXGuideViewP2AnimationDelegate {
 public:
  virtual void didStartHomeVC() {}

 protected:
  ~PXGuideViewP2AnimationDelegate() = default;
};
