#include "kit/gui/BlurView.h"

#include <gtest/gtest.h>

#include "kit/gui/Renderer.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

// The veil lightens what lies beneath it and leaves the rest alone; the tint
// goes over the veil.
TEST(BlurViewTest, VeilsWhatLiesBeneathAndTintsIt) {
  testing::TestEnvironment env;
  View root(Rect{0, 0, 40, 20});
  root.setBackgroundColor(Color::red());
  auto* blur = root.addSubview(std::make_unique<BlurView>(Rect{0, 0, 20, 20}));
  blur->setBlurRadius(5);
  EXPECT_EQ(blur->blurRadius(), 5);

  Image image = Renderer::renderToImage(root, 1, /*opaque=*/true);
  EXPECT_EQ(image.bitmap()->straightPixel(30, 10), 0xFFFF0000u);
  const uint32_t veiled = image.bitmap()->straightPixel(10, 10);
  EXPECT_EQ(veiled >> 16, 0xFFFFu);  // opaque, red stays full
  const uint32_t green = (veiled >> 8) & 0xFF;
  EXPECT_NEAR(green, 0xFF * BlurView::kVeilAlpha, 2);  // white mixed in at the veil's share

  blur->setTintColor(Color::blue());
  image = Renderer::renderToImage(root, 1, /*opaque=*/true);
  EXPECT_EQ(image.bitmap()->straightPixel(10, 10), 0xFF0000FFu);
}

}  // namespace
}  // namespace kit
