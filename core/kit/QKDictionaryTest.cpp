#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/kit/QKArray.h"
#include "core/kit/QKDictionary.h"
#include "kit/base/Json.h"

using kit::Value;

TEST(QKDictionaryTest, TypedReadsAnswerZeroForMissingNullAndContainers) {
  const Value d =
      *kit::Json::parse(R"({"n":null,"t":"42abc","y":"YES","f":2.5,"a":[1],"o":{"x":1},"b":true})");
  struct Case {
    const char* key;
    bool b;
    int64_t i;
    double d;
  };
  const Case kCases[] = {
      {"missing", false, 0, 0}, {"n", false, 0, 0}, {"t", true, 42, 42}, {"y", true, 0, 0},
      {"f", true, 2, 2.5},      {"a", false, 0, 0}, {"o", false, 0, 0},  {"b", true, 1, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(QKDictionary::qk_boolForKey(d, c.key), c.b);
    EXPECT_EQ(QKDictionary::qk_integerForKey(d, c.key), c.i);
    EXPECT_DOUBLE_EQ(QKDictionary::qk_doubleForKey(d, c.key), c.d);
    EXPECT_FLOAT_EQ(QKDictionary::qk_floatForKey(d, c.key), static_cast<float>(c.d));
  }
}

TEST(QKDictionaryTest, JsonTextsBothWaysAndWhatCannotBeWritten) {
  EXPECT_EQ(QKDictionary::qk_JSONString(Value{{"b", 1}, {"a", "x"}}), R"({"b":1,"a":"x"})");
  EXPECT_EQ(QKArray::qk_JSONString(*kit::Json::parse("[1,2.5,null]")), "[1,2.5,null]");
  EXPECT_EQ(QKDictionary::qk_JSONString(Value{{"d", Value(Value::Data{1, 2})}}), std::nullopt);
  EXPECT_EQ(QKArray::qk_JSONString(Value(Value::Array{std::numeric_limits<double>::infinity()})),
            std::nullopt);

  // Fragments are accepted: the value itself, whatever its kind.
  EXPECT_EQ(QKDictionary::qk_dictionaryWithJSON("[1,2]")->size(), 2u);
  EXPECT_TRUE(QKDictionary::qk_dictionaryWithJSON("[1,2]")->isArray());
  EXPECT_EQ(QKDictionary::qk_dictionaryWithJSON("12")->intValue(), 12);
  EXPECT_EQ(QKDictionary::qk_dictionaryWithJSON(R"("t")")->asString(), "t");
  EXPECT_EQ(QKDictionary::qk_dictionaryWithJSON("{\"a\":"), std::nullopt);
  EXPECT_EQ(QKDictionary::qk_dictionaryWithJSON(""), std::nullopt);
}

TEST(QKDictionaryTest, CopiesOnlyTheChosenKeysThatExist) {
  const Value from = *kit::Json::parse(R"({"a":1,"b":null,"c":3})");
  Value to = Value{{"z", 0}};
  EXPECT_EQ(QKDictionary::qk_addEntriesFromDictionary(to, from, {"c", "missing", "a"}), 2);
  EXPECT_EQ(kit::Json::write(to), R"({"z":0,"c":3,"a":1})");

  Value list = Value::array();
  QKArray::qk_addObjectsFromDictionary(list, from, {"c", "missing", "b", "a"});
  EXPECT_EQ(kit::Json::write(list), "[3,null,1]");  // A stored null is a value the dictionary has.

  Value typed;
  QKDictionary::qk_setBool(typed, true, "b");
  QKDictionary::qk_setInteger(typed, 7, "i");
  QKDictionary::qk_setFloat(typed, 0.5f, "f");
  QKDictionary::qk_setDouble(typed, 0.25, "d");
  EXPECT_EQ(kit::Json::write(typed), R"({"b":true,"i":7,"f":0.5,"d":0.25})");
}
