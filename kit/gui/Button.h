#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>

#include "kit/gui/Control.h"
#include "kit/gui/Geometry.h"
#include "kit/gui/Image.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"

namespace kit {

// A button (the custom type): per state a title, title colour, title shadow
// colour, image and background image; a state with none set shows the
// normal state's. The image sits left of the title; edge insets move them.
// The touch area can be enlarged beyond the bounds by four touch edges,
// which take effect only when all four are set.
class Button : public Control {
 public:
  Button();
  explicit Button(const Rect& frame);
  ~Button() override;

  void setTitle(std::string title, unsigned state);
  // No colour clears the state's own, so it shows the normal state's.
  void setTitleColor(std::optional<Color> color, unsigned state);
  void setTitleShadowColor(std::optional<Color> color, unsigned state);
  void setImage(Image image, unsigned state);
  void setBackgroundImage(Image image, unsigned state);
  void setAttributedTitle(std::optional<AttributedString> title, unsigned state);

  // What was set for exactly `state` (nothing when unset).
  std::optional<std::string> titleForState(unsigned state) const;
  Image imageForState(unsigned state) const;
  Image backgroundImageForState(unsigned state) const;
  std::optional<Color> titleColorForState(unsigned state) const;
  std::optional<Color> titleShadowColorForState(unsigned state) const;

  // What shows now (falling back to the normal state).
  std::string currentTitle() const;
  Color currentTitleColor() const;
  Image currentImage() const;
  Image currentBackgroundImage() const;

  Label* titleLabel() { layoutIfNeeded(); return titleLabel_; }
  ImageView* imageView() { layoutIfNeeded(); return imageView_; }
  // Whether `view` is this button's own title label or image view.
  bool isPartOfButton(const View* view) const { return view == titleLabel_ || view == imageView_; }

  EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(EdgeInsets insets);
  EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(EdgeInsets insets);
  EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(EdgeInsets insets);
  bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool adjusts) { adjustsImageWhenHighlighted_ = adjusts; }

  // Touch edges (top, right, bottom, left), each optional.
  void setEnlargedTouchEdges(std::optional<float> top, std::optional<float> right, std::optional<float> bottom,
                             std::optional<float> left);
  // The bounds grown by the touch edges when all four are set, else the bounds.
  Rect enlargedRect() const;

  View* hitTest(Point point) override;
  Size sizeThatFits(Size size) const override;
  void draw(Painter& painter) override;
  void describe(std::vector<std::string>& fields) const override;
  void subviewContentSizeDidChange(View* subview) override;

 protected:
  void layoutSubviews() override;
  void stateDidChange() override;

 private:
  struct PerState {
    std::optional<std::string> title;
    std::optional<Color> titleColor;
    std::optional<Color> titleShadowColor;
    std::optional<AttributedString> attributedTitle;
    Image image;
    Image background;
  };
  const PerState* find(unsigned state) const;
  template <typename F>
  auto lookup(F field) const -> decltype(field(PerState{}));
  void refreshContent();

  std::map<unsigned, PerState> states_;
  Label* titleLabel_ = nullptr;
  ImageView* imageView_ = nullptr;
  EdgeInsets contentInsets_;
  EdgeInsets titleInsets_;
  EdgeInsets imageInsets_;
  bool adjustsImageWhenHighlighted_ = true;
  std::array<std::optional<float>, 4> touchEdges_;  // top, right, bottom, left
};

}  // namespace kit
