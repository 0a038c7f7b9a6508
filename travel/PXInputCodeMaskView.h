#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/Label.h"
#include "kit/gui/TextField.h"
#include "kit/gui/Window.h"
#include "ui/alerts/PXProgressOverlay.h"

class PXInputCodeMaskView;

// Hears how the secret-code entry ended: index 1 confirmed, 0 dismissed,
// with the typed text as it stands.
class PXInputCodeMaskViewDelegate {
 public:
  virtual void inputMaskAlertViewClickedButtonAtIndex(PXInputCodeMaskView& /*view*/, long /*index*/,
                                                      const std::string& /*secretCode*/) {}

 protected:
  ~PXInputCodeMaskViewDelegate() = default;
};

// The secret-code entry: a card in its own window, two levels above alerts,
// where the user types a friend's code ("输入暗号"). It takes six letters and
// digits, letters upper-cased as they are typed, and says so on anything
// else; Return only closes the keyboard; a blank code shows "无效的暗号" for
// 2 s, a shorter one the rule. The opener owns it. Hiding clears the delegate, so a
// hidden modal reports nothing more. Main thread only.
class PXInputCodeMaskView {
 public:
  static constexpr char kInvalidCodeText[] = "无效的暗号";
  static constexpr size_t kCodeLength = 6;
  // Said when the field refuses a character or the code is not six long.
  static constexpr char kCodeRuleText[] = "暗号为6位字母或数字";

  PXInputCodeMaskView();
  ~PXInputCodeMaskView();
  PXInputCodeMaskView(const PXInputCodeMaskView&) = delete;
  PXInputCodeMaskView& operator=(const PXInputCodeMaskView&) = delete;

  kit::WeakPtr<PXInputCodeMaskViewDelegate> delegate;

  void show();
  void hide();
  void contentControlPressed();
  void confirmButtonClicked();
  void callCancelled();
  void callPressedButtonAtIndex(long index);
  void hideProgressHub();
  // A short notice on the card for 2 s.
  void showNotice(const std::string& text);

  kit::Window* window() const { return window_.get(); }
  kit::View* backgroundView() const { return backgroundView_; }
  kit::TextField* inputTextField() const { return inputTextField_; }
  kit::Button* confirmButton() const { return confirmButton_; }
  kit::Control* contentControl() const { return contentControl_; }
  PXProgressOverlay* progressHub() const { return progressHub_; }
  bool isShown() const { return window_ && !window_->isHidden(); }

 private:
  void initViews();
  void updateViews();

  std::unique_ptr<kit::Window> window_;
  kit::Control* contentControl_ = nullptr;
  kit::View* backgroundView_ = nullptr;
  kit::Label* secretCodeLabel_ = nullptr;
  kit::View* inputView_ = nullptr;
  kit::TextField* inputTextField_ = nullptr;
  kit::Label* tipsLabel_ = nullptr;
  kit::Button* confirmButton_ = nullptr;
  PXProgressOverlay* progressHub_ = nullptr;
};
