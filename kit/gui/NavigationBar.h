#pragma once

#include <map>
#include <string>

#include "kit/gui/Color.h"
#include "kit/gui/Font.h"
#include "kit/gui/Image.h"
#include "kit/gui/View.h"

namespace kit {

class Label;
class NavigationItem;

// Text attributes of bar titles.
struct TitleTextAttributes {
  Color color = Color::black();
  Font font = Font::boldSystem(17);
  Color shadowColor = Color::clear();
  Size shadowOffset{0, 0};
};

// The bar at the top of a navigation controller: a background (image or
// colour), a shadow line image, and the items of the top screen: title view
// (or title), left and right items. 44 points high.
class NavigationBar : public View {
 public:
  static constexpr double kHeight = 44;

  // Defaults for every bar; `forContainer` keys a default for bars inside
  // navigation controllers of that class name only.
  struct Appearance {
    Image backgroundImage;
    Image shadowImage;
    std::optional<TitleTextAttributes> titleTextAttributes;
  };
  static Appearance& appearance();
  static Appearance& appearanceWhenContainedIn(const std::string& containerClassName);

  NavigationBar();
  ~NavigationBar() override;

  Image backgroundImage() const;
  void setBackgroundImage(Image image) { backgroundImage_ = std::move(image); }
  Image shadowImage() const;
  void setShadowImage(Image image) { shadowImage_ = std::move(image); }
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool translucent) { translucent_ = translucent; }
  Color barTintColor() const { return barTintColor_; }
  void setBarTintColor(Color color) { barTintColor_ = color; }
  TitleTextAttributes titleTextAttributes() const;
  void setTitleTextAttributes(TitleTextAttributes attributes) { titleAttributes_ = attributes; }

  // Shows `item` (null: none), handing the previous item's views back to it.
  void setItem(NavigationItem* item);
  NavigationItem* item() const { return item_; }
  void setContainerClassName(std::string name) { containerClassName_ = std::move(name); }
  Label* titleLabel() const { return titleLabel_; }

  void draw(Painter& painter) override;
  void describe(std::vector<std::string>& fields) const override;

 protected:
  void layoutSubviews() override;

 private:
  friend class NavigationItem;
  void takeViews(NavigationItem* item);
  void returnViews(NavigationItem* item);
  const Appearance* containerAppearance() const;

  Image backgroundImage_;
  Image shadowImage_;
  bool translucent_ = true;
  Color barTintColor_ = Color::fromRGB(0xF7F7F7);
  std::optional<TitleTextAttributes> titleAttributes_;
  NavigationItem* item_ = nullptr;
  Label* titleLabel_ = nullptr;
  std::string containerClassName_;
};

}  // namespace kit
