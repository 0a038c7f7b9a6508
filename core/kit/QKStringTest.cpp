#include "core/kit/QKString.h"

#include <gtest/gtest.h>

#include "kit/testing/TestEnvironment.h"

TEST(QKStringTest, BlankEmptyAndIntegerTests) {
  struct Case {
    const char* text;
    bool blank;
    bool empty;
    bool integer;
  };
  const Case kCases[] = {
      {"", true, true, true},        {" ", true, false, false},     {" \n", true, false, false},
      {"\u3000\t", true, false, false}, {"a", false, false, false},  {"12", false, false, true},
      {"12a", false, false, false},  {"-1", false, false, false},   {"1.5", false, false, false},
      {"\xd9\xa3", false, false, true},  // ARABIC-INDIC DIGIT THREE
      {"\xff", false, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(qk_isBlank(c.text), c.blank);
    EXPECT_EQ(qk_isNotBlank(c.text), !c.blank);
    EXPECT_EQ(qk_isBlankString(c.text), c.blank ? "YES" : "NO");
    EXPECT_EQ(qk_isEmpty(c.text), c.empty);
    EXPECT_EQ(qk_isNotEmptyString(c.text), c.empty ? "NO" : "YES");
    EXPECT_EQ(qk_isInteger(c.text), c.integer);
  }
}

TEST(QKStringTest, Substrings) {
  struct Case {
    const char* text;
    const char* start;
    const char* end;
    bool fromEnd;
    const char* expected;
  };
  const Case kCases[] = {
      {"x[ab]y", "[", "]", false, "ab"},
      {"x[ab]y", "<", "]", false, "x[ab"},
      {"x[ab]y", "[", ">", false, "ab]y"},
      {"a/b/c", "/", "", false, "b/c"},
      {"a/b/c", "/", "", true, "c"},
      {"a/b/c", "", "/", false, "a"},
      {"a/b/c", "", "/", true, "a/b"},
      {"(1)(2)", "(", ")", true, "2"},
      {"", "[", "]", false, ""},
      {"汉[字]", "[", "]", false, "字"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " " + c.start + " " + c.end);
    EXPECT_EQ(qk_substringBetweenString(c.text, c.start, c.end, c.fromEnd), c.expected);
  }
  EXPECT_EQ(qk_substringFromString("key=value", "="), "value");
  EXPECT_EQ(qk_substringToString("key=value", "="), "key");
}

TEST(QKStringTest, Transforms) {
  EXPECT_EQ(qk_numberOfOccurrencesOfString("aaaa", "aa"), 2u);
  EXPECT_EQ(qk_numberOfOccurrencesOfString("aaaa", ""), 0u);
  EXPECT_EQ(qk_numberOfOccurrencesOfString("汉字汉", "汉"), 2u);
  EXPECT_EQ(qk_stringRepeated("ab", 0), std::nullopt);
  EXPECT_EQ(qk_stringRepeated("ab", 1), "ab");
  EXPECT_EQ(qk_stringRepeated("ab", 3), "ababab");
  EXPECT_EQ(qk_firstLetterCapitalizedString("hello World"), "Hello World");
  EXPECT_EQ(qk_firstLetterCapitalizedString("é"), "É");
  EXPECT_EQ(qk_firstLetterCapitalizedString(""), "");
  EXPECT_EQ(qk_normalizedString("Éa"), "e\xcc\x81" "a");
  EXPECT_EQ(qk_reverseString("ab汉\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80汉ba");  // the emoji stays whole
  EXPECT_EQ(qk_stringByRemovingCharactersInSet("(0571) 88-99", "() -"), "05718899");
  EXPECT_EQ(qk_stringByRemovingCharactersInSet("a😀b😁c", "😀"), "ab😁c");
  EXPECT_EQ(qk_componentsSeparatedAtEachCharacter("a汉e\xcc\x81\xF0\x9F\x98\x80"),
            (std::vector<std::string>{"a", "汉", "e\xcc\x81", "\xF0\x9F\x98\x80"}));
  EXPECT_TRUE(qk_componentsSeparatedAtEachCharacter("").empty());
}

TEST(QKStringTest, ContainsWithOptions) {
  EXPECT_TRUE(qk_containsString("Hello", "ell"));
  EXPECT_FALSE(qk_containsString("Hello", ""));
  EXPECT_FALSE(qk_containsString("Hello", "ELL"));
  EXPECT_TRUE(qk_containsString("Hello", "ELL", kQKSearchCaseInsensitive));
  EXPECT_TRUE(qk_containsString("Café", "cafe", kQKSearchCaseInsensitive | kQKSearchDiacriticInsensitive));
  EXPECT_FALSE(qk_containsString("Hello", "ell", kQKSearchAnchored));
  EXPECT_TRUE(qk_containsString("Hello", "llo", kQKSearchAnchored | kQKSearchBackwards));
}

TEST(QKStringTest, HtmlTagsAndJson) {
  EXPECT_EQ(qk_extractedHTMLContent("<p class=\"a>b\">Hi <b>there</b></p>\n<br/>"), "Hi there\n");
  EXPECT_EQ(qk_extractedHTMLContent("a < b and c > d"), "a  d");
  EXPECT_EQ(qk_extractedHTMLContent("<a\nhref='x'>link</a>"), "link");
  EXPECT_EQ(qk_extractedHTMLContent("no tags"), "no tags");
  EXPECT_EQ(qk_extractedHTMLContent("<" + std::string(200000, 'x')), "<" + std::string(200000, 'x'));
  EXPECT_EQ(qk_JSONValue(R"({"a":[1]})"), kit::Value({{"a", kit::Value::Array{1}}}));
  EXPECT_EQ(qk_JSONValue("{oops"), std::nullopt);
}

TEST(QKStringTest, Links) {
  const kit::AttributedString link = qk_hyperlinkFromString("点这里", "http://h/x");
  ASSERT_EQ(link.runs.size(), 1u);
  EXPECT_EQ(link.runs[0].link, "http://h/x");
  EXPECT_EQ(link.runs[0].length, link.text.size());

  const std::string text = "见 https://h.example/a?b=1, 或 www.example.org. 完";
  const kit::AttributedString linked = qk_linkifiedAttributedStringFromString(text);
  EXPECT_EQ(linked.text, text);
  ASSERT_EQ(linked.runs.size(), 2u);
  EXPECT_EQ(text.substr(linked.runs[0].start, linked.runs[0].length), "https://h.example/a?b=1");
  EXPECT_EQ(linked.runs[0].link, "https://h.example/a?b=1");
  EXPECT_EQ(text.substr(linked.runs[1].start, linked.runs[1].length), "www.example.org");
  EXPECT_EQ(linked.runs[1].link, "http://www.example.org");
  EXPECT_TRUE(qk_linkifiedAttributedStringFromString("no links, http:// alone").runs.empty());
}

TEST(QKStringTest, TrimsToADisplayWidth) {
  kit::testing::TestEnvironment env;
  const kit::Font font = kit::Font::system(14);
  EXPECT_EQ(qk_stringTrimToWidthLength("短", 100, font), "短");
  const std::string longText = "这是一段很长很长的文字，需要在显示时截短 with some Latin too";
  const std::string trimmed = qk_stringTrimToWidthLength(longText, 100, font);
  ASSERT_GT(trimmed.size(), 3u);
  EXPECT_EQ(trimmed.substr(trimmed.size() - 3), "...");
  const std::string kept = trimmed.substr(0, trimmed.size() - 3);
  EXPECT_EQ(longText.rfind(kept, 0), 0u);
  EXPECT_LE(kit::TextMeasure::singleLineWidth(kept, font), 100);
  EXPECT_GT(kit::TextMeasure::singleLineWidth(kept + "字", font), 100 - 14);  // not cut far too short
  EXPECT_EQ(qk_stringTrimToWidthLength("汉字", -1, font), "...");
}
