#pragma once

#include <string>
#include <vector>

#include "kit/gui/Color.h"
#include "kit/gui/View.h"

namespace kit {

class Painter;

// A backdrop that softens what lies beneath it: a view marked as blurred (a
// radius, a tint, live redrawing) that draws a translucent white veil, then
// its tint, over the views behind it. The pixels beneath are not blurred; the
// veil stands in for the blur. It takes touches like any view. Main thread.
//
//   auto blur = std::make_unique<kit::BlurView>(screenBounds);
//   blur->setBlurRadius(5);
//   blur->setTintColor(kit::Color::clear());
class BlurView : public View {
 public:
  static constexpr float kVeilAlpha = 0.6f;

  BlurView();
  explicit BlurView(const Rect& frame);
  ~BlurView() override;

  double blurRadius() const { return blurRadius_; }
  void setBlurRadius(double radius);
  Color tintColor() const { return tintColor_; }
  void setTintColor(Color color);
  // Whether the blur follows changes beneath it (true) or is taken once.
  bool isDynamic() const { return dynamic_; }
  void setDynamic(bool dynamic) { dynamic_ = dynamic; }

  void draw(Painter& painter) override;
  void describe(std::vector<std::string>& fields) const override;

 private:
  double blurRadius_ = 40;
  Color tintColor_ = Color::clear();
  bool dynamic_ = true;
};

}  // namespace kit
