#pragma once

#include <memory>
#include <utility>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/View.h"
#include "kit/gui/Window.h"

// Told which target of the share sheet the user chose: 1 WeChat chat,
// 2 WeChat Moments, 3 QQ, 4 Weibo.
class PXSettingShareAlertViewDelegate {
 public:
  virtual void shareWithType(unsigned /*type*/) {}

 protected:
  ~PXSettingShareAlertViewDelegate() = default;
};

// The share sheet "分享给朋友": a panel on a dimmed window of its own that
// offers the platforms usable on this phone (asked once, while it is built)
// and reports the chosen one. It shares nothing itself. Used once: a choice or
// a tap outside hides it and drops its delegate; callers make a new sheet for
// each share. Dropping it removes its window. Main thread only.
//
//   shareAlertView_ = std::make_unique<PXSettingShareAlertView>();
//   shareAlertView_->delegate = weakFactory_.weakPtr();
//   shareAlertView_->show();
class PXSettingShareAlertView : public kit::View {
 public:
  static constexpr char kTitle[] = "分享给朋友";
  static constexpr int kTagWechatFriend = 101;
  static constexpr int kTagWechatMoments = 102;
  static constexpr int kTagQQ = 103;
  static constexpr int kTagWeibo = 104;
  static constexpr double kPanelWidth = 252;

  PXSettingShareAlertView();
  ~PXSettingShareAlertView() override;

  kit::WeakPtr<PXSettingShareAlertViewDelegate> delegate;
  void setDelegate(kit::WeakPtr<PXSettingShareAlertViewDelegate> receiver) { delegate = std::move(receiver); }

  void show();
  void hide();
  // Reports the button's tag minus 100, then hides.
  void shareButtonClicked(kit::Button& button);
  // A tap on the dimmed area: hides, reports nothing.
  void contentControlPressed();

  kit::Window* window() const { return window_.get(); }
  kit::View* backgroundView() const { return backgroundView_; }

 private:
  void initViews();
  void addTarget(int tag, const char* image, const char* title, double x, double y);

  std::unique_ptr<kit::Window> window_;
  kit::View* backgroundView_ = nullptr;
};
