#pragma once

#include <memory>
#include <string>

#include "kit/base/Timer.h"
#include "kit/gui/Label.h"
#include "kit/gui/Window.h"

// The toast: one line of white text on a translucent black box, a quarter of
// the screen height below the centre, in a window that takes no touches. It
// shows for min(0.5 + 0.06 x characters, 5) seconds, then fades out; a new
// toast replaces the shown one and its time starts again. One per
// AppContext; main thread only.
class PXFastServiceAlertView {
 public:
  static constexpr double kFadeDuration = 0.3;

  static PXFastServiceAlertView& sharedInstance();
  // The usual call of screens: alertWithCustomizeString on the shared toast.
  static void show(const std::string& text) { sharedInstance().alertWithCustomizeString(text); }

  PXFastServiceAlertView();
  ~PXFastServiceAlertView();

  void alertWithNetworkError();
  void alertWithNetworkTimeoutError();
  // Shows "  <text>  ".
  void alertWithCustomizeString(const std::string& text);

  // Seconds a text stays before it fades (its blanks count).
  static double displayDuration(const std::string& shownText);

  // The text on screen, or empty when no toast shows (fading counts as gone).
  std::string visibleText() const;
  kit::Window* window() const { return window_.get(); }

 private:
  void showText(const std::string& text);
  void fadeOut();

  std::unique_ptr<kit::Window> window_;
  kit::View* box_ = nullptr;
  kit::Label* label_ = nullptr;
  bool showing_ = false;
  kit::OneShotTimer displayTimer_;
  kit::OneShotTimer fadeTimer_;
};
