#include "kit/gui/ImageLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/base/AppContext.h"
#include "kit/base/Log.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

class ImageLibraryTest : public ::testing::Test {
 protected:
  testing::TestEnvironment env_;
};

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

TEST_F(ImageLibraryTest, ListedNamesWithoutAFileDrawAPlaceholderAndAreLoggedOnce) {
  const std::string folder = env_.homePath() + "/images";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/manifest.txt") << "# name width height\nbadge 20 10\nicon 3 3\n";
  writeFile(folder + "/icon@2x.png", Image::filled({3, 3}, Color::fromRGB(0xFF0000), 2).pngData());
  ImageLibrary& library = ImageLibrary::shared();
  library.setFolder(folder);

  std::vector<std::string> warnings;
  const int sink = Log::addSink([&](LogLevel level, const std::string& text) {
    if (level == LogLevel::kWarning) warnings.push_back(text);
  });
  const Image badge = library.named("badge");
  const Image again = library.named("badge.png");
  const Image unknown = library.named("nothing");
  library.named("nothing");
  Log::removeSink(sink);

  ASSERT_FALSE(badge.isNull());
  EXPECT_EQ(badge.size(), (Size{20, 10}));
  EXPECT_EQ(badge.scale(), 2);
  EXPECT_TRUE(badge.isSameObject(again));
  EXPECT_TRUE(unknown.isNull());
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("badge"), std::string::npos);
  EXPECT_NE(warnings[1].find("nothing"), std::string::npos);

  const Image icon = library.named("icon.png");
  EXPECT_EQ(icon.pixelWidth(), 6);
  EXPECT_EQ(icon.bitmap()->straightPixel(3, 3), 0xFFFF0000u);
}

// The bundle's pictures are drawn by a tool that also writes the manifest: a
// file and its listed size must agree, or screens lay out with wrong sizes.
TEST_F(ImageLibraryTest, EveryListedPictureOfTheBundleHasAFileOfItsSize) {
  const std::string folder = ImageLibrary::shared().folder();
  std::ifstream manifest(folder + "/manifest.txt");
  ASSERT_TRUE(manifest) << folder;
  std::string line;
  int listed = 0;
  while (std::getline(manifest, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    double width = 0, height = 0;
    ASSERT_TRUE(fields >> name >> width >> height) << line;
    SCOPED_TRACE(name);
    ++listed;
    ASSERT_TRUE(ImageLibrary::shared().hasFile(name));
    const Image image = Image::fromFile(ImageLibrary::shared().pathForName(name));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), (Size{width, height}));
  }
  EXPECT_GT(listed, 0);
}

}  // namespace
}  // namespace kit
