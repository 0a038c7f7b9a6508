#include "kit/linux/LinuxAddressBook.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kit/base/Files.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

TEST(LinuxAddressBookTest, ReadsTheChosenFileAndGrantsAccessWithOrWithoutOne) {
  testing::TestEnvironment env;
  const std::string path = env.homePath() + "/contacts.vcf";
  ASSERT_TRUE(writeFileAtomically(path, "BEGIN:VCARD\nN:Li;Lei;;;\nTEL:139 0000 1111\nEND:VCARD\nBEGIN:VCARD\nN:X\n",
                                  0600));
  struct Case {
    const char* name;
    std::string path;
    size_t people;
  };
  const Case kCases[] = {{"file", path, 1}, {"no file", "", 0}, {"missing file", path + ".gone", 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LinuxAddressBook book(c.path);
    std::optional<bool> granted;
    book.requestAccess([&](bool answer) { granted = answer; });
    EXPECT_FALSE(granted);  // answered on the main loop, not at once
    ASSERT_TRUE(env.runUntil([&] { return granted.has_value(); }));
    EXPECT_EQ(granted, true);
    // The first copy was made ahead on the worker queue; later ones are the same.
    for (int copy = 0; copy < 3; ++copy) {
      const std::vector<AddressBookPerson> people = book.copyAllPeople();
      ASSERT_EQ(people.size(), c.people);
      if (c.people) {
        EXPECT_EQ(people[0].phoneNumbers, std::vector<std::string>{"139 0000 1111"});
      }
      if (copy == 1) env.runUntilIdle();
    }
  }
}

TEST(LinuxAddressBookTest, APipeOrEndlessFileIsRefusedAtOnceAndTheBookIsEmpty) {
  testing::TestEnvironment env;
  const std::string pipe = env.homePath() + "/contacts.vcf";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {pipe, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    LinuxAddressBook book(path);
    std::optional<bool> granted;
    book.requestAccess([&](bool answer) { granted = answer; });
    ASSERT_TRUE(env.runUntil([&] { return granted.has_value(); }));
    EXPECT_EQ(granted, true);
    EXPECT_TRUE(book.copyAllPeople().empty());
  }
}

// What a phone's export with pictures looks like: each card's picture in
// base64, folded at 75 columns (version 3.0) or, for every fifth card, in
// unindented lines ended by a blank one (version 2.1).
std::string exportWithPictures(int people, size_t pictureBytes) {
  std::string text;
  const std::string row = std::string(74, 'A') + "\r\n";
  const std::string foldedRow = " " + row;
  for (int i = 0; i < people; ++i) {
    const bool old = i % 5 == 4;
    text += "BEGIN:VCARD\r\nVERSION:" + std::string(old ? "2.1" : "3.0") + "\r\n";
    text += "N:Person;" + std::to_string(i) + ";;;\r\nTEL;TYPE=CELL:139" + std::to_string(10000000 + i) + "\r\n";
    text += old ? "PHOTO;ENCODING=BASE64;TYPE=JPEG:" : "PHOTO;ENCODING=b;TYPE=JPEG:";
    for (size_t written = 0; written < pictureBytes; written += row.size()) text += old ? row : foldedRow;
    if (old) text += "\r\n";
    text += "EMAIL:p" + std::to_string(i) + "@example.invalid\r\nEND:VCARD\r\n";
  }
  return text;
}

std::vector<AddressBookPerson> readBook(testing::TestEnvironment& env, const std::string& path,
                                        size_t maxPeople = LinuxAddressBook::kMaxPeople) {
  LinuxAddressBook book(path, maxPeople);
  std::optional<bool> granted;
  book.requestAccess([&](bool answer) { granted = answer; });
  EXPECT_TRUE(env.runUntil([&] { return granted.has_value(); }));
  return book.copyAllPeople();
}

TEST(LinuxAddressBookTest, AnExportOfTwentyMegabytesWithPicturesGivesEveryNameAndNumber) {
  testing::TestEnvironment env;
  const std::string path = env.homePath() + "/contacts.vcf";
  const std::string text = exportWithPictures(3000, 7000);
  ASSERT_GT(text.size(), size_t{20} << 20);
  ASSERT_TRUE(writeFileAtomically(path, text, 0600));

  const std::vector<AddressBookPerson> people = readBook(env, path);
  ASSERT_EQ(people.size(), 3000u);
  for (size_t i : {size_t{0}, size_t{4}, size_t{1234}, size_t{2999}}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(people[i].familyName, "Person");
    EXPECT_EQ(people[i].givenName, std::to_string(i));
    EXPECT_EQ(people[i].phoneNumbers, std::vector<std::string>{"139" + std::to_string(10000000 + i)});
  }
  // Pictures are kept while they fit the budget; the rest are left out.
  EXPECT_TRUE(people[0].hasImage());
  EXPECT_TRUE(people[4].hasImage());
  EXPECT_FALSE(people[2999].hasImage());
}

TEST(LinuxAddressBookTest, WhatIsKeptIsBoundedByPeopleAndLinesNotByTheFile) {
  testing::TestEnvironment env;
  struct Case {
    const char* name;
    std::string text;
    size_t people;
  };
  std::string many;
  constexpr size_t kMaxPeople = 100;
  for (size_t i = 0; i <= kMaxPeople; ++i) {
    many += "BEGIN:VCARD\nFN:P";
    many += std::to_string(i);
    many += "\nEND:VCARD\n";
  }
  const std::string hugeLine = "BEGIN:VCARD\nFN:Big\nPHOTO;ENCODING=b:" + std::string(3u << 20, 'A') +
                               "\n continued\nTEL:1\nEND:VCARD\nBEGIN:VCARD\nFN:After\r\nNOTE:" +
                               std::string(3u << 20, 'n') + "\r\n folded\r\nTEL:2\r\nEND:VCARD\r\n";
  const Case kCases[] = {
      {"one person too many", many, kMaxPeople},
      {"overlong lines", hugeLine, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = env.homePath() + "/contacts.vcf";
    ASSERT_TRUE(writeFileAtomically(path, c.text, 0600));
    const std::vector<AddressBookPerson> people = readBook(env, path, kMaxPeople);
    ASSERT_EQ(people.size(), c.people);
    if (c.people == 2) {
      // The overlong picture and note are left out with their folded lines; the rest of each card stays.
      EXPECT_FALSE(people[0].hasImage());
      EXPECT_EQ(people[0].phoneNumbers, std::vector<std::string>{"1"});
      EXPECT_EQ(people[1].givenName, "After");
      EXPECT_EQ(people[1].phoneNumbers, std::vector<std::string>{"2"});
    }
  }
}

// A small card followed by a sparse tail of 64 GB, which reads as endless
// zeros: the card is there as soon as the bounded part has been read.
TEST(LinuxAddressBookTest, AHugeSparseTailIsNotReadToItsEnd) {
  testing::TestEnvironment env;
  const std::string path = env.homePath() + "/contacts.vcf";
  ASSERT_TRUE(writeFileAtomically(path, "BEGIN:VCARD\nN:Li;Lei;;;\nTEL:139 0000 1111\nEND:VCARD\n", 0600));
  ASSERT_EQ(::truncate(path.c_str(), off_t{64} << 30), 0);

  const std::vector<AddressBookPerson> people = readBook(env, path);
  ASSERT_EQ(people.size(), 1u);
  EXPECT_EQ(people[0].phoneNumbers, std::vector<std::string>{"139 0000 1111"});
}

}  // namespace
}  // namespace kit
