#include "kit/linux/LinuxPhotoLibrary.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "kit/base/Files.h"
#include "kit/base/NotificationCenter.h"
#include "kit/gui/Painter.h"
#include "kit/linux/testing/ExifJpeg.h"
#include "kit/testing/JpegOfRows.h"
#include "kit/testing/PngOfZeros.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

// 80 x 60 pixels as stored: left half red, right half blue.
std::vector<uint8_t> halvesJpeg() {
  ImageContext context({80, 60}, 1);
  context.painter().fillRect({0, 0, 40, 60}, Color::red());
  context.painter().fillRect({40, 0, 40, 60}, Color::blue());
  return context.image().jpegData(0.9);
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

bool isReddish(uint32_t argb) { return ((argb >> 16) & 0xFF) > 0xC0 && (argb & 0xFF) < 0x40; }

class LinuxPhotoLibraryTest : public ::testing::Test {
 protected:
  LinuxPhotoLibraryTest() : folder_(joinPath(env_.homePath(), "Album")), library_(folder_) {}

  // The groups one reading delivers, or nullopt when access was refused.
  std::optional<std::vector<std::shared_ptr<const PhotoGroup>>> read() {
    std::vector<std::shared_ptr<const PhotoGroup>> groups;
    bool ended = false;
    bool refused = false;
    library_.enumerateGroups(
        [&](std::shared_ptr<const PhotoGroup> group) {
          if (group) {
            groups.push_back(std::move(group));
          } else {
            ended = true;
          }
        },
        [&] { refused = true; });
    env_.runUntilIdle();
    EXPECT_TRUE(ended || refused);
    if (refused) return std::nullopt;
    return groups;
  }

  testing::TestEnvironment env_;
  std::string folder_;
  LinuxPhotoLibrary library_;
};

TEST_F(LinuxPhotoLibraryTest, TheFolderAndItsSubFoldersAreTheGroups) {
  ASSERT_TRUE(makeDirectories(joinPath(folder_, "Trip")));
  ASSERT_TRUE(makeDirectories(joinPath(folder_, "Empty")));
  writeBytes(joinPath(folder_, "b.jpg"), halvesJpeg());
  writeBytes(joinPath(folder_, "a.JPG"), testing::withExifOrientation(halvesJpeg(), 6));
  writeBytes(joinPath(folder_, "notes.txt"), {'h', 'i'});
  writeBytes(joinPath(folder_, ".hidden.jpg"), halvesJpeg());
  writeBytes(joinPath(folder_, "Trip/x.png"), Image::filled({30, 20}, Color::green()).pngData());
  // Written earlier than a.JPG, although its name sorts later.
  const std::string older = joinPath(folder_, "b.jpg");
  std::filesystem::last_write_time(older, std::filesystem::last_write_time(older) - std::chrono::seconds(10));

  const auto groups = read();
  ASSERT_TRUE(groups);
  ASSERT_EQ(groups->size(), 3u);
  EXPECT_EQ((*groups)[0]->name(), PhotoLibrary::kCameraRollName);
  EXPECT_EQ((*groups)[1]->name(), "Empty");
  EXPECT_EQ((*groups)[1]->numberOfAssets(), 0);
  EXPECT_EQ((*groups)[2]->name(), "Trip");
  ASSERT_EQ((*groups)[2]->numberOfAssets(), 1);
  EXPECT_EQ((*groups)[2]->assets()[0]->url(), LinuxPhotoLibrary::fileUrl(joinPath(folder_, "Trip/x.png")));

  // Oldest write first: b.jpg, then a.JPG.
  const auto& roll = (*groups)[0]->assets();
  ASSERT_EQ(roll.size(), 2u);
  EXPECT_EQ(roll[0]->url(), "file://" + joinPath(folder_, "b.jpg"));
  const Image rotated = roll[1]->fullResolutionImage();
  EXPECT_EQ(rotated.orientation(), ImageOrientation::kRight);
  EXPECT_EQ(rotated.size(), (Size{60, 80}));
  // Thumbnails are upright squares: turned a quarter clockwise, the red left half is on top.
  const Image thumbnail = roll[1]->thumbnail();
  EXPECT_EQ(thumbnail.pixelWidth(), LinuxPhotoLibrary::kThumbnailPixels);
  EXPECT_EQ(thumbnail.pixelHeight(), LinuxPhotoLibrary::kThumbnailPixels);
  EXPECT_EQ(thumbnail.orientation(), ImageOrientation::kUp);
  EXPECT_TRUE(isReddish(thumbnail.bitmap()->straightPixel(75, 10)));
  EXPECT_FALSE(isReddish(thumbnail.bitmap()->straightPixel(75, 140)));
  EXPECT_TRUE(isReddish(roll[0]->thumbnail().bitmap()->straightPixel(10, 75)));
}

TEST_F(LinuxPhotoLibraryTest, PipesDevicesAndOverCapFilesUnderPictureNamesAreNeverRead) {
  ASSERT_TRUE(makeDirectories(folder_));
  writeBytes(joinPath(folder_, "a.jpg"), halvesJpeg());
  // Opening the pipe would wait for a writer for ever; /dev/zero never ends.
  ASSERT_EQ(::mkfifo(joinPath(folder_, "x.jpg").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", joinPath(folder_, "zero.jpg").c_str()), 0);
  // Listed, but 3 GB (sparse) is over the picture cap.
  const int fd = ::open(joinPath(folder_, "huge.jpg").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t{3} << 30), 0);
  ::close(fd);

  const auto groups = read();
  ASSERT_TRUE(groups);
  const auto& roll = (*groups)[0]->assets();
  ASSERT_EQ(roll.size(), 2u);
  for (const auto& asset : roll) {
    SCOPED_TRACE(asset->url());
    const bool huge = asset->url().ends_with("huge.jpg");
    EXPECT_EQ(static_cast<bool>(asset->thumbnail()), !huge);
    EXPECT_EQ(static_cast<bool>(asset->fullResolutionImage()), !huge);
  }
}

TEST_F(LinuxPhotoLibraryTest, AFileAddedAppearsAfterTheNotice) {
  const auto before = read();  // Makes the folder, which did not exist.
  ASSERT_TRUE(before);
  EXPECT_TRUE(isDirectory(folder_));
  ASSERT_EQ(before->size(), 1u);
  EXPECT_EQ((*before)[0]->numberOfAssets(), 0);

  int notices = 0;
  ObserverToken token = NotificationCenter::defaultCenter().addObserver(
      PhotoLibrary::kChangedNotification, [&](const Notification&) { ++notices; });
  writeBytes(joinPath(folder_, "new.jpg"), halvesJpeg());
  ASSERT_TRUE(env_.runUntil([&] { return notices > 0; }));
  const auto after = read();
  ASSERT_TRUE(after);
  EXPECT_EQ((*after)[0]->numberOfAssets(), 1);

  // A new album is watched as well.
  ASSERT_TRUE(makeDirectories(joinPath(folder_, "New")));
  ASSERT_TRUE(env_.runUntil([&] { return notices > 1; }));
  const int seen = notices;
  writeBytes(joinPath(folder_, "New/y.png"), Image::filled({4, 4}, Color::green()).pngData());
  ASSERT_TRUE(env_.runUntil([&] { return notices > seen; }));
}

TEST_F(LinuxPhotoLibraryTest, SavingWritesANewJpeg) {
  ASSERT_TRUE(makeDirectories(folder_));
  writeBytes(joinPath(folder_, "IMG_0007.jpg"), halvesJpeg());
  std::optional<std::string> url;
  library_.writeImageToSavedPhotosAlbum(Image::filled({40, 30}, Color::green()).withOrientation(ImageOrientation::kLeft),
                                        [&](const std::string& u) { url = u; });
  env_.runUntilIdle();
  const std::string path = joinPath(folder_, "IMG_0008.jpg");
  ASSERT_EQ(url, LinuxPhotoLibrary::fileUrl(path));
  const Image saved = Image::fromFile(path);
  ASSERT_TRUE(saved);
  // Drawn upright.
  EXPECT_EQ(saved.size(), (Size{30, 40}));
}

TEST_F(LinuxPhotoLibraryTest, AFolderThatCannotBeReadIsRefused) {
  // Not a folder at all (permission bits do not stop the root user).
  writeBytes(folder_, {'x'});
  EXPECT_FALSE(read());
  std::optional<bool> granted;
  library_.requestAccess([&](bool g) { granted = g; });
  std::optional<std::string> url;
  library_.writeImageToSavedPhotosAlbum(Image::filled({4, 4}, Color::green()), [&](const std::string& u) { url = u; });
  env_.runUntilIdle();
  EXPECT_EQ(granted, false);
  EXPECT_EQ(url, "");
}

// A picture `width` x `height` of one colour, as a JPEG.
std::vector<uint8_t> plainJpeg(double width, double height, Color color) {
  return Image::filled({width, height}, color, 1).jpegData(0.9);
}

bool isBluish(uint32_t argb) { return (argb & 0xFF) > 0xC0 && ((argb >> 16) & 0xFF) < 0x40; }

TEST_F(LinuxPhotoLibraryTest, ThumbnailsAreMadeAwayFromTheMainThreadAndKeptWhileTheFileIsUnchanged) {
  ASSERT_TRUE(makeDirectories(folder_));
  const std::string path = joinPath(folder_, "a.jpg");
  writeBytes(path, plainJpeg(400, 300, Color::red()));
  auto firstAsset = [&] { return (*read())[0]->assets().at(0); };

  std::vector<Image> got;
  const auto asset = firstAsset();
  asset->requestThumbnail([&](const Image& t) { got.push_back(t); });
  asset->requestThumbnail([&](const Image& t) { got.push_back(t); });  // both hear the one decode
  EXPECT_TRUE(got.empty());
  ASSERT_TRUE(env_.runUntil([&] { return got.size() == 2; }));
  EXPECT_TRUE(got[0].isSameObject(got[1]));
  EXPECT_TRUE(isReddish(got[0].bitmap()->straightPixel(75, 75)));

  // Kept: at once, the same picture, also through thumbnail().
  asset->requestThumbnail([&](const Image& t) { got.push_back(t); });
  ASSERT_EQ(got.size(), 3u);
  EXPECT_TRUE(got[2].isSameObject(got[0]));
  EXPECT_TRUE(asset->thumbnail().isSameObject(got[0]));

  // Changed on disk (another size and time): made again from the new file.
  writeBytes(path, plainJpeg(600, 300, Color::blue()));
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
  firstAsset()->requestThumbnail([&](const Image& t) { got.push_back(t); });
  ASSERT_TRUE(env_.runUntil([&] { return got.size() == 4; }));
  EXPECT_TRUE(isBluish(got[3].bitmap()->straightPixel(75, 75)));
}

// A panorama wider than a whole picture may be, JPEG or PNG, is read reduced
// for its thumbnail rather than left without one.
TEST_F(LinuxPhotoLibraryTest, APanoramaTooWideToDecodeWholeHasAThumbnail) {
  ASSERT_TRUE(makeDirectories(folder_));
  const std::vector<uint8_t> row(24000, 0x40);
  const std::pair<const char*, std::vector<uint8_t>> kPanoramas[] = {
      {"wide.jpg", testing::jpegOfRows(24000, 400, 1, row)},
      {"wide.png", testing::pngOfZeros(20001, 400, false, 400 * (1 + 20001 * 4))},
  };
  for (const auto& [name, bytes] : kPanoramas) {
    SCOPED_TRACE(name);
    const std::string path = joinPath(folder_, name);
    writeBytes(path, bytes);
    const Image thumbnail = LinuxPhotoLibrary::makeThumbnail(path);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail.pixelWidth(), LinuxPhotoLibrary::kThumbnailPixels);
  }
}

TEST_F(LinuxPhotoLibraryTest, AnExifThumbnailIsUsedOnlyWhenItShowsTheWholePictureLargeEnough) {
  struct Case {
    const char* name;
    double width, height;  // of the embedded thumbnail
    bool used;
  };
  const Case cases[] = {
      {"same shape, large enough", 200, 150, true},
      {"too small", 160, 120, false},
      {"another shape", 200, 200, false},
  };
  ASSERT_TRUE(makeDirectories(folder_));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = joinPath(folder_, std::string(c.name) + ".jpg");
    // A red picture whose embedded thumbnail is blue: the colour tells which was used.
    writeBytes(path, testing::withExifThumbnail(plainJpeg(800, 600, Color::red()),
                                                plainJpeg(c.width, c.height, Color::blue())));
    const Image thumbnail = LinuxPhotoLibrary::makeThumbnail(path);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail.pixelWidth(), LinuxPhotoLibrary::kThumbnailPixels);
    EXPECT_EQ(isBluish(thumbnail.bitmap()->straightPixel(75, 75)), c.used);
    EXPECT_EQ(isReddish(thumbnail.bitmap()->straightPixel(75, 75)), !c.used);
  }
}

TEST(LinuxPhotoLibraryUrlTest, PercentEncodesWhatIsNotPlain) {
  EXPECT_EQ(LinuxPhotoLibrary::fileUrl("/a b/相机.jpg"), "file:///a%20b/%E7%9B%B8%E6%9C%BA.jpg");
  EXPECT_EQ(LinuxPhotoLibrary::defaultFolder("/home/x"), "/home/x/Album");
}

}  // namespace
}  // namespace kit
