#pragma once

#include <optional>

#include "kit/gui/ImageView.h"

namespace kit {
class Label;
}

// A small badge on a bar button: a picture with a centred text label that
// always fills it. Main thread only.
class NCBarButtonPluginView : public kit::ImageView {
 public:
  NCBarButtonPluginView();
  explicit NCBarButtonPluginView(const kit::Rect& frame);
  // Sized to the image.
  explicit NCBarButtonPluginView(kit::Image image);
  ~NCBarButtonPluginView() override;

  kit::Label* textLabel() const { return textLabel_; }
  void setTextColor(std::optional<kit::Color> color);

 protected:
  void boundsSizeDidChange(kit::Size oldSize) override;

 private:
  void makeLabel();

  kit::Label* textLabel_ = nullptr;
};
