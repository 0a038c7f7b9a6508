#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/base/Timer.h"
#include "kit/gui/View.h"

// Types short texts one character every 0.1 s, each at its own point, keeping
// the finished ones drawn, then runs callBack once. Main thread only.
class PXGuideTextView : public kit::View {
 public:
  explicit PXGuideTextView(const kit::Rect& frame);
  ~PXGuideTextView() override;

  // Types the next text, or runs callBack when every text is typed.
  void showTitlesAnimation();
  // One tick of the typing timer.
  void updateCurrentString();
  void stopAnimation();

  void draw(kit::Painter& painter) override;

  std::function<void()> callBack;
  std::vector<std::string> titles{"身份证", "姓名"};
  std::vector<kit::Point> titlePoints{{0, 0}, {0, 25}};
  int chargeIndex = 0;
  int titleIndex = 0;
  const std::string& needDrawString() const { return needDrawString_; }
  const std::string& currentString() const { return currentString_; }
  bool isTyping() const { return timer_.isRunning(); }

 private:
  static void drawString(kit::Painter& painter, const std::string& text, kit::Point point);

  std::string needDrawString_;
  std::string currentString_;
  size_t currentLength_ = 0;  // in characters
  kit::Point textCurrentPoint_;
  int count_ = 1;  // characters to show at the next tick
  kit::RepeatingTimer timer_;
};
