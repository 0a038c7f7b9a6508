#pragma once

#include <memory>
#include <string>

#include "kit/gui/Window.h"

class PXWindow;

namespace kit {
class Button;
class Label;
}  // namespace kit

// What the desktop shell shows while the application's screens are
// placeholders: a window with the name of the start-up window's root screen,
// and on the launch guide its end button, which ends the guide as the real
// one does. Main thread only; it follows the start-up window it watches.
class PXPlaceholderWindow {
 public:
  explicit PXPlaceholderWindow(const PXWindow& source);
  ~PXPlaceholderWindow();

  // Brings the window up to date with the source's root screen; cheap when
  // nothing changed, so it runs before every drawing.
  void update();

  kit::Button* guideButton() const { return guideButton_; }

 private:
  const PXWindow& source_;
  std::string shown_;
  std::unique_ptr<kit::Window> window_;
  kit::Label* nameLabel_ = nullptr;
  kit::Button* guideButton_ = nullptr;
};
