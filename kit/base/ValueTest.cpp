#include "kit/base/Value.h"

#include <gtest/gtest.h>

#include "kit/base/Json.h"

namespace kit {
namespace {

TEST(ValueTest, NullAndMissingValuesAnswerAsEmpty) {
  const Value null;
  EXPECT_EQ(null.stringValue(), "");
  EXPECT_EQ(null.asString().size(), 0u);
  EXPECT_EQ(null.intValue(), 0);
  EXPECT_FALSE(null.boolValue());
  EXPECT_EQ(null.size(), 0u);
  EXPECT_TRUE(null["any"].isNull());
  EXPECT_TRUE(null.at(0).isNull());
  EXPECT_TRUE(null.asDictionary().empty());
  EXPECT_TRUE(null.asArray().empty());

  const Value reply = *Json::parse(R"({"data":null,"list":[1,2,3]})");
  EXPECT_EQ(reply["data"]["title"].stringValue(), "");
  EXPECT_TRUE(reply["list"].at(5).isNull());
  EXPECT_TRUE(reply["list"].at(3).isNull());
  EXPECT_EQ(reply["list"].at(2).intValue(), 3);
  EXPECT_TRUE(reply["list"]["key"].isNull());  // Not a dictionary.
}

TEST(ValueTest, TextAndNumberConversionsFollowThePlatformRules) {
  struct Case {
    Value value;
    int64_t i;
    double d;
    bool b;
    std::string s;
  };
  const Case kCases[] = {
      {Value("12abc"), 12, 12, true, "12abc"},
      {Value("  -7.9"), -7, -7.9, true, "  -7.9"},
      {Value("abc"), 0, 0, false, "abc"},
      {Value("YES"), 0, 0, true, "YES"},
      {Value("true"), 0, 0, true, "true"},
      {Value("no"), 0, 0, false, "no"},
      {Value("0"), 0, 0, false, "0"},
      {Value("+0002"), 2, 2, true, "+0002"},
      {Value("1e3"), 1, 1000, true, "1e3"},
      {Value("99999999999999999999"), INT64_MAX, 1e20, true, "99999999999999999999"},
      // Never infinite: too large is no number, too small is 0.
      {Value("1e999"), 1, 0, true, "1e999"},
      {Value("-1e-999"), -1, 0, true, "-1e-999"},
      {Value("inf"), 0, 0, false, "inf"},
      {Value("+-3"), 0, 0, false, "+-3"},
      {Value(42), 42, 42, true, "42"},
      {Value(3.5), 3, 3.5, true, "3.5"},
      {Value(-2.0), -2, -2, true, "-2"},
      {Value(0.1), 0, 0.1, true, "0.1"},
      {Value(true), 1, 1, true, "1"},
      {Value(false), 0, 0, false, "0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(c.value.intValue(), c.i);
    EXPECT_DOUBLE_EQ(c.value.doubleValue(), c.d);
    EXPECT_EQ(c.value.boolValue(), c.b);
    EXPECT_EQ(c.value.stringValue(), c.s);
  }
}

TEST(ValueTest, DictionaryKeepsInsertionOrderAndReplacesInPlace) {
  Value v;
  v.set("b", 1);
  v.set("a", 2);
  v.set("b", 3);
  for (int i = 0; i < 40; ++i) v.set("k" + std::to_string(i), i);  // Past the indexing threshold.
  v.erase("k0");
  ASSERT_EQ(v.size(), 41u);
  EXPECT_EQ(v.asDictionary().entries()[0].first, "b");
  EXPECT_EQ(v["b"].intValue(), 3);
  EXPECT_EQ(v["k39"].intValue(), 39);
  EXPECT_FALSE(v.contains("k0"));
  Value copy = v;
  copy.set("k39", "x");
  EXPECT_EQ(v["k39"].intValue(), 39);
  EXPECT_EQ(copy["k39"].asString(), "x");
}

TEST(JsonTest, RoundTripKeepsKeyOrderAndNumberKinds) {
  const std::string text =
      R"({"z":1,"a":[true,null,-3,2.5,"é\n\"q\""],"m":{"y":9007199254740993,"x":1e-7},"big":18446744073709551615})";
  std::optional<Value> v = Json::parse(text);
  ASSERT_TRUE(v);
  EXPECT_TRUE((*v)["z"].isInt());
  EXPECT_TRUE((*v)["a"].at(3).isDouble());
  EXPECT_EQ((*v)["m"]["y"].intValue(), 9007199254740993);  // No detour through double.
  EXPECT_TRUE((*v)["big"].isDouble());
  EXPECT_EQ(Json::write(*Json::parse(Json::write(*v))), Json::write(*v));
  EXPECT_EQ(Json::write(*v).substr(0, 12), R"({"z":1,"a":[)");
  EXPECT_EQ(Json::write(Value{{"u", "/é"}}), "{\"u\":\"/é\"}");
}

TEST(JsonTest, RejectsWhatIsNotJson) {
  const std::string deep(100000, '[');
  const char* kBad[] = {"", "{", "{\"a\":}", "[1,]", "nul", "{} x", "\"\xff\"", "\"\\ud800\"", "{'a':1}"};
  for (const char* bad : kBad) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Json::parse(bad));
  }
  EXPECT_FALSE(Json::parse(deep));
  EXPECT_EQ(Json::parse("7")->intValue(), 7);  // A top-level fragment is JSON.
}

// The reason names the fault and its place, never the text around it (a
// reply may carry personal data).
TEST(JsonTest, SaysWhyAndWhereTextIsRefusedWithoutQuotingIt) {
  struct Case {
    std::string text;
    const char* reason;
  };
  const Case kCases[] = {
      {"{\"k\":\"SECRET\\ud800\"}",
       "invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF at byte 19"},
      {"{\"k\":\"SECRET\xff\"}", "invalid string: ill-formed UTF-8 byte at byte 13"},
      {"{\"SECRET\":1} SECRET", "invalid literal at byte 14"},
      {std::string(600, '[') + "\"SECRET\"", "nested deeper than 512 levels"},
      {"", "unexpected end of input; expected '[', '{', or a literal at byte 1"},
  };
  for (const Case& c : kCases) {
    std::string reason;
    EXPECT_FALSE(Json::parse(c.text, &reason));
    EXPECT_EQ(reason, c.reason);
  }
}

TEST(ArchiveTest, KeepsEveryKindExactly) {
  Value v{{"data", Value(Value::Data{0, 1, 255})},
          {"double", 2.0},
          {"int", 2},
          {"text", "$data"},
          {"nested", Value{{"z", Value::array()}, {"a", nullptr}}}};
  // The text is what settings files hold: it stays readable by earlier versions.
  EXPECT_EQ(Archive::encode(v),
            R"({"$dict":[["data",{"$data":"AAH/"}],["double",{"$double":"2"}],["int",2],["text","$data"],)"
            R"(["nested",{"$dict":[["z",[]],["a",null]]}]]})");
  std::optional<Value> back = Archive::decode(Archive::encode(v));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, v);
  EXPECT_TRUE((*back)["double"].isDouble());
  EXPECT_FALSE(Archive::decode(R"({"$data":"###"})"));
  EXPECT_FALSE(Archive::decode(R"({"$dict":[[1,2]]})"));
}

TEST(Base64Test, EncodesAndDecodesPublishedVectors) {
  const std::pair<std::string, std::string> kVectors[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : kVectors) {
    const Value::Data data(plain.begin(), plain.end());
    EXPECT_EQ(base64Encode(data), encoded);
    EXPECT_EQ(base64Decode(encoded), data);
  }
  EXPECT_FALSE(base64Decode("Zg="));
  EXPECT_FALSE(base64Decode("Z=g="));
}

}  // namespace
}  // namespace kit
