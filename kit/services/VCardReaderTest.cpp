#include "kit/services/VCardReader.h"

#include <gtest/gtest.h>

#include "kit/base/Json.h"
#include "kit/gui/Image.h"

namespace kit {
namespace {

std::string pngBase64() {
  const std::vector<uint8_t> png = Image::filled(Size{2, 2}, Color::fromRGB(0xFF0000)).pngData();
  return base64Encode(png);
}

TEST(VCardReaderTest, ReadsNamesAndNumbersOfEachVersion) {
  struct Case {
    const char* name;
    std::string card;
    std::string family, given, middle;
    std::vector<std::string> phones;
  };
  const Case kCases[] = {
      {"2.1 quoted-printable with a soft break",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E7=8E=8B;=E4=B8=\r\n=89;;;\r\n"
       "TEL;CELL;PREF:138-0013-8000\r\nTEL;HOME:(010) 6552 1234\r\nEND:VCARD\r\n",
       "王", "三", "", {"138-0013-8000", "(010) 6552 1234"}},
      {"3.0 folded line and escapes",
       "BEGIN:VCARD\nVERSION:3.0\nN:O\\;Brien;Ann\n  Marie;Q;;\nFN:Ann\nitem1.TEL;TYPE=CELL:+86 139\n  0000 0000\n"
       "END:VCARD\n",
       "O;Brien", "Ann Marie", "Q", {"+86 139 0000 0000"}},
      {"4.0 tel URI, lower-case keywords", "begin:vcard\r\nversion:4.0\r\nn:Li;Lei;;;\r\ntel;value=uri:tel:+86-131-0000-1111\r\nend:vcard\r\n",
       "Li", "Lei", "", {"+86-131-0000-1111"}},
      {"formatted name only", "BEGIN:VCARD\nVERSION:3.0\nFN:张\\, 小明\nEND:VCARD\n", "", "张, 小明", "", {}},
      {"not UTF-8", "BEGIN:VCARD\nVERSION:2.1\nN:\xCD\xF5;\nEND:VCARD\n", "\xEF\xBF\xBD\xEF\xBF\xBD", "", "", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> problems;
    const std::vector<AddressBookPerson> people = VCardReader::read(c.card, &problems);
    ASSERT_EQ(people.size(), 1u);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(people[0].familyName, c.family);
    EXPECT_EQ(people[0].givenName, c.given);
    EXPECT_EQ(people[0].middleName, c.middle);
    EXPECT_EQ(people[0].phoneNumbers, c.phones);
  }
}

TEST(VCardReaderTest, ReadsPhotosAsBase64AndDataUri) {
  const std::string data = pngBase64();
  const std::string folded = data.substr(0, 10) + "\r\n  " + data.substr(10);
  struct Case {
    const char* name;
    std::string photoLines;
    bool hasImage;
  };
  const Case kCases[] = {
      {"2.1 base64 unindented", "PHOTO;PNG;ENCODING=BASE64:" + data.substr(0, 8) + "\r\n" + data.substr(8) + "\r\n\r\n", true},
      {"3.0 b encoding folded", "PHOTO;ENCODING=b;TYPE=PNG:" + folded + "\r\n", true},
      {"4.0 data URI", "PHOTO:data:image/png;base64," + data + "\r\n", true},
      {"an address elsewhere", "PHOTO;VALUE=uri:http://example.com/a.png\r\n", false},
      {"bad base64", "PHOTO;ENCODING=b:@@@@\r\n", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:A;B;;;\r\n" + c.photoLines + "TEL:1\r\nEND:VCARD\r\n";
    const std::vector<AddressBookPerson> people = VCardReader::read(card);
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0].phoneNumbers, std::vector<std::string>{"1"});
    EXPECT_EQ(people[0].hasImage(), c.hasImage);
    if (c.hasImage) {
      EXPECT_EQ(people[0].image().pixelWidth(), 2);
    }
  }
}

TEST(VCardReaderTest, SkipsCardsItCannotReadAndKeepsTheOthers) {
  const std::string text =
      "BEGIN:VCARD\nN:One;;;;\nEND:VCARD\n"
      "BEGIN:VCARD\nN:Two;;;;\nthis is no property\nEND:VCARD\n"
      "BEGIN:VCARD\nN:Three;;;;\n"  // never ended: the next BEGIN starts over
      "BEGIN:VCARD\nN:Four;;;;\nEND:VCARD\n"
      "BEGIN:VCARD\nN:Five;;;;\n";
  std::vector<std::string> problems;
  const std::vector<AddressBookPerson> people = VCardReader::read(text, &problems);
  ASSERT_EQ(people.size(), 2u);
  EXPECT_EQ(people[0].familyName, "One");
  EXPECT_EQ(people[1].familyName, "Four");
  EXPECT_EQ(problems.size(), 3u);
}

}  // namespace
}  // namespace kit
