#pragma once

#include <memory>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/Control.h"
#include "kit/gui/View.h"
#include "kit/gui/Window.h"

// Told when the user confirms the home tips overlay.
class PXHomeTipsAlertViewDelegate {
 public:
  virtual void confirmButtonClicked() {}

 protected:
  ~PXHomeTipsAlertViewDelegate() = default;
};

// The home screen's tips: a picture with a confirm button ("知道了") on a
// dimmed window of its own above the alerts, which swallows every other
// touch until the user confirms. Built hidden; dropping it removes its
// window. Main thread only.
class PXHomeTipsAlertView : public kit::View {
 public:
  static constexpr double kPanelWidth = 280;
  static constexpr double kButtonHeight = 45;
  static constexpr char kConfirmTitle[] = "知道了";

  PXHomeTipsAlertView();
  ~PXHomeTipsAlertView() override;

  kit::WeakPtr<PXHomeTipsAlertViewDelegate> delegate;

  void show();
  void hide();
  void confirmButtonClicked();
  void contentControlPressed() {}

  kit::Window* window() const { return window_.get(); }
  kit::View* backgroundView() const { return backgroundView_; }
  kit::Button* confirmButton() const { return confirmButton_; }

 private:
  void initViews();

  std::unique_ptr<kit::Window> window_;
  kit::View* backgroundView_ = nullptr;
  kit::Button* confirmButton_ = nullptr;
};
