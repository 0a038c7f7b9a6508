#include "core/kit/PXTextMeasure.h"

#include <gtest/gtest.h>

#include "kit/testing/TestEnvironment.h"

TEST(PXTextMeasureTest, SizesAndTheRangeThatFits) {
  kit::testing::TestEnvironment env;
  const kit::Font font = kit::Font::system(14);
  EXPECT_EQ(sizeWithFontAlt("汉字", std::nullopt, {100, 100}), (kit::Size{0, 0}));
  const kit::Size one = sizeWithFontAlt("汉字", font, {0, 0});
  EXPECT_GT(one.width, 20);
  EXPECT_GT(one.height, 10);

  // Ten characters of 14 points wrap onto several lines at 60 points.
  kit::AttributedString text("一二三四五六七八九十", font);
  PXTextRange all;
  const kit::Size wrapped = sizeWithConstrainedToSize(text, {60, 0}, &all);
  EXPECT_LE(wrapped.width, 60);
  EXPECT_GT(wrapped.height, one.height * 2);
  EXPECT_EQ(all, (PXTextRange{0, 10}));

  PXTextRange part;
  const kit::Size firstLine = sizeWithConstrainedToSize(text, {60, one.height + 1}, &part);
  EXPECT_LT(firstLine.height, wrapped.height);
  EXPECT_GT(part.length, 0u);
  EXPECT_LT(part.length, 10u);

  PXTextRange none{5, 5};
  sizeWithConstrainedToSize(kit::AttributedString("", font), {60, 0}, &none);
  EXPECT_EQ(none, (PXTextRange{0, 0}));
}
