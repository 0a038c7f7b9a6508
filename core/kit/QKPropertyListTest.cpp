#include <gtest/gtest.h>

#include "core/kit/QKArray.h"
#include "core/kit/QKDictionary.h"
#include "core/kit/QKPropertyList.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/testing/TestEnvironment.h"

namespace {

constexpr char kXml[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist>
<plist version="1.0">
<dict>
  <key>name</key><string>A &amp; B &lt;&#x4E2D;&#25991;&gt;</string>
  <!-- a comment -->
  <key>count</key><integer>-12</integer>
  <key>ratio</key><real>0.5</real>
  <key>on</key><true/>
  <key>list</key><array><false/><string/><dict/></array>
  <key>blob</key><data>
    AQID
  </data>
  <key>when</key><date>2001-01-01T00:00:00Z</date>
</dict>
</plist>
)";

// A binary list {"a": 7, "u": "中"}: header, five objects, offset table, trailer.
std::string binaryList() {
  const unsigned char bytes[] = {
      'b',
      'p',
      'l',
      'i',
      's',
      't',
      '0',
      '0',
      0xD2,
      1,
      2,
      3,
      4,  // dictionary: keys 1, 2; values
          // 3, 4
      0x51,
      'a',
      0x51,
      'u',  // two ASCII strings
      0x10,
      7,  // integer 7
      0x61,
      0x4E,
      0x2D,  // UTF-16 string of one unit
      8,
      13,
      15,
      17,
      19,  // offsets
      0,
      0,
      0,
      0,
      0,
      0,
      1,
      1,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      5,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      22,
  };
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// One array object whose elements are `refs` references to objects of the list.
std::string selfReferencingArray(std::initializer_list<unsigned char> refs) {
  std::string list = "bplist00";
  list.push_back(static_cast<char>(0xA0 | refs.size()));
  for (unsigned char r : refs) list.push_back(static_cast<char>(r));
  const char offset = 8;
  const size_t table = list.size();
  list.push_back(offset);
  const unsigned char trailer[32] = {
      0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<unsigned char>(table)};
  list.append(reinterpret_cast<const char*>(trailer), sizeof trailer);
  return list;
}

TEST(QKPropertyListTest, ReadsXmlAndBinaryLists) {
  const std::optional<kit::Value> xml = QKPropertyList::read(kXml);
  ASSERT_TRUE(xml);
  EXPECT_EQ(
      kit::Json::write(*xml),
      R"({"name":"A & B <中文>","count":-12,"ratio":0.5,"on":true,"list":[false,"",{}],"blob":"AQID",)"
      R"("when":978307200.0})");
  EXPECT_TRUE((*xml)["blob"].isData());

  const std::optional<kit::Value> binary = QKPropertyList::read(binaryList());
  ASSERT_TRUE(binary);
  EXPECT_EQ(kit::Json::write(*binary), R"({"a":7,"u":"中"})");
}

TEST(QKPropertyListTest, RefusesBrokenAndHostileLists) {
  const std::string binary = binaryList();
  const std::string xml = kXml;
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case kCases[] = {
      {"empty", ""},
      {"json", "{\"a\":1}"},
      {"xml cut short", xml.substr(0, xml.size() / 2)},
      {"unknown element", "<plist><thing/></plist>"},
      {"key without value", "<plist><dict><key>a</key></dict></plist>"},
      {"bad number", "<plist><integer>12x</integer></plist>"},
      {"bad entity", "<plist><string>&bogus;</string></plist>"},
      {"binary cut short", binary.substr(0, binary.size() - 1)},
      {"binary header only", "bplist00"},
      {"array holding itself", selfReferencingArray({0})},
      {"references that double at every level", selfReferencingArray({0, 0})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(QKPropertyList::read(c.bytes, &error), std::nullopt);
    EXPECT_FALSE(error.empty());
  }
  std::string deep = "<plist>";
  for (int i = 0; i < 600; ++i) deep += "<array>";
  EXPECT_EQ(QKPropertyList::read(deep), std::nullopt);
}

TEST(QKPropertyListTest, CollectionsFromFilesAnswerOnlyTheirOwnKind) {
  kit::testing::TestEnvironment env;
  const std::string path = kit::joinPath(env.homePath(), "list.plist");
  ASSERT_TRUE(kit::writeFileAtomically(path, kXml));

  std::string error;
  EXPECT_EQ((*QKDictionary::qk_dictionaryWithContentsOfFile(path, &error))["count"].intValue(),
            -12);
  EXPECT_EQ((*QKDictionary::qk_dictionaryWithContentsOfURL("file://" + path))["on"].boolValue(),
            true);
  // A valid list of the other kind: nothing, and no error.
  EXPECT_EQ(QKArray::qk_arrayWithContentsOfFile(path, &error), std::nullopt);
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(
      QKArray::qk_arrayWithContentsOfData("<plist><array><integer>1</integer></array></plist>")
          ->size(),
      1u);

  EXPECT_EQ(QKArray::qk_arrayWithContentsOfFile(path + ".absent", &error), std::nullopt);
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_EQ(QKDictionary::qk_dictionaryWithContentsOfURL("https://h.invalid/x.plist", &error),
            std::nullopt);
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_EQ(QKDictionary::qk_dictionaryWithContentsOfData("not a list", &error), std::nullopt);
  EXPECT_FALSE(error.empty());
}

}  // namespace
