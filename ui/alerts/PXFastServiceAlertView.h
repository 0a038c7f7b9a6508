#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/base/Timer.h"
#include "kit/gui/Label.h"
#include "kit/gui/Window.h"

// The toast: white text on a translucent black box, a quarter of the screen
// height below the centre, in a window that takes no touches; a text too
// wide for one line is wrapped within the window. It
// shows for min(0.5 + 0.06 x characters, 5) seconds, but never under the
// two seconds a short text needs to be read, then fades out; a new toast
// replaces the shown one and its time starts again, unless it is shown in
// turn (showInTurn), as notices of one story are. One per AppContext; main
// thread only.
class PXFastServiceAlertView {
 public:
  static constexpr double kFadeDuration = 0.3;
  static constexpr double kShortestDisplay = 2.0;

  static PXFastServiceAlertView& sharedInstance();
  // The usual call of screens: alertWithCustomizeString on the shared toast.
  static void show(const std::string& text) { sharedInstance().alertWithCustomizeString(text); }

  PXFastServiceAlertView();
  ~PXFastServiceAlertView();

  void alertWithNetworkError();
  void alertWithNetworkTimeoutError();
  // Shows "  <text>  ".
  void alertWithCustomizeString(const std::string& text);
  // Shows "  <text>  " once the toast on screen has had its time (at once
  // when none shows; the same text shown again restarts its time). Notices
  // that tell one story (the alarm's) each wait for the one before them, so
  // none is replaced before it can be read.
  void showInTurn(const std::string& text);
  // Shows "  <text>  " in turn, and in turn again whenever the toast on
  // screen has had its time, for as long as `holds` answers true (asked then; it
  // must not change the toast):
  // a state the person must keep in mind (an alarm that lives only in memory)
  // stays readable, and what else is told meanwhile still gets its time.
  void showWhile(const std::string& text, std::function<bool()> holds);
  // Takes `text` back: it leaves the turn, and fades at once when on screen.
  void withdraw(const std::string& text);

  // Seconds a text stays before it fades (its blanks count).
  static double displayDuration(const std::string& shownText);

  // The text on screen, or empty when no toast shows (fading counts as gone).
  std::string visibleText() const;
  kit::Window* window() const { return window_.get(); }

 private:
  void showText(const std::string& text);
  // The shown toast's time is over: the next one in turn, or the fade.
  void displayEnded();
  void fadeOut();

  std::unique_ptr<kit::Window> window_;
  kit::View* box_ = nullptr;
  kit::Label* label_ = nullptr;
  bool showing_ = false;
  std::deque<std::string> inTurn_;  // shown texts, padded
  // Padded texts shown while their condition holds (showWhile).
  std::vector<std::pair<std::string, std::function<bool()>>> held_;
  kit::OneShotTimer displayTimer_;
  kit::OneShotTimer fadeTimer_;
};
