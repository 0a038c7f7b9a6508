#pragma once

#include <string>
#include <vector>

#include "kit/gui/Text.h"
#include "kit/gui/View.h"

// The time left on the move-car countdown, drawn as "2分5秒": the minutes
// with "分" only when there are any, the seconds never padded. The setters
// only store; the owner asks for a redraw. Main thread only.
class PXMoveCarDisplayView : public kit::View {
 public:
  explicit PXMoveCarDisplayView(const kit::Rect& frame);
  ~PXMoveCarDisplayView() override;

  int minute() const { return minute_; }
  void setMinute(int minute) { minute_ = minute; }
  int second() const { return second_; }
  void setSecond(int second) { second_ = second; }

  // What draw() lays out: digits in Helvetica 28, units in STHeitiSC-Light 19, centred, black.
  kit::AttributedString displayText() const;

  void draw(kit::Painter& painter) override;
  void describe(std::vector<std::string>& fields) const override;

 private:
  int minute_ = 0;
  int second_ = 0;
};
