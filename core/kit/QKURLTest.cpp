#include "core/kit/QKURL.h"

#include <gtest/gtest.h>

TEST(QKURLTest, EncodesEverythingButUnreservedCharacters) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case kCases[] = {
      {"", ""},
      {"AZaz09-_.~", "AZaz09-_.~"},
      {"a b", "a%20b"},
      {"&", "%26"},
      {"=", "%3D"},
      {"/", "%2F"},
      {"%", "%25"},
      {"+", "%2B"},
      {"é", "%C3%A9"},
      {"汉", "%E6%B1%89"},
      {"!*'();:@&=+$,/?%#[]", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
      {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"\n\t\x7f", "%0A%09%7F"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(qk_URLEncodedString(c.text), c.expected);
  }
  // Bytes that are not UTF-8 are escaped one by one, never dropped.
  EXPECT_EQ(qk_URLEncodedString(std::string("\xff\x00", 2)), "%FF%00");
}

TEST(QKURLTest, PercentDecoding) {
  struct Case {
    const char* text;
    std::optional<std::string> expected;
  };
  const Case kCases[] = {
      {"", ""},
      {"a%20b", "a b"},
      {"a+b", "a+b"},
      {"%C3%a9", "é"},
      {"%E6%B1%89", "汉"},
      {"100%", std::nullopt},
      {"%4", std::nullopt},
      {"%zz", std::nullopt},
      {"%FF", std::nullopt},     // not UTF-8
      {"%C3", std::nullopt},     // truncated sequence
      {"%ED%A0%80", std::nullopt},  // surrogate
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(qk_percentDecodedString(c.text), c.expected);
  }
  EXPECT_EQ(qk_URLDecodedString("a%2Fb"), "a/b");
  EXPECT_EQ(qk_URLDecodedString("100%"), "100%");
  const std::string text = "x=1&y=汉 字/%+";
  EXPECT_EQ(qk_URLDecodedString(qk_URLEncodedString(text)), text);
}

TEST(QKURLTest, ParametersFromQueryText) {
  EXPECT_EQ(qk_parametersFromURLString("a=1&b=&=2&c=3=4"), kit::Value({{"a", "1"}, {"c", "3"}}));
  EXPECT_EQ(qk_parametersFromURLString("k=%E6%B1%89&k=2&p=a+b&q=50%25"),
            kit::Value({{"k", "2"}, {"p", "a+b"}, {"q", "50%"}}));
  // The key is not decoded; an undecodable value drops its pair.
  EXPECT_EQ(qk_parametersFromURLString("a%20b=1&bad=%zz&x"), kit::Value({{"a%20b", "1"}}));
  EXPECT_EQ(qk_parametersFromURLString(""), kit::Value::dictionary());
  EXPECT_EQ(qk_parametersFromURLString("&&&"), kit::Value::dictionary());
}

TEST(QKURLTest, QueryDictionaryOfURL) {
  EXPECT_TRUE(qk_queryDictionary("http://h/p").isNull());
  EXPECT_EQ(qk_queryDictionary("http://h/p?a=1&c=3=4"), kit::Value({{"a", "1"}}));
  EXPECT_EQ(qk_queryDictionary("http://h/p?a=&=2&b=%2F#frag"), kit::Value({{"a", ""}, {"", "2"}, {"b", "/"}}));
  EXPECT_EQ(qk_queryDictionary("http://h/p?"), kit::Value::dictionary());
  EXPECT_TRUE(qk_queryDictionary("http://h/p#part?a=1").isNull());
  EXPECT_EQ(qk_queryDictionary("http://h/p?a=1#part?b=2"), kit::Value({{"a", "1"}}));
}
