#pragma once

#include <string>

#include "kit/gui/Image.h"

namespace kit::testing {

// Compares `image` with the golden picture testdata/golden/<name>.png of the
// source tree. On a mismatch (or a missing golden) it writes
// testdata/golden/<name>.actual.png beside it; with PX_UPDATE_GOLDENS=1 in the
// environment it writes the golden instead and passes. Pixels may differ by
// `tolerance` per channel. Fonts must be pinned (FONTCONFIG_FILE =
// testdata/fonts.conf, which ctest sets).
//
//   const kit::testing::GoldenResult r = kit::testing::matchesGolden(image, "gui/alert_box");
//   EXPECT_TRUE(r) << r.message;
struct GoldenResult {
  bool matches = false;
  std::string message;
  explicit operator bool() const { return matches; }
};
GoldenResult matchesGolden(const Image& image, const std::string& name, int tolerance = 2);

// The same for a text (a view-tree dump) and testdata/golden/<name>.tree.txt.
GoldenResult matchesGoldenText(const std::string& text, const std::string& name);

std::string goldenFolder();

}  // namespace kit::testing
