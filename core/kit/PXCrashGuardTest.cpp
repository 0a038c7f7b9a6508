#include <gtest/gtest.h>

#include <functional>

#include "core/kit/PXCrashGuard.h"
#include "kit/base/Json.h"

using kit::Value;

TEST(PXCrashGuardTest, ArrayChangesIgnoreNothingAndIndexesOutOfRange) {
  struct Case {
    const char* name;
    std::function<void(Value&)> change;
    const char* expected;  // JSON of [1,2,3] afterwards
  };
  const Value missing = Value{{"a", 1}}["absent"];
  const Case kCases[] = {
      {"add", [](Value& a) { PXCrashGuard::addObject(a, 4); }, "[1,2,3,4]"},
      {"add nothing", [&](Value& a) { PXCrashGuard::addObject(a, missing); }, "[1,2,3]"},
      {"insert at the end", [](Value& a) { PXCrashGuard::insertObject(a, 9, 3); }, "[1,2,3,9]"},
      {"insert past the end", [](Value& a) { PXCrashGuard::insertObject(a, 9, 4); }, "[1,2,3]"},
      {"insert nothing", [](Value& a) { PXCrashGuard::insertObject(a, Value(), 0); }, "[1,2,3]"},
      {"remove at", [](Value& a) { PXCrashGuard::removeObjectAtIndex(a, 1); }, "[1,3]"},
      {"remove at the count", [](Value& a) { PXCrashGuard::removeObjectAtIndex(a, 3); }, "[1,2,3]"},
      {"remove last", [](Value& a) { PXCrashGuard::removeLastObject(a); }, "[1,2]"},
      {"remove equal", [](Value& a) { PXCrashGuard::removeObject(a, 2); }, "[1,3]"},
      {"replace", [](Value& a) { PXCrashGuard::replaceObjectAtIndex(a, 0, "x"); }, R"(["x",2,3])"},
      {"replace past the end", [](Value& a) { PXCrashGuard::replaceObjectAtIndex(a, 3, "x"); },
       "[1,2,3]"},
      {"replace with nothing", [](Value& a) { PXCrashGuard::replaceObjectAtIndex(a, 0, Value()); },
       "[1,2,3]"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Value array = *kit::Json::parse("[1,2,3]");
    c.change(array);
    EXPECT_EQ(kit::Json::write(array), c.expected);
  }

  Value empty = Value::array();
  PXCrashGuard::removeLastObject(empty);
  PXCrashGuard::removeObjectAtIndex(empty, 0);
  PXCrashGuard::removeObject(empty, 1);
  EXPECT_TRUE(empty.isArray() && empty.empty());

  Value array = *kit::Json::parse("[1,2,3]");
  EXPECT_EQ(PXCrashGuard::objectAtIndexedSubscript(array, 2).intValue(), 3);
  EXPECT_TRUE(PXCrashGuard::objectAtIndexedSubscript(array, 5).isNull());
  EXPECT_TRUE(PXCrashGuard::objectAtIndexedSubscript(array, static_cast<size_t>(-1)).isNull());
}

TEST(PXCrashGuardTest, DictionariesIgnoreNothingAndWrongReceiversStayAlone) {
  Value d = Value{{"a", 1}};
  PXCrashGuard::setObject(d, Value(), "a");  // Nothing neither sets nor removes.
  PXCrashGuard::setObject(d, "b", "b");
  EXPECT_EQ(kit::Json::write(d), R"({"a":1,"b":"b"})");

  EXPECT_EQ(kit::Json::write(PXCrashGuard::dictionaryWithObjects({1, "x"}, {"k", "l"})),
            R"({"k":1,"l":"x"})");
  EXPECT_TRUE(PXCrashGuard::dictionaryWithObjects({1, Value()}, {"k", "l"}).isNull());
  EXPECT_TRUE(PXCrashGuard::dictionaryWithObjects({1}, {"k", "l"}).isNull());

  // An array operation on a dictionary, or a key set on a text, changes nothing and does not crash.
  PXCrashGuard::addObject(d, 1);
  PXCrashGuard::insertObject(d, 1, 0);
  Value text = "t";
  PXCrashGuard::setObject(text, 1, "k");
  EXPECT_EQ(kit::Json::write(d), R"({"a":1,"b":"b"})");
  EXPECT_EQ(text.asString(), "t");
}
