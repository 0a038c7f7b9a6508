#include "core/kit/KFExtension.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/kit/PXExtends.h"
#include "kit/base/MainQueue.h"
#include "kit/testing/TestEnvironment.h"

namespace {

const kit::Value kReply = {
    {"int", 12},        {"double", 3.75},   {"bool", true},        {"text", "  hello \n"},
    {"lead", "42abc"},  {"null", nullptr},  {"array", kit::Value::Array{1, 2}},
    {"dict", kit::Value{{"a", 1}}},        {"negative", -5},      {"escaped", " \\u6c49\\u5b57 "},
    {"huge", 1e12},     {"seconds", 1709600000},
};

std::string fromHex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

}  // namespace

TEST(KFExtensionTest, TypedGettersGiveTheDefaultForNullMissingAndWrongTypes) {
  struct Case {
    const char* key;
    std::string text;
    int integer;
    double real;
    bool flag;
  };
  // Defaults: "D", -1, -1.5, false.
  const Case kCases[] = {
      {"int", "12", 12, 12, true},
      {"double", "3.75", 3, 3.75, true},
      {"bool", "1", 1, 1, true},
      {"text", "hello", 0, 0, false},
      {"lead", "42abc", 42, 42, true},
      {"null", "D", -1, -1.5, false},
      {"missing", "D", -1, -1.5, false},
      {"", "D", -1, -1.5, false},
      {"array", "D", -1, -1.5, false},
      {"dict", "D", -1, -1.5, false},
      {"huge", "1000000000000", 2147483647, 1e12, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(stringValueForKey(kReply, c.key, "D"), c.text);
    EXPECT_EQ(intValueForKey(kReply, c.key, -1), c.integer);
    EXPECT_EQ(doubleValueForKey(kReply, c.key, -1.5), c.real);
    EXPECT_EQ(floatValueForKey(kReply, c.key, -1.5f), static_cast<float>(c.real));
    EXPECT_EQ(boolValueForKey(kReply, c.key, false), c.flag);
  }
  EXPECT_EQ(intValueForKey(kit::Value::Array{1}, "int", 7), 7);  // not a dictionary
  EXPECT_EQ(longLongValueForKey(kReply, "negative", 0), -5);
  EXPECT_EQ(intValueForKey(kReply, "negative", 0, 0), 0);
  EXPECT_EQ(doubleValueForKey(kReply, "missing", -3, 1), 1);
  EXPECT_EQ(stringValueForKey(kReply, "text", "", 2), "  hello \n");
  EXPECT_EQ(stringValueForKey(kReply, "escaped", "", 1), "汉字");
  EXPECT_EQ(stringValueForKey(kReply, "escaped", ""), "\\u6c49\\u5b57");

  const kit::Value empty = kit::Value::array();
  EXPECT_EQ(arrayValueForKey(kReply, "array", empty).size(), 2u);
  EXPECT_TRUE(arrayValueForKey(kReply, "dict", empty).empty());
  EXPECT_EQ(dictionaryValueForKey(kReply, "dict", kit::Value())["a"], kit::Value(1));
  EXPECT_TRUE(dictionaryValueForKey(kReply, "null", kit::Value()).isNull());

  EXPECT_EQ(dateValueForKey(kReply, "seconds", std::nullopt).wholeSecondsSince1970(), 1709600000);
  EXPECT_EQ(dateValueForKey(kReply, "missing", kit::Time::fromSecondsSince1970(9)).wholeSecondsSince1970(), 9);
  EXPECT_EQ(dateStringForKey(kReply, "seconds", "-"), "2024.03.05");
  EXPECT_EQ(dateStringForKey(kReply, "seconds", "-", "HH:mm"), "08:53");
  EXPECT_EQ(dateStringForKey(kReply, "negative", "-"), "-");
}

TEST(KFExtensionTest, ContainerOperationsTolerateWrongReceiversAndMissingObjects) {
  const kit::Value fallback = "fallback";
  EXPECT_EQ(objectForKey(kit::Value::Array{1}, "int", fallback), fallback);
  EXPECT_TRUE(objectForKey(kReply, "null", fallback).isNull());
  EXPECT_EQ(objectForKey(kReply, "missing", fallback), fallback);
  EXPECT_EQ(arrayObjectForKey(kReply, "dict", fallback), fallback);
  EXPECT_EQ(dictObjectForKey(kReply, "dict", fallback), kReply["dict"]);

  const kit::Value array = kit::Value::Array{"a", "b"};
  EXPECT_EQ(objectAtIndex(array, 1, fallback), kit::Value("b"));
  EXPECT_EQ(objectAtIndex(array, 2, fallback), fallback);
  EXPECT_EQ(objectAtIndex(array, -1, fallback), fallback);
  EXPECT_EQ(objectAtIndex(array, 0x100000001, fallback), kit::Value("b"));  // read as 32 bits: 1
  EXPECT_EQ(objectAtIndex(kReply, 0, fallback), fallback);

  kit::Value params = kit::Value::dictionary();
  setObject(params, std::nullopt, "a", kit::Value("default"));
  setObject(params, kit::Value(1), std::nullopt, kit::Value("x"));
  setObject(params, std::nullopt, "b", std::nullopt);
  setObject(params, kit::Value(2), "c", std::nullopt);
  EXPECT_EQ(params, kit::Value({{"a", "default"}, {"c", 2}}));

  kit::Value list = kit::Value::array();
  addObject(list, std::nullopt, kit::Value(0));
  addObject(list, std::nullopt, std::nullopt);
  insertObject(list, kit::Value(1), 1, std::nullopt);  // at the count: appended
  insertObject(list, kit::Value(9), 5, std::nullopt);
  insertObject(list, kit::Value(9), -1, std::nullopt);
  removeObjectAtIndex(list, 7);
  EXPECT_EQ(list, kit::Value(kit::Value::Array{0, 1}));
  removeObjectAtIndex(list, 0);
  EXPECT_EQ(list, kit::Value(kit::Value::Array{1}));
  kit::Value notAList = "text";
  addObject(notAList, kit::Value(1), std::nullopt);
  EXPECT_EQ(notAList, kit::Value("text"));

  kit::Dictionary dict;
  safeSetObject(dict, std::nullopt, "k");
  EXPECT_EQ(*dict.find("k"), kit::Value(""));

  const kit::Value::Array three = {1, 2, 3};
  EXPECT_EQ(head(three, 5), three);
  EXPECT_TRUE(head(three, 0).empty());
  EXPECT_EQ(head(three, 2), (kit::Value::Array{1, 2}));
  EXPECT_EQ(tail(three, 2), (kit::Value::Array{2, 3}));
  EXPECT_EQ(tail(three, 9), three);
  EXPECT_EQ(safeObjectAtIndex(three, 2), kit::Value(3));
  EXPECT_FALSE(safeObjectAtIndex(three, 3).has_value());
}

TEST(KFExtensionTest, StringTests) {
  EXPECT_TRUE(stringIsNullOrEmpty(kit::Value()));
  EXPECT_TRUE(stringIsNullOrEmpty(kit::Value(12)));
  EXPECT_TRUE(stringIsNullOrEmpty(kit::Value(" \n\t\u3000")));
  EXPECT_FALSE(stringIsNullOrEmpty(kit::Value(" a ")));
  EXPECT_EQ(trim("\u3000 汉 字\r\n"), "汉 字");
  EXPECT_EQ(trim("\xff "), "\xff");  // bytes that are not UTF-8 stay
  EXPECT_EQ(unformattedPhoneNumber("(0571) 8765-4321/22.3"), "05718765432122" "3");
}

TEST(KFExtensionTest, DecodesUnicodeEscapesAndRejectsBrokenText) {
  struct Case {
    const char* text;
    std::optional<std::string> expected;
  };
  const Case kCases[] = {
      {"\\u6c49\\u5b57", "汉字"},
      {"plain", "plain"},
      {"say \"hi\"", "say \"hi\""},
      {"a\\nb\\tc", "a\nb\tc"},
      {"line\\\\r\\\\nnext", "line\nnext"},
      {"a\\\\r\\\\nb\\\\r\\\\n", "a\nb\n"},       // every one
      {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"},  // a surrogate pair
      {"\\ud83d", "\xEF\xBF\xBD"},              // a lone surrogate
      {"\\u41", "A"},                           // a short escape reads what it has
      {"\\u", std::string(1, '\0')},
      {"\\101", "A"},
      {"\\q", "q"},
      {"end\\", std::nullopt},
      {"a\\\"", std::nullopt},
      {"\xff\xfe", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decodeUnicode(c.text), c.expected);
  }
}

TEST(KFExtensionTest, GzipRoundTripAndInterchange) {
  EXPECT_FALSE(compressGZip("").has_value());
  EXPECT_FALSE(decompressGZip("").has_value());
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "第" + std::to_string(i) + "行 line\n";
  const std::optional<std::string> packed = compressGZip(text);
  ASSERT_TRUE(packed.has_value());
  EXPECT_EQ(packed->substr(0, 3), "\x1f\x8b\x08");
  EXPECT_LT(packed->size(), text.size() / 4);
  EXPECT_EQ(decompressGZip(*packed), text);

  // Made with `gzip -9 -n`, and a zlib stream: both read.
  const unsigned char kFromTool[] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0x7b, 0xb6,
                                     0xb1, 0xf3, 0xe9, 0xda, 0xe9, 0x0a, 0xe9, 0x55, 0x99, 0x05, 0x0a, 0x99,
                                     0x79, 0x25, 0xa9, 0x45, 0xc9, 0x19, 0x89, 0x79, 0xe9, 0xa9, 0x5c, 0x00,
                                     0x6a, 0x36, 0x67, 0x40, 0x18, 0x00, 0x00, 0x00};
  EXPECT_EQ(decompressGZip(std::string(std::begin(kFromTool), std::end(kFromTool))), "汉字 gzip interchange\n");
  EXPECT_EQ(decompressGZip(fromHex("789cabcac94c5248cb2fca050011b40386")), "zlib form");

  // The tool reads what we write.
  kit::testing::TestEnvironment env;
  const std::string path = env.homePath() + "/out.gz";
  std::ofstream(path, std::ios::binary) << *packed;
  std::string unpacked;
  if (FILE* pipe = popen(("gzip -dc '" + path + "'").c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) unpacked.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
  }
  EXPECT_EQ(unpacked, text);
}

TEST(KFExtensionTest, CutOrCorruptStreamsFailWithoutPartialText) {
  const std::string packed = compressGZip(std::string(20000, 'x') + "end").value();
  struct Case {
    const char* name;
    std::string data;
  };
  std::string flipped = packed;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
  std::string badChecksum = packed;
  badChecksum[badChecksum.size() - 6] = static_cast<char>(badChecksum[badChecksum.size() - 6] ^ 1);
  const Case kCases[] = {
      {"cut in the middle", packed.substr(0, packed.size() / 2)},
      {"cut before the trailer", packed.substr(0, packed.size() - 4)},
      {"header only", packed.substr(0, 10)},
      {"corrupt body", flipped},
      {"bad checksum", badChecksum},
      {"not compressed", "hello world"},
      {"not UTF-8 inside", compressGZip("\xff\xfe\xfd").value()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decompressGZip(c.data), std::nullopt);
  }
}

TEST(KFExtensionTest, PerformOnMainThreadRunsThereAndWaits) {
  kit::testing::TestEnvironment env;
  int runs = 0;
  performSelectorOnMainThread([&] { ++runs; }, true);  // on the main thread: at once
  EXPECT_EQ(runs, 1);
  performSelectorOnMainThread([&] { ++runs; }, false);
  EXPECT_EQ(runs, 1);
  env.runUntilIdle();
  EXPECT_EQ(runs, 2);

  // From another thread the caller waits until the main loop has run it.
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    performSelectorOnMainThread([&] { ++runs; }, true);
    returned = true;
    kit::MainQueue::postFromAnyThread([] {});  // wakes the waiting loop
  });
  EXPECT_TRUE(env.runUntil([&] { return returned.load(); }));
  worker.join();
  EXPECT_EQ(runs, 3);
}
