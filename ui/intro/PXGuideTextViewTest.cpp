#include "ui/intro/PXGuideTextView.h"

#include <gtest/gtest.h>

#include "kit/gui/Renderer.h"
#include "kit/testing/TestEnvironment.h"

namespace {

bool hasInk(const kit::Image& image, int top, int bottom) {
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      if ((image.bitmap()->straightPixel(x, y) >> 24) != 0) return true;
    }
  }
  return false;
}

TEST(PXGuideTextViewTest, TypesBothTextsCharacterByCharacterThenCallsBackOnce) {
  kit::testing::TestEnvironment env;
  PXGuideTextView view({0, 0, 100, 50});
  int calls = 0;
  view.callBack = [&] { ++calls; };
  view.showTitlesAnimation();
  struct Step {
    const char* shown;
    int charged;
  };
  // Every 0.1 s: "身", "身份", "身份证", the second text starts, "姓", "姓名", done.
  const Step kSteps[] = {{"身", 0}, {"身份", 0}, {"身份证", 0}, {"身份证", 1}, {"姓", 1}, {"姓名", 1}, {"姓名", 2}};
  for (const Step& s : kSteps) {
    env.fastForwardBy(kit::seconds(0.1));
    EXPECT_EQ(view.needDrawString(), s.shown);
    EXPECT_EQ(view.chargeIndex, s.charged);
    if (std::string(s.shown) == "姓") {
      // The finished first text stays drawn above the one being typed.
      const kit::Image image = kit::Renderer::renderToImage(view, 1);
      EXPECT_TRUE(hasInk(image, 0, 14));
      EXPECT_TRUE(hasInk(image, 25, 39));
    }
  }
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(view.isTyping());
  env.fastForwardBy(kit::seconds(1));
  EXPECT_EQ(calls, 1);
}

TEST(PXGuideTextViewTest, StopEndsTheTypingAnywhere) {
  kit::testing::TestEnvironment env;
  PXGuideTextView view({0, 0, 100, 50});
  bool called = false;
  view.callBack = [&] { called = true; };
  view.showTitlesAnimation();
  env.fastForwardBy(kit::seconds(0.2));
  view.stopAnimation();
  env.fastForwardBy(kit::seconds(2));
  EXPECT_EQ(view.needDrawString(), "身份");
  EXPECT_FALSE(called);
}

}  // namespace
