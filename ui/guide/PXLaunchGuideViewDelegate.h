#pragma once

// Told when the user presses the launch guide's last button.
class PXLaunchGuideViewDelegate {
 public:
  virtual void loadingGuideViewComplete() {}

 protected:
  ~PXLaunchGuideViewDelegate() = default;
};
