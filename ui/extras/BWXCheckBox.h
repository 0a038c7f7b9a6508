#pragma once

#include <functional>
#include <string_view>

#include "kit/gui/Control.h"
#include "kit/gui/Image.h"

namespace kit {
class ImageView;
}

// A check box drawn with six pictures: on and off, each in a normal, a
// highlighted and a disabled look. A tap that ends inside the box toggles it
// and sends kValueChanged. Observers of the key "on" hear of a change before
// and after it (onWillChangeValueForKey / onDidChangeValueForKey). Main thread only.
class BWXCheckBox : public kit::Control {
 public:
  explicit BWXCheckBox(const kit::Rect& frame = {});
  ~BWXCheckBox() override;

  bool isOn() const { return on_; }
  void setOn(bool on) { setOn(on, true); }
  // With `changed` false the state and picture change silently.
  void setOn(bool on, bool changed);

  void setHighlighted(bool highlighted) override;
  void setEnabled(bool enabled) override;
  void endTrackingWithTouch(const kit::Touch& touch) override;

  kit::ImageView* imageView() const { return imageView_; }

  std::function<void(std::string_view key)> onWillChangeValueForKey;
  std::function<void(std::string_view key)> onDidChangeValueForKey;

 private:
  void showPicture(const kit::Image& onImage, const kit::Image& offImage);

  bool on_ = false;
  kit::ImageView* imageView_ = nullptr;
  kit::Image onImage_, onHighlightedImage_, onDisabledImage_;
  kit::Image offImage_, offHighlightedImage_, offDisabledImage_;
};
