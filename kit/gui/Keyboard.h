#pragma once

#include "kit/base/Value.h"
#include "kit/gui/Geometry.h"

namespace kit {

class View;

// The on-screen keyboard's model: it shows when a text view becomes first
// responder and hides when none is left, posting the platform's keyboard
// notifications with the end frame, animation duration and curve. One per
// AppContext; main thread only.
class Keyboard {
 public:
  static constexpr const char* kWillShowNotification = "UIKeyboardWillShowNotification";
  static constexpr const char* kDidShowNotification = "UIKeyboardDidShowNotification";
  static constexpr const char* kWillHideNotification = "UIKeyboardWillHideNotification";
  static constexpr const char* kDidHideNotification = "UIKeyboardDidHideNotification";
  static constexpr const char* kWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
  // userInfo keys: the end frame as {"x","y","width","height"}, duration in seconds, curve (7).
  static constexpr const char* kFrameEndKey = "UIKeyboardFrameEndUserInfoKey";
  static constexpr const char* kAnimationDurationKey = "UIKeyboardAnimationDurationUserInfoKey";
  static constexpr const char* kAnimationCurveKey = "UIKeyboardAnimationCurveUserInfoKey";

  static Keyboard& shared();

  bool isVisible() const { return visible_; }
  double height() const { return height_; }
  void setHeight(double height) { height_ = height; }
  // The keyboard's frame on screen when shown.
  Rect frame() const;
  // The end frame carried by a keyboard notification (zero rect when missing).
  static Rect frameFromUserInfo(const Value& userInfo);

  // A desktop has no on-screen keyboard: nothing covers the window while a
  // field is being edited, so no keyboard is shown or announced. (A phone's
  // on-screen keyboard under Linux resizes the window instead.) True unless
  // the window says otherwise, so that headless tests see the phone's keyboard.
  bool isOnScreen() const { return onScreen_; }
  void setOnScreen(bool onScreen) { onScreen_ = onScreen; }

  void responderDidBegin(View* responder);
  void responderDidEnd(View* responder);

 private:
  Value userInfo(bool showing) const;

  bool onScreen_ = true;
  bool visible_ = false;
  double height_ = 216;
  View* responder_ = nullptr;
};

}  // namespace kit
