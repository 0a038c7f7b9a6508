#pragma once

#include <memory>
#include <utility>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/View.h"
#include "kit/gui/Window.h"

// Told when the user asks to go on to WeChat from the prompt.
class PXWechatOpenMaskAlertViewDelegate {
 public:
  virtual void confirm2WechatOpen() {}

 protected:
  ~PXWechatOpenMaskAlertViewDelegate() = default;
};

// A prompt with WeChat's QR code and the button "前往微信" on a dimmed window of
// its own. A press on the button asks the delegate to open WeChat; a tap
// outside only hides it. Hiding drops the delegate. Dropping the prompt
// removes its window. Main thread only.
class PXWechatOpenMaskAlertView : public kit::View {
 public:
  static constexpr char kButtonTitle[] = "前往微信";

  PXWechatOpenMaskAlertView();
  ~PXWechatOpenMaskAlertView() override;

  kit::WeakPtr<PXWechatOpenMaskAlertViewDelegate> delegate;
  void setDelegate(kit::WeakPtr<PXWechatOpenMaskAlertViewDelegate> receiver) { delegate = std::move(receiver); }

  // Places the box in the middle of the screen.
  void updateViews();
  void show();
  void hide();
  void wechatButtonClicked();
  void contentControlPressed();

  kit::Window* window() const { return window_.get(); }
  kit::View* backgroundView() const { return backgroundView_; }
  kit::ImageView* qrcodeImageView() const { return qrcodeImageView_; }
  kit::Button* wechatButton() const { return wechatButton_; }

 private:
  void initViews();

  std::unique_ptr<kit::Window> window_;
  kit::View* backgroundView_ = nullptr;
  kit::ImageView* qrcodeImageView_ = nullptr;
  kit::Button* wechatButton_ = nullptr;
};
