#pragma once

// Hears the guide's start button.
class PXGuideViewDelegate {
 public:
  virtual void loadingGuideViewComplete() {}

 protected:
  ~PXGuideViewDelegate() = default;
};
