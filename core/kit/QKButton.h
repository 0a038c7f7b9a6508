#pragma once

#include <optional>
#include <string>

#include "kit/gui/Button.h"
#include "kit/gui/Label.h"

// Button extensions: images per state from bundle files, image above or below
// the title, and an enlarged touch area (kit::Button hit-tests it).
struct QKButton {
  // Images of the normal, highlighted, disabled and selected states from the
  // bundle's PNG files "N", "N_highlighted", "N_disabled", "N_selected"; a
  // missing file leaves that state as it was; "" clears all four; nullopt changes nothing.
  static void qk_setResourceImage(kit::Button& button, std::optional<std::string> image,
                                  std::optional<std::string> background);
  static void qk_setBackgroundImageResizingCapInsets(kit::Button& button, kit::EdgeInsets capInsets, unsigned state);
  static void qk_centerImageAndButton(kit::Button& button, double spacing, bool imageOnTop);
  static void qk_setEnlargeEdge(kit::Button& button, float edge);
  static void qk_setEnlargeEdgeWithTop(kit::Button& button, float top, float right, float bottom, float left);
  static kit::Rect enlargedRect(const kit::Button& button) { return button.enlargedRect(); }
};

// Label measuring.
struct QKLabel {
  // The text's bounding size within the label's frame size, with its font, line break mode and alignment.
  static kit::Size qk_contentSize(const kit::Label& label);
  // Any number of lines, word wrap; the text's height within the frame width (and 9999).
  static float qk_expectedHeight(kit::Label& label);
  // Frame height = qk_expectedHeight; answers the new bottom edge.
  static float qk_resizeToFit(kit::Label& label);
};
