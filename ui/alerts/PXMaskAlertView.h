#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Control.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/Window.h"
#include "ui/alerts/PXMaskAlertButton.h"
#include "ui/alerts/PXMaskAlertViewDelegate.h"

// The application's modal alert: a box with an optional picture, a title, a
// message and a row of buttons (cancel is index 0, the others 1..n), centred
// over a dark veil in a window of its own. Showing hands the alert to the
// alert stack (PXMaskAlertViewManager), which owns it while it is shown; a
// caller that hides or inspects it later keeps a weak pointer. Any button
// tells the delegate (weak) and hides the alert. Main thread only.
//
//   auto alert = std::make_unique<PXMaskAlertView>("提示", "", "确定退出？", weakFactory_.weakPtr(),
//                                                  "取消", std::vector<std::string>{"确定"});
//   exitAlert_ = PXMaskAlertView::show(std::move(alert));
class PXMaskAlertView {
 public:
  // The callers' own labels (optional) and the window level.
  struct Options {
    std::unique_ptr<kit::Label> titleLabel;    // its font, colour and size (when not zero) stay
    std::unique_ptr<kit::Label> messageLabel;  // its styling stays
    bool isHighLevel = false;                  // one level above normal alerts
    // Whatever the app has to say waits for the alarm: unseen (on the stack)
    // while the alarm screen or its sheet is open, and a touch on a way to
    // the alarm (快速报警, a trip screen's bell) goes through to that way
    // even where the box or a button lies over it. Only the alarm's own words
    // are made with false.
    bool waitsForAlarm = true;
  };

  PXMaskAlertView(std::string title, std::string imageString, std::string message,
                  kit::WeakPtr<PXMaskAlertViewDelegate> delegate, std::string cancelTitle,
                  std::vector<std::string> otherTitles, Options options);
  PXMaskAlertView(std::string title, std::string imageString, std::string message,
                  kit::WeakPtr<PXMaskAlertViewDelegate> delegate, std::string cancelTitle,
                  std::vector<std::string> otherTitles = {});
  ~PXMaskAlertView();
  PXMaskAlertView(const PXMaskAlertView&) = delete;
  PXMaskAlertView& operator=(const PXMaskAlertView&) = delete;

  // Lays the alert out, shows its window and puts it on the alert stack,
  // which owns it from then on. Answers it weakly.
  static kit::WeakPtr<PXMaskAlertView> show(std::unique_ptr<PXMaskAlertView> alert);
  // An alert with a title, a message and one cancel button, shown.
  static kit::WeakPtr<PXMaskAlertView> showWithTitle(const std::string& title, const std::string& message,
                                                     const std::string& buttonTitle);

  // Clears the delegate, hides the window and takes the alert off the stack
  // (the alert below shows again when this was the newest). An alert that is
  // not on the stack is left as it is. The alert is destroyed after the
  // current task.
  void hide();
  void dismiss() { hide(); }
  // Shows the window again (no new layout) / hides the window only.
  void reShow();
  void hideWindow();
  void updateTitleLabel(const std::string& text);
  void updateContentLabel(const std::string& text);

  // Button actions.
  void cancelButtonPressed();
  void otherButtonClicked(kit::Control& button);
  void contentControlPressed() {}

  std::any context;
  // Tells a screen's alerts apart in its delegate answers; 0 unless set.
  int tag = 0;
  kit::WeakPtr<PXMaskAlertViewDelegate> delegate;

  kit::Window* window() const { return window_.get(); }
  kit::Label* titleLabel() const { return titleLabel_; }
  kit::Label* messageLabel() const { return messageLabel_; }
  kit::ImageView* imageView() const { return imageView_; }
  kit::View* backgroundView() const { return backgroundView_; }
  kit::View* horizonLineView() const { return horizonLineView_; }
  PXMaskAlertButton* cancelButton() const { return cancelButton_; }
  // The buttons in index order (cancel first); complete once shown.
  const std::vector<PXMaskAlertButton*>& buttons() const { return buttons_; }

  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }
  const std::string& imageString() const { return imageString_; }
  const std::string& cancelTitle() const { return cancelTitle_; }
  const std::vector<std::string>& otherTitles() const { return otherTitles_; }
  bool isHighLevel() const { return isHighLevel_; }
  bool waitsForAlarm() const { return waitsForAlarm_; }
  bool isWindowVisible() const { return !window_->isHidden(); }

  kit::WeakPtr<PXMaskAlertView> weakPtr() { return weakFactory_.weakPtr(); }

  void callCancelled();
  void callPressedButtonAtIndex(long index);

 private:
  void buildViews(Options options);
  void layout();

  std::string title_;
  std::string message_;
  std::string imageString_;
  std::string cancelTitle_;
  std::vector<std::string> otherTitles_;
  bool isHighLevel_ = false;
  bool waitsForAlarm_ = false;
  bool laidOut_ = false;

  std::unique_ptr<kit::Window> window_;
  kit::Control* contentControl_ = nullptr;
  kit::View* backgroundView_ = nullptr;
  kit::Label* titleLabel_ = nullptr;
  kit::Label* messageLabel_ = nullptr;
  kit::ImageView* imageView_ = nullptr;
  kit::View* horizonLineView_ = nullptr;
  PXMaskAlertButton* cancelButton_ = nullptr;
  std::vector<PXMaskAlertButton*> buttons_;
  kit::WeakPtrFactory<PXMaskAlertView> weakFactory_{this};  // Last member.
};
