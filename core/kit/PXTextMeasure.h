#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "kit/gui/Font.h"
#include "kit/gui/Geometry.h"
#include "kit/gui/Text.h"

// Text measuring for layout code: the size of a plain text in a font, and of
// an attributed text with the part of it that fits. Both wrap at the width
// of the constraint; a width or height of 0 or less means unlimited. Main
// thread (the text context is the main thread's).

// A range of UTF-16 units, as the platform counts characters.
struct PXTextRange {
  size_t location = 0;
  size_t length = 0;
  friend bool operator==(const PXTextRange&, const PXTextRange&) = default;
};

// The size of the text's bounding rectangle in `font`; zero without a font.
kit::Size sizeWithFontAlt(std::string_view text, const std::optional<kit::Font>& font, kit::Size constraint);
// The size the text takes within `constraint`; `fitRange`, when given, gets
// the part of the text whose lines fit in the height (the first line always does).
kit::Size sizeWithConstrainedToSize(const kit::AttributedString& text, kit::Size constraint,
                                    PXTextRange* fitRange = nullptr);
