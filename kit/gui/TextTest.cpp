#include "kit/gui/Text.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include "kit/gui/Label.h"
#include "kit/gui/TextContext.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

// Pango's own answer for `text` in `font`, wrapped at `width` (0: no wrap).
Size pangoSize(const std::string& text, const Font& font, double width, double spacing = 0) {
  PangoLayout* layout = pango_layout_new(internal::textContext());
  pango_layout_set_text(layout, text.c_str(), -1);
  PangoFontDescription* d = internal::newFontDescription(font);
  pango_layout_set_font_description(layout, d);
  pango_font_description_free(d);
  if (width > 0) pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_spacing(layout, static_cast<int>(spacing * PANGO_SCALE));
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return {static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

TEST(TextTest, FontNamesMapToTheTwoInstalledFaces) {
  EXPECT_FALSE(Font::named("STHeitiSC-Light", 16).isBold());
  EXPECT_FALSE(Font::named("Helvetica", 12).isBold());
  EXPECT_FALSE(Font::named("HelveticaNeue", 12).isBold());
  EXPECT_TRUE(Font::named("STHeitiSC-Medium", 16).isBold());
  EXPECT_TRUE(Font::named("Helvetica-Bold", 16).isBold());
  EXPECT_TRUE(Font::boldSystem(17).isBold());
  // One family: same size, same metrics.
  EXPECT_DOUBLE_EQ(Font::named("Helvetica", 15).lineHeight(), Font::system(15).lineHeight());
  EXPECT_GT(Font::system(15).lineHeight(), 15);
  EXPECT_NEAR(Font::system(30).lineHeight(), 2 * Font::system(15).lineHeight(), 0.01);
}

TEST(TextTest, EmojiDrawFromAFontNotAsBoxesOfTheirCode) {
  // What a person may type into a reply or a name: a car, a face, a flag, a
  // sequence joined by zero-width joiners, beside Chinese text.
  for (const char* text : {"🚗", "😀", "🚓🚨", "🇨🇳", "👨‍👩‍👧", "挪车🚗了"}) {
    SCOPED_TRACE(text);
    PangoLayout* layout = pango_layout_new(internal::textContext());
    pango_layout_set_text(layout, text, -1);
    PangoFontDescription* d = internal::newFontDescription(Font::system(16));
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0);
    g_object_unref(layout);
  }
}

TEST(TextTest, SingleLineWidthIsPangos) {
  const Font font = Font::named("STHeitiSC-Light", 18);
  for (const std::string text : {"汉", "开始体验", "Tollan 110", ""}) {
    SCOPED_TRACE(text);
    EXPECT_NEAR(TextMeasure::singleLineWidth(text, font), text.empty() ? 0 : pangoSize(text, font, 0).width, 1e-9);
  }
  // A CJK character is one em wide in Noto Sans CJK.
  EXPECT_NEAR(TextMeasure::singleLineWidth("汉", font), 18, 1e-6);
}

// A run's font sizes its part of the text (and is released with the layout:
// the leak checker of the sanitizer build watches that).
TEST(TextTest, RunFontsSizeTheirPart) {
  const Font small = Font::system(19);
  AttributedString text("2分5秒", small);
  const double plain = TextMeasure::singleLineWidth(text.text, small);
  text.addRun({.start = 0, .length = 1, .font = Font::named("Helvetica", 28)});
  text.addRun({.start = 4, .length = 1, .font = Font::named("Helvetica", 28)});
  const Size mixed = TextMeasure::boundingSize(text, {0, 0}, 1);
  EXPECT_NEAR(mixed.width - plain, 2 * (pangoSize("2", Font::system(28), 0).width - pangoSize("2", small, 0).width),
              1e-6);
  EXPECT_NEAR(mixed.height, Font::system(28).lineHeight(), 1);
}

TEST(TextTest, WrappedHeightIsPangosAndHonoursLimits) {
  const Font font = Font::system(16);
  const std::string text = "您的账号在其他设备登陆，如非本人操作，请及时修改密码。登陆已失效，请重新登陆";
  const Size unlimited = TextMeasure::boundingSize(text, font, {200, 0});
  const Size expected = pangoSize(text, font, 200);
  EXPECT_NEAR(unlimited.height, expected.height, 1e-9);
  EXPECT_LE(unlimited.width, 200);
  const int lines = TextMeasure::lineCount(AttributedString(text, font), 200);
  ASSERT_GE(lines, 3);
  EXPECT_NEAR(unlimited.height, lines * font.lineHeight(), 0.01);

  // Two lines at most, or as many whole lines as fit in the height.
  EXPECT_NEAR(TextMeasure::boundingSize(text, font, {200, 0}, 2).height, 2 * font.lineHeight(), 0.01);
  EXPECT_NEAR(TextMeasure::boundingSize(text, font, {200, font.lineHeight() * 1.5}).height, font.lineHeight(), 0.01);

  // Line spacing adds between lines, not after the last.
  AttributedString spaced(text, font);
  spaced.lineSpacing = 3;
  EXPECT_NEAR(TextMeasure::boundingSize(spaced, {200, 0}).height, pangoSize(text, font, 200, 3).height, 1e-9);
  EXPECT_NEAR(TextMeasure::boundingSize(spaced, {200, 0}).height, unlimited.height + 3 * (lines - 1), 0.01);
}

TEST(TextTest, LabelSizeToFitRoundsUpPangosSize) {
  testing::TestEnvironment env;
  Label label;
  label.setFont(Font::system(15));
  label.setText("身份验证");
  label.sizeToFit();
  EXPECT_EQ(label.frame().width, std::ceil(pangoSize("身份验证", Font::system(15), 0).width));
  EXPECT_EQ(label.frame().height, std::ceil(Font::system(15).lineHeight()));

  label.setNumberOfLines(0);
  label.setText("一二三四五六七八九十一二三四五六七八九十");
  label.setFrame({0, 0, 100, 10});
  const Size fitted = label.sizeThatFits({100, 0});
  EXPECT_EQ(fitted.height, std::ceil(pangoSize(label.text(), Font::system(15), 100).height));
  EXPECT_LE(fitted.width, 100);
}

TEST(TextTest, UpperCasesByTheFullMapping) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Case kCases[] = {
      {"latin", "abc xyz", "ABC XYZ"},
      {"sharp s grows", "straße", "STRASSE"},
      {"apostrophe n grows", "\u0149", "\u02BCN"},
      {"dotless and dotted i", "i\u0131\u0307", "II\u0307"},
      {"greek", "\u03C3\u03C2", "\u03A3\u03A3"},
      {"no case", "张三 123", "张三 123"},
      {"ill-formed byte", "a\xFF" "b", "A\uFFFDB"},
      {"empty", "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(upperCased(c.text), c.expected);
  }
}

}  // namespace
}  // namespace kit
