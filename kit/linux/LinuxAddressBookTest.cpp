#include "kit/linux/LinuxAddressBook.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
    const std::vector<AddressBookPerson> people = book.copyAllPeople();
    ASSERT_EQ(people.size(), c.people);
    if (c.people) {
      EXPECT_EQ(people[0].phoneNumbers, std::vector<std::string>{"139 0000 1111"});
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

}  // namespace
}  // namespace kit
