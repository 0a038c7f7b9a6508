#include "kit/base/Files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "kit/base/Log.h"

namespace kit {
namespace {

class OutsideFileTest : public ::testing::Test {
 protected:
  OutsideFileTest() {
    char pattern[] = "/tmp/outside-file-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    sink_ = Log::addSink([this](LogLevel, const std::string& line) { log_ += line + "\n"; });
  }
  ~OutsideFileTest() override {
    Log::removeSink(sink_);
    removeTree(folder_);
  }
  std::string path(const char* name) const { return joinPath(folder_, name); }

  std::string folder_;
  std::string log_;
  int sink_ = 0;
};

TEST_F(OutsideFileTest, ReadsRegularFilesAndRefusesEverythingElseWithoutWaiting) {
  ASSERT_TRUE(writeFileAtomically(path("card.vcf"), "BEGIN:VCARD\n"));
  ASSERT_EQ(::symlink(path("card.vcf").c_str(), path("link.vcf").c_str()), 0);
  // Opening a pipe that no one writes to would block for good.
  ASSERT_EQ(::mkfifo(path("pipe.jpg").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(path("pipe.jpg").c_str(), path("to-pipe.jpg").c_str()), 0);
  // Endless: read whole it would exhaust memory.
  ASSERT_EQ(::symlink("/dev/zero", path("zero.jpg").c_str()), 0);
  ASSERT_TRUE(makeDirectories(path("folder.jpg")));

  struct Case {
    const char* name;
    std::string path;
    std::optional<std::string> expected;
  };
  const Case kCases[] = {
      {"regular file", path("card.vcf"), "BEGIN:VCARD\n"},
      {"link to a regular file", path("link.vcf"), "BEGIN:VCARD\n"},
      {"pipe", path("pipe.jpg"), std::nullopt},
      {"link to a pipe", path("to-pipe.jpg"), std::nullopt},
      {"link to /dev/zero", path("zero.jpg"), std::nullopt},
      {"/dev/zero itself", "/dev/zero", std::nullopt},
      {"folder", path("folder.jpg"), std::nullopt},
      {"missing", path("gone.jpg"), std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readOutsideFile(c.path, kContactsFileCap), c.expected);
    EXPECT_EQ(isRegularFile(c.path), c.expected.has_value());
  }
  EXPECT_NE(log_.find("not reading the contacts file " + path("pipe.jpg") + ": not a regular file"),
            std::string::npos)
      << log_;
}

TEST_F(OutsideFileTest, RefusesAFileOverTheCapOfItsKindAndSaysSo) {
  // 3 GB without the disk space: the size alone refuses it.
  const int fd = ::open(path("huge.jpg").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t{3} << 30), 0);
  ::close(fd);
  EXPECT_EQ(readOutsideFile(path("huge.jpg"), kPictureFileCap), std::nullopt);
  EXPECT_NE(log_.find("not reading the picture " + path("huge.jpg") + ": 3221225472 bytes, more than the"),
            std::string::npos)
      << log_;

  // The cap itself is allowed; one byte more is not.
  ASSERT_TRUE(writeFileAtomically(path("four"), "1234"));
  EXPECT_EQ(readOutsideFile(path("four"), {"test file", 4}), "1234");
  EXPECT_EQ(readOutsideFile(path("four"), {"test file", 3}), std::nullopt);
  EXPECT_EQ(readOutsideFile(path("four"), {"test file", 0}), std::nullopt);
}

}  // namespace
}  // namespace kit
